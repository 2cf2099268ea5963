#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the sample PDFs that ship in runtime/Samples (needs Ghostscript). Run from the repository root.
set -e
out=runtime/Samples
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/welcome.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica-Bold findfont 26 scalefont setfont 72 700 moveto (Welcome to Rastelle Studio) show
/Times-Roman findfont 13 scalefont setfont
/y 660 def
/line { 72 y moveto show /y y 20 sub def } def
(This one-page document is a sample to try the converter on.) line
(Add it to the list, pick a method and press "Start Converting".) line
() line
(Each page of a PDF becomes one BMP picture, named after the file:) line
(this page turns into "Rastelle Welcome-001.bmp" with the Ghostscript method.) line
() line
(The quick brown fox jumps over the lazy dog. 0123456789) line
0.85 setgray 72 300 468 120 rectfill 0 setgray
/Helvetica findfont 18 scalefont setfont 150 350 moveto (A grey box for contrast) show
showpage
PS

cat > "$tmp/plates.ps" <<'PS'
%!PS
<< /PageSize [612 792] >> setpagedevice
/title { /Helvetica-Bold findfont 24 scalefont setfont 0 setgray 72 730 moveto show } def
% page 1: colour bars
(Plate 1: colour bars) title
0 1 7 { /i exch def
  [[1 0 0] [0 1 0] [0 0 1] [1 1 0] [0 1 1] [1 0 1] [1 1 1] [0 0 0]] i get aload pop setrgbcolor
  72 i 60 mul add 200 60 480 rectfill } for
showpage
% page 2: circles
(Plate 2: circles) title
1 1 12 { /i exch def
  i 12 div 0.8 1 i 12 div sub setrgbcolor
  newpath 306 400 i 15 mul 0 360 arc 3 setlinewidth stroke } for
showpage
% page 3: a smooth shading
(Plate 3: shading) title
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 540 0]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.2 0.7] /C1 [1 0.8 0.2] /N 1 >> >>
gsave 72 150 468 500 rectclip shfill grestore
showpage
PS

gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/Rastelle Welcome.pdf" "$tmp/welcome.ps"
gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/Colour Plates.pdf" "$tmp/plates.ps"
ls -l "$out"
