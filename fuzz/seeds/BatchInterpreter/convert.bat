@echo off
rem Black-and-white pages: Ghostscript renders every page of current.pdf in grey at 300 dpi,
rem then each pixel becomes black or white at the middle grey and the page is kept as a JPEG
rem in the "current" folder, one per page in page order.
md current
gswin32c -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pgmraw -r300 -sOutputFile=current/page-%%04d.pgm current.pdf
threshold current
del current.pdf
