#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build twice, in two folders, and compares them byte for
# byte; checks its file times, what it depends on and what lintian says of it; extracts it
# into a temporary root and converts a sample PDF with the extracted copy.
set -eu
build=$1
. "$(dirname "$0")/packages.sh"
need lintian zsh
. "$(dirname "$0")/own-folders.sh"
fail() { echo "$*"; exit 1; }
epoch=1700000000
for n in 1 2; do
  mkdir "$root/$n"
  (cd "$root/$n" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/$n/package" >/dev/null)
done
deb=$(ls "$root"/1/package/rastelle-studio_*.deb)
cmp "$deb" "$root/2/package/$(basename "$deb")" || fail "two packagings differ"
times=$(dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time | awk '{print $4 " " $5}' | sort -u)
[ "$times" = "$(date -u -d @$epoch '+%Y-%m-%d %H:%M:%S')" ] || fail "file times other than the epoch: $times"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in ghostscript xdg-utils fonts-liberation2 libqt6widgets6 libpoppler-cpp libjpeg62-turbo libturbojpeg0 \
  libpng16-16 libtiff6; do
  case "$depends" in *"$needed"*) ;; *) fail "Depends lacks $needed: $depends" ;; esac
done

# Errors, warnings and information alike: each is fixed or overridden with its reason.
said=$(lintian -EvIL +pedantic --show-overrides --tag-display-limit 0 "$deb" 2>"$root/lintian.err") ||
  fail "lintian: $said $(cat "$root/lintian.err")"
# The overridden tags show that it read the package.
case $said in *"O: rastelle-studio: executable-in-usr-lib"*) ;; *) fail "lintian read no package: $said" ;; esac
said=$(printf '%s\n' "$said" | grep -v '^[NO]: ' || true)
[ -z "$said" ] || fail "lintian: $said"

dpkg-deb -x "$deb" "$root/extracted"
program=$root/extracted/usr/bin/rastelle-studio
[ -L "$program" ] || fail "no usr/bin link in the package"
# Debian's zsh finds the package's completion.
case $(zsh -fc 'print -l $fpath') in
  *"/usr/share/zsh/vendor-completions"*) [ -s "$root/extracted/usr/share/zsh/vendor-completions/_rastelle-studio" ] ||
    fail "no zsh completion in vendor-completions" ;;
  *) fail "zsh does not look in vendor-completions" ;;
esac
mkdir "$root/out" "$root/config" "$root/runtime"
chmod 700 "$root/runtime"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  "$program" --convert --quiet --output "$root/out" "$root/extracted/usr/lib/rastelle-studio/Samples/Colour Plates.pdf"
[ -s "$root/out/Colour Plates-003.bmp" ] || fail "no pages from the extracted copy"
echo "1 passed, 0 failed"
