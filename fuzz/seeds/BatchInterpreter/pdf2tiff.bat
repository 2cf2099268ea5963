gswin32c -dBATCH -dNOPAUSE -sDEVICE=jpeg -dJPEGQ=85 -sOutputFile=current-%%03d.jpg -r300 current.pdf 
del current.PDF
