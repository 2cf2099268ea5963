# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder. Two packagings of one commit with
# SOURCE_DATE_EPOCH set give the same bytes.
set(CPACK_PACKAGE_NAME rastelle-studio)
set(CPACK_PACKAGE_VENDOR "Rastelle Studio")
set(CPACK_PACKAGE_CONTACT "Rastelle Studio <support@rastelle-studio.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://rastelle-studio.example/")
# The summary comes first on its own; these lines follow it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop program that converts PDF documents into images, one image per
page: BMP as the window writes them, or PNG, TIFF and JPEG at 24, 8 or 1 bit.
It renders with one of four methods (two through Ghostscript, two through
Poppler), in a window where PDF files and folders are collected in a list, or
from the command line without a display.")
# The libraries the program links (Qt 6, poppler, libjpeg-turbo) are found by dpkg-shlibdeps;
# what it runs and shows is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ghostscript, xdg-utils, fonts-liberation2")
# Stripped as Debian strips, and every file time set to the epoch, before the files are packed.
set(CPACK_STRIP_FILES OFF)
set(CPACK_RASTELLE_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageFiles.cmake)
include(CPack)
