// SPDX-License-Identifier: GPL-3.0-or-later
// threshold [--lossless] [--bmp DEPTH --resolution DPI] FOLDER: turns the grey page images
// that the black-and-white converter renders into black-and-white JPEG pages, portable
// bitmaps that hold them exactly, or the Windows bitmaps (8 or 1 bits) the program would
// write of either. A document with a page that fails gives no pages; the reason is left in
// the working folder for the method that ran the batch.

#include <iostream>
#include <optional>
#include <string>

#include "base/Conversions.h"
#include "bw/Threshold.h"
#include "protocol/ConverterReport.h"
#include "protocol/RenderLimits.h"

namespace {

// A whole number within [low, high], or nothing.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
  const std::optional<int> value = rastelle::ParseWhole<int>(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

std::optional<rastelle::bw::PageKind> KindFrom(int argc, char** argv) {
  rastelle::bw::PageKind kind;
  for (int i = 1; i < argc - 1; ++i) {
    const std::string a = argv[i];
    if (a == "--lossless") {
      kind.lossless = true;
    } else if (a == "--bmp" && i + 1 < argc - 1) {
      const std::optional<int> depth = NumberIn(argv[++i], 1, 8);
      if (!depth || (*depth != 1 && *depth != 8)) return std::nullopt;
      kind.bmpDepth = *depth;
    } else if (a == "--resolution" && i + 1 < argc - 1) {
      const std::optional<int> dpi = NumberIn(argv[++i], 1, 100000);
      if (!dpi) return std::nullopt;
      kind.dotsPerInch = *dpi;
    } else {
      return std::nullopt;
    }
  }
  return kind;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<rastelle::bw::PageKind> kind = argc >= 2 ? KindFrom(argc, argv) : std::nullopt;
  if (!kind) {
    std::cerr << "usage: threshold [--lossless] [--bmp 8|1 --resolution DPI] FOLDER\n";
    return 2;
  }
  rastelle::LimitOwnMemory();
  std::string failure;
  try {
    failure = rastelle::bw::ConvertFolder(argv[argc - 1], *kind);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) return 0;
  rastelle::ReportConverterFailure(".", failure);
  std::cerr << "threshold: " << failure << '\n';
  return 1;
}
