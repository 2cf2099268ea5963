#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix, checks the layout, validates the desktop
# files as installed, and converts a sample PDF with the installed copy, started through
# its bin/ link from another working folder, with no display; then both samples side by side.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/prefix" >/dev/null
prefix=$root/prefix
folder=$prefix/lib/rastelle-studio
for f in rastelle-studio rastelle-cmd rastelle-render ps/gswin32c ps/gskeeper bw/gswin32c bw/gskeeper bw/threshold bw/convert.bat \
         HAND-M.CUR drag.ico x/o.cjs; do
  [ -e "$folder/$f" ] || { echo "missing in the program folder: $f"; exit 1; }
done
[ "$(readlink "$prefix/bin/rastelle-studio")" = ../lib/rastelle-studio/rastelle-studio ] || { echo "no bin/ link"; exit 1; }
[ ! -e "$prefix/bin/ps" ] || { echo "ps/ in bin/"; exit 1; }
desktop-file-validate "$prefix/share/applications/com.example.RastelleStudio.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/com.example.RastelleStudio.metainfo.xml" >/dev/null
[ -s "$prefix/share/man/man1/rastelle-studio.1" ] && [ -s "$prefix/share/icons/hicolor/scalable/apps/com.example.RastelleStudio.svg" ]

mkdir "$root/elsewhere" "$root/out" "$root/config" "$root/runtime"
chmod 700 "$root/runtime"
cd "$root/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  ../prefix/bin/rastelle-studio --convert --quiet --output "$root/out" "$folder/Samples/Rastelle Welcome.pdf"
[ -s "$root/out/Rastelle Welcome-001.bmp" ] || { echo "no page from the installed copy"; exit 1; }
# Its workers are copies of the installed program, not of the link.
rm -f "$root"/out/*
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  ../prefix/bin/rastelle-studio --convert --quiet --jobs 2 --output "$root/out" "$folder/Samples"
for page in "Rastelle Welcome-001.bmp" "Colour Plates-001.bmp"; do
  [ -s "$root/out/$page" ] || { echo "no $page from the installed copy's two jobs"; exit 1; }
done
echo "1 passed, 0 failed"
