#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix, checks the layout, validates the desktop
# files, manual page and shell completions as installed, and converts a sample PDF with the
# installed copy, started through its bin/ link from another working folder, with no display;
# then one from the standard input, and both samples side by side.
set -eu
build=$1
. "$(dirname "$0")/packages.sh"
need desktop-file-utils xdg-utils appstream man-db bash-completion zsh xvfb xdotool
. "$(dirname "$0")/own-folders.sh"
cmake --install "$build" --prefix "$root/prefix" >/dev/null
prefix=$root/prefix
folder=$prefix/lib/rastelle-studio
fail() { echo "$*"; exit 1; }
for f in rastelle-studio rastelle-studio-window rastelle-cmd rastelle-render ps/gswin32c ps/gskeeper bw/gswin32c bw/gskeeper bw/threshold bw/convert.bat \
         HAND-M.CUR drag.ico x/o.cjs; do
  [ -e "$folder/$f" ] || fail "missing in the program folder: $f"
done
[ "$(readlink "$prefix/bin/rastelle-studio")" = ../lib/rastelle-studio/rastelle-studio ] || fail "no bin/ link"
[ ! -e "$prefix/bin/ps" ] || fail "ps/ in bin/"

# The desktop's view: one lower-case id for the entry, the metainfo and the icons; the
# window's class as the entry says.
id=com.example.rastellestudio
desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null
[ "$(ls "$prefix/share/applications")" = "$id.desktop" ] || fail "other desktop entries: $(ls "$prefix/share/applications")"
grep -qx "Icon=$id" "$desktop" || fail "the entry's icon is not $id"
grep -qx "StartupWMClass=rastelle-studio" "$desktop" || fail "the entry's window class is not the window's"
# It opens PDF files and nothing else: folders stay the file manager's ("show in folder",
# Open Output Folder), even once the desktop's database has read the entry.
grep -qx "MimeType=application/pdf;" "$desktop" || fail "the entry claims more than PDF files: $(grep MimeType "$desktop")"
desktop_data=$root/desktop
mkdir -p "$desktop_data/applications" "$desktop_data/home" "$desktop_data/config"
cp "$desktop" "$desktop_data/applications/"
update-desktop-database "$desktop_data/applications"
mime_default() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_DIRS="$desktop_data" XDG_DATA_HOME="$desktop_data/home" XDG_CONFIG_HOME="$desktop_data/config" \
    XDG_CONFIG_DIRS="$desktop_data/config" xdg-mime query default "$1"
}
[ "$(mime_default application/pdf)" = "$id.desktop" ] || fail "PDF files do not open with the program: $(mime_default application/pdf)"
[ -z "$(mime_default inode/directory)" ] || fail "folders open with $(mime_default inode/directory)"
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -s "$prefix/share/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

# The manual page, compressed, read by man without a complaint.
page=$prefix/share/man/man1/rastelle-studio.1.gz
gzip -t "$page" || fail "the manual page is not gzipped"
complaints=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
[ -z "$complaints" ] || fail "man: $complaints"
for heading in METHODS OPTIONS "EXIT STATUS" FILES "SEE ALSO"; do
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^$heading" || fail "no $heading in the manual page"
done

# Shell completions where bash-completion and zsh look under a prefix of one's own.
bash_completion=$prefix/share/bash-completion/completions/rastelle-studio
zsh_completion=$prefix/share/zsh/site-functions/_rastelle-studio
[ -s "$bash_completion" ] || fail "no bash completion"
[ -s "$zsh_completion" ] || fail "no zsh completion"
complete_bash() {
  bash -c '. /usr/share/bash-completion/bash_completion; . "$1"; shift; compopt() { :; }
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _rastelle_studio rastelle-studio "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' sh "$bash_completion" "$@"
}
[ "$(complete_bash rastelle-studio --convert --meth)" = "--method=" ] || fail "bash: $(complete_bash rastelle-studio --meth)"
[ "$(complete_bash rastelle-studio --convert -m g | sort | tr '\n' ' ')" = "gflax ghostscript " ] ||
  fail "bash: $(complete_bash rastelle-studio -m g)"
[ "$(complete_bash rastelle-studio --convert --existing=k)" = "keep-both" ] || fail "bash: $(complete_bash rastelle-studio --existing=k)"
zsh -n "$zsh_completion" || fail "zsh cannot read its completion"
case $(zsh -fc 'print -l $fpath' 2>/dev/null) in
  */usr/local/share/zsh/site-functions*) ;;
  *) fail "zsh does not look in site-functions under /usr/local" ;;
esac

mkdir "$root/elsewhere" "$root/out" "$root/config" "$root/runtime"
chmod 700 "$root/runtime"

# The window, on an X server of its own, has the class that the desktop entry names.
class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$root/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$root/display" ] && break; sleep 0.1; done
XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" DISPLAY=":$(cat "$root/display")" \
  "$prefix/bin/rastelle-studio" -platform xcb >/dev/null 2>&1 &
window=$!
found=$(DISPLAY=":$(cat "$root/display")" timeout 20 xdotool search --sync --onlyvisible --class "^$class\$" 2>/dev/null | head -n1) || true
kill "$window" "$xvfb" 2>/dev/null || true
wait "$window" "$xvfb" 2>/dev/null || true
[ -n "$found" ] || fail "no window of class $class"

cd "$root/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  ../prefix/bin/rastelle-studio --convert --quiet --output "$root/out" "$folder/Samples/Rastelle Welcome.pdf"
[ -s "$root/out/Rastelle Welcome-001.bmp" ] || fail "no page from the installed copy"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  ../prefix/bin/rastelle-studio --convert -q --ignore-settings -o "$root/out" - < "$folder/Samples/Rastelle Welcome.pdf"
[ -s "$root/out/stdin-001.bmp" ] || fail "no page from the standard input"
# Its workers are copies of the installed program, not of the link.
rm -f "$root"/out/*
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" \
  ../prefix/bin/rastelle-studio --convert --quiet --jobs 2 --output "$root/out" "$folder/Samples"
for page in "Rastelle Welcome-001.bmp" "Colour Plates-001.bmp"; do
  [ -s "$root/out/$page" ] || fail "no $page from the installed copy's two jobs"
done
echo "1 passed, 0 failed"
