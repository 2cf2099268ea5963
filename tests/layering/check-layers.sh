#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the tree, as the includes and the link lines show them: each folder names
# what it must not include, and each program names the libraries it must not link.
# Usage: check-layers.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
failed=0

# folder (below the source dir) | forbidden includes (extended regex on the included name) | a file left out
# The shared layers run upward: base, then sys (POSIX code the program and its helpers share),
# then pages (the codecs), then protocol. A helper includes only those and its own folder;
# the feature code reaches them through the platform's interfaces only.
OS='<(Q[A-Za-z]*|poppler/.*|jpeglib\.h|turbojpeg\.h|unistd\.h|fcntl\.h|signal\.h|dirent\.h|sys/.*)>'
FEATURES='"(app|options|output|input|convert|support)/'
HELPERS='"(pdf|render|cmd|ghostscript|bw)/'
IMPLEMENTATIONS='"(platform/(posix|qt|pictures|components|console)|sys|pages)/'
ABOVE_HELPERS='"(platform|controls)/'
RULES="
src/base|$OS|\"(platform|controls|protocol|sys|pages)/|$FEATURES|$HELPERS|
src/sys|<(Q[A-Za-z]*|poppler/.*|jpeglib\.h|turbojpeg\.h|png\.h|tiffio\.h)>|\"(platform|controls|protocol|pages)/|$FEATURES|$HELPERS|
src/pages|<(Q[A-Za-z]*|poppler/.*)>|\"(platform|controls|protocol)/|$FEATURES|$HELPERS|
src/controls|$OS|$FEATURES|$HELPERS|$IMPLEMENTATIONS|
src/app|$OS|$HELPERS|$IMPLEMENTATIONS|
src/programs|$HELPERS|
src/options|$OS|$HELPERS|$IMPLEMENTATIONS|\"app/|
src/output|$OS|$HELPERS|$IMPLEMENTATIONS|\"(app|options|input|convert|support|controls)/|
src/input|$OS|$HELPERS|$IMPLEMENTATIONS|\"app/|
src/convert|$OS|$HELPERS|$IMPLEMENTATIONS|\"app/|
src/support|$OS|$HELPERS|$IMPLEMENTATIONS|\"(app|options|input|convert)/|
src/platform|$FEATURES|$HELPERS|
helpers/protocol|<Q[A-Za-z]*>|<poppler/.*>|$FEATURES|$HELPERS|$ABOVE_HELPERS|
helpers/pdf|<Q[A-Za-z]*>|$FEATURES|$ABOVE_HELPERS|\"(render|cmd|ghostscript|bw)/|
helpers/render|<Q[A-Za-z]*>|$FEATURES|$ABOVE_HELPERS|\"(cmd|ghostscript|bw)/|
helpers/cmd|<Q[A-Za-z]*>|<poppler/.*>|$FEATURES|$ABOVE_HELPERS|\"(pdf|render|ghostscript|bw)/|
helpers/ghostscript|<Q[A-Za-z]*>|<poppler/.*>|$FEATURES|$ABOVE_HELPERS|\"(render|cmd|bw)/|
helpers/bw|<Q[A-Za-z]*>|<poppler/.*>|$FEATURES|$ABOVE_HELPERS|\"(pdf|render|cmd|ghostscript)/|"

check_folder() {
  folder=$1
  forbidden=$2
  spared=$3
  find "$src/$folder" -name '*.h' -o -name '*.cpp' | while read -r file; do
    [ -n "$spared" ] && [ "$(basename "$file")" = "$spared" ] && continue
    grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($forbidden)" "$file" | while read -r hit; do
      echo "${file#"$src"/}:$hit: not in $folder"
    done
  done
}

report=$(echo "$RULES" | while IFS= read -r rule; do
  [ -z "$rule" ] && continue
  folder=${rule%%|*}
  rest=${rule#*|}
  spared=${rest##*|}
  forbidden=${rest%|*}
  check_folder "$folder" "$forbidden" "$spared"
done)
if [ -n "$report" ]; then
  echo "$report"
  failed=1
fi

# Each program links only what it uses: only the helpers that count or draw pages read PDFs,
# the small clients and the batch interpreter handle no pictures, and the program a terminal
# starts loads none of the window's libraries.
LINKS="
rastelle-studio|libpoppler|libQt6Gui|libQt6Widgets|libQt6DBus|libGL|libEGL|libX|libxcb
rastelle-studio-window|libpoppler
bw/threshold|libpoppler|libQt
rastelle-cmd|libpoppler|libjpeg|libturbojpeg|libpng|libtiff|libQt
ps/gswin32c|libpoppler|libjpeg|libturbojpeg|libpng|libtiff|libQt
ps/gskeeper|libjpeg|libturbojpeg|libpng|libtiff|libQt
rastelle-render|libQt
"
for rule in $LINKS; do
  program=${rule%%|*}
  forbidden=${rule#*|}
  linked=$(objdump -p "$build/$program" | grep -E "NEEDED.*($forbidden)" | awk '{print $2}' | tr '\n' ' ')
  if [ -n "$linked" ]; then
    echo "$program links $linked"
    failed=1
  fi
done

[ $failed -eq 0 ] && echo "1 passed, 0 failed"
exit $failed
