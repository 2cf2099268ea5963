#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build, checks what it depends on, extracts it into a
# temporary root and converts a sample PDF with the extracted copy.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
(cd "$root" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/package" >/dev/null)
deb=$(ls "$root"/package/rastelle-studio_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in ghostscript xdg-utils fonts-liberation2 libqt6widgets6 libpoppler-cpp libjpeg62-turbo libturbojpeg0 \
  libpng16-16 libtiff6; do
  case "$depends" in *"$needed"*) ;; *) echo "Depends lacks $needed: $depends"; exit 1 ;; esac
done
dpkg-deb -x "$deb" "$root/extracted"
program=$root/extracted/usr/bin/rastelle-studio
[ -L "$program" ] || { echo "no usr/bin link in the package"; exit 1; }
mkdir "$root/out" "$root/config" "$root/runtime"
chmod 700 "$root/runtime"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  "$program" --convert --quiet --output "$root/out" "$root/extracted/usr/lib/rastelle-studio/Samples/Colour Plates.pdf"
[ -s "$root/out/Colour Plates-003.bmp" ] || { echo "no pages from the extracted copy"; exit 1; }
echo "1 passed, 0 failed"
