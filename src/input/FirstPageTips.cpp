// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/FirstPageTips.h"

#include <cmath>
#include <cstdlib>

#include "base/Conversions.h"
#include "base/Failure.h"
#include "platform/Files.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// Each paper is matched both upright and turned, so only the upright size is stored.
struct Paper {
  const char* name;
  int width, height;  // millimetres, upright
};
constexpr Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
                             {"Letter", 216, 279}, {"Legal", 216, 356}, {"Tabloid", 279, 432}};
// A picture of a few dozen dots per inch tells the size to within a millimetre or two.
constexpr int kPaperSlack = 2;

// An unreadable time gives 0, which is cached like any other time and compared on the next call.
std::int64_t ModifiedTime(Files& files, const std::string& path) {
  try {
    return files.modificationTime(path);
  } catch (const Failure&) {
    return 0;
  }
}

}  // namespace

std::string PageSizeText(int widthPixels, int heightPixels, int dotsPerInch) {
  // Example: 298 pixels at 36 dpi is 298*25.4/36 = 210.26, which rounds to 210. Likewise 421
  // pixels gives 297, so the page matches A4 upright.
  const auto mm = [&](int pixels) { return static_cast<int>(std::lround(pixels * 25.4 / dotsPerInch)); };
  const int w = mm(widthPixels), h = mm(heightPixels);
  std::string text = std::to_string(w) + " × " + std::to_string(h) + " mm";
  // The first paper in table order that fits within the slack is the one named.
  for (const Paper& p : kPapers) {
    const bool upright = std::abs(w - p.width) <= kPaperSlack && std::abs(h - p.height) <= kPaperSlack;
    const bool turned = std::abs(w - p.height) <= kPaperSlack && std::abs(h - p.width) <= kPaperSlack;
    if (upright || turned) return text + " (" + p.name + (turned ? ", landscape)" : ")");
  }
  return text;
}

FirstPageTip FirstPageTips::tipFor(const std::string& pdf) {
  const std::int64_t modified = ModifiedTime(ctx_.sys.files, pdf);
  auto known = cache_.find(pdf);
  // The cached tip is returned while a drawing is still running, even if the file has changed
  // since. Otherwise it is returned only when the modification time is unchanged.
  if (known != cache_.end() && (known->second.drawing || known->second.modified == modified))
    return known->second.tip;
  Entry& entry = cache_[pdf];
  entry.modified = modified;
  entry.tip = {nullptr, FileNameOnly(pdf) + "\nDrawing the first page…"};
  // With no renderer, the name alone is cached under this time, so no drawing is tried until the
  // time changes.
  if (!ctx_.sys.drawings) {
    entry.tip.text = FileNameOnly(pdf);
    return entry.tip;
  }
  PageDrawingRequest request;
  request.pdf = pdf;
  request.dotsPerInch = request.outputDotsPerInch = kDotsPerInch;
  ++started_;
  // The callback clears the pending drawing, so the next tipFor call compares times again. It then
  // calls ready, letting the caller ask tipFor for the finished tip.
  entry.drawing = ctx_.sys.drawings->draw(request, [this, pdf](const PageDrawing& d) {
    Entry& done = cache_[pdf];
    done.drawing.reset();
    if (d.picture && d.failure.empty())
      done.tip = {d.picture, FileNameOnly(pdf) + "\n" + CountOf(d.pages, "page", "pages") + ", " +
                                 PageSizeText(d.picture->width, d.picture->height, kDotsPerInch)};
    else
      done.tip = {nullptr, FileNameOnly(pdf) + "\nCannot be shown: " + d.failure};
    if (ready) ready(pdf);
  });
  return entry.tip;
}

}  // namespace rastelle
