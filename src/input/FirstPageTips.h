// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A look at a listed file before it is converted: a small picture of its first page, its page
// count and page size, drawn by the page renderer once per file (again when the file
// changed) and never waited for.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/PreviewDrawings.h"
#include "support/Context.h"

namespace rastelle {

struct FirstPageTip {
  Picture picture;   // empty until drawn, or when the file cannot be drawn
  std::string text;  // "report.pdf\n12 pages, 210 × 297 mm (A4)"
};

// "210 × 297 mm (A4)": a page's size from its picture, with the paper's name when it has one.
std::string PageSizeText(int widthPixels, int heightPixels, int dotsPerInch);

class FirstPageTips {
 public:
  explicit FirstPageTips(Context& ctx) : ctx_(ctx) {}
  // What is known of the file now; starts drawing it when nothing is.
  FirstPageTip tipFor(const std::string& pdf);
  // Called when a file's drawing has ended.
  std::function<void(const std::string& pdf)> ready;
  // The drawings started so far.
  int drawingsStarted() const { return started_; }

  static constexpr int kDotsPerInch = 36;

 private:
  struct Entry {
    std::int64_t modified = 0;
    FirstPageTip tip;
    std::unique_ptr<PendingDrawing> drawing;  // while it draws
  };
  Context& ctx_;
  std::map<std::string, Entry> cache_;
  int started_ = 0;
};

}  // namespace rastelle
