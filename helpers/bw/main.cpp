// SPDX-License-Identifier: GPL-3.0-or-later
// threshold [--lossless] FOLDER: turns the grey page images that the black-and-white
// converter renders into black-and-white JPEG pages, or portable bitmaps that hold them
// exactly. A document with a page that fails gives no pages; the
// reason is left in the working folder for the method that ran the batch.

#include <iostream>
#include <string>

#include "bw/Threshold.h"
#include "protocol/ConverterReport.h"
#include "protocol/RenderLimits.h"

int main(int argc, char** argv) {
  const bool lossless = argc == 3 && std::string(argv[1]) == "--lossless";
  if (argc != 2 && !lossless) {
    std::cerr << "usage: threshold [--lossless] FOLDER\n";
    return 2;
  }
  rastelle::LimitOwnMemory();
  std::string failure;
  try {
    failure = rastelle::bw::ConvertFolder(argv[argc - 1], lossless);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) return 0;
  rastelle::ReportConverterFailure(".", failure);
  std::cerr << "threshold: " << failure << '\n';
  return 1;
}
