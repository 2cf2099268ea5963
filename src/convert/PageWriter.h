// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page writer: the page images a method left in the temporary folder for one document,
// each written as the run's choices say, then deleted. See DESIGN.md for where it stands in
// a run.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "convert/ConvertRun.h"

namespace rastelle {

// Pages are decoded on worker threads, two at a time, each a band of rows at a time straight
// into a hidden file beside its bitmap (write-then-rename); the loop itself, its reports, the
// moves into place and the deletions stay in page order on the window's thread, which handles
// events while it waits. The choices may ask for other names, formats and depths, for the
// renderer's JPEG as it is, or for one file per document.
class ConvertRun::PageWriter {
 public:
  // `file`: the document's place in the list, from 1, for the progress bar.
  PageWriter(ConvertRun& run, Guard& g, const std::string& pdf, int file, const DocumentPages& pages);
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;
  // Every page image of the document, in page order; stops after the page being written
  // when the run is stopped, deleting the images it did not convert.
  void WriteAll();

 private:
  // Whether page image j (from 1) is one of this run's: a name starting with '~' is not,
  // unless the document's own name does.
  bool Converted(int j) const;
  // The file page image j goes to, before the choice about existing files.
  std::string Target(int j) const;
  // Keeps the next pages after `j` that the loop will convert decoding.
  void DecodeAhead(int j);
  // The resolution of a page image that does not say its own.
  int HandedOverDpi() const;
  Picture Decode(const std::string& image, const std::string& target, int dpi) const;
  void WritePage(int j, const std::string& image, const std::string& target);
  // Adds a page to the document's one file, opened with its first page.
  void AddToBook(const Bitmap& page);
  void CloseBook();
  // Waits for a page being decoded or written, letting the window handle its events meanwhile.
  template <class T>
  T Await(std::future<T>& work) const;

  static constexpr std::chrono::milliseconds kPumpInterval{20};
  static constexpr int kPagesAhead = 2;  // pages decoding at once, beside the window's thread

  ConvertRun& run_;
  Guard& g_;
  const std::string& pdf_;
  int file_;
  const DocumentPages& pages_;
  PageOutput how_;  // as the plan writes pages with the run's choices, and the JPEG quality
  std::string temp_;
  std::vector<std::string> names_;  // the page images, in page order
  bool keptBitmaps_ = false;        // the renderer wrote the very bitmaps: they are only moved
  bool streamed_ = false;           // a bitmap of the page's own depth, written as it is decoded
  bool keepFile_ = false;           // the image file is the page's file: nothing is decoded
  bool rowByRow_ = false;           // read a band at a time, unless the depth needs every pixel
  PageShape shape_;                 // resized and turned as the choices ask

  std::unique_ptr<PageBook> book_;
  std::string bookFile_;
  bool bookFailed_ = false;  // or kept as it was: no page goes into it
  int bookPages_ = 0;
  std::vector<int> holders_;  // the picture holders loaded for this document
  int renamed_ = 0;           // pages that took another name than their own
  std::string firstRenamed_;
  // Last, so that it goes first: a page still decoding finishes before the rest goes.
  std::vector<std::future<Picture>> decoding_;
};

}  // namespace rastelle
