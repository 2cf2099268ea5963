// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TIFF pages: one page a file, or every page of a document in one file, each page written
// as it comes.

#include <string>

#include "pages/Bitmap.h"
#include "pages/PageFile.h"
#include "pages/PageRows.h"

typedef struct tiff TIFF;

namespace rastelle {

// A TIFF file in the making, hidden until it is closed: 1-bit pages CCITT Group 4, 8-bit
// grey and 24-bit colour Deflate with the horizontal predictor, with their resolution.
class TiffFile {
 public:
  // `book`: the pages are the pages of one document, numbered as they come.
  TiffFile(const std::string& path, bool book);
  ~TiffFile();  // a file never closed leaves nothing
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // Writes the page (at its own depth: 24, 8 or 1 bits) and lets go of it. Raises the
  // write's failure; the file is then abandoned, and later calls raise 5.
  void add(const Bitmap& page);
  // The same for a page read a band of rows at a time; a page whose rows cannot be read
  // abandons the file as well, with that failure.
  void add(PageRows& page);
  // Moves the finished file over `path`. A file without a page is no TIFF: it leaves nothing.
  void close();
  // Or keeps the finished file waiting to be moved into place (see PageFile::park).
  std::shared_ptr<ParkedFile> park();

 private:
  bool WritePage(PageRows& page);
  // Abandons the file and, with `raise`, raises why.
  void Fail(bool raise = true);

  std::string path_;
  std::string reason_;  // what the library last said went wrong
  PageFile file_;
  TIFF* tiff_ = nullptr;
  bool book_;
  int pages_ = 0;
};

// One page in a TIFF file of its own.
void WriteTiffFile(const Bitmap& page, const std::string& path);

}  // namespace rastelle
