# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder (scripts/package).
set(CPACK_PACKAGE_NAME rastelle-studio)
set(CPACK_PACKAGE_VENDOR "Rastelle Studio")
set(CPACK_PACKAGE_CONTACT "Rastelle Studio <support@rastelle-studio.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://rastelle-studio.example/")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${PROJECT_DESCRIPTION}
 A desktop program that converts PDF documents into uncompressed BMP images, one
 image per page, with four rendering methods, and a command line for scripts.
 License: GPL-3.0-or-later.")
# The libraries the program links (Qt 6, poppler, libjpeg-turbo) are found by dpkg-shlibdeps;
# what it runs and shows is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ghostscript, xdg-utils, fonts-liberation2")
include(CPack)
