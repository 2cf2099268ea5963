// SPDX-License-Identifier: GPL-3.0-or-later
// threshold FOLDER: turns the grey page images that the black-and-white converter renders
// into black-and-white JPEG pages. A document with a page that fails gives no pages; the
// reason is left in the working folder for the method that ran the batch.

#include <iostream>

#include "bw/Threshold.h"
#include "protocol/ConverterReport.h"
#include "protocol/RenderLimits.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: threshold FOLDER\n";
    return 2;
  }
  rastelle::LimitOwnMemory();
  std::string failure;
  try {
    failure = rastelle::bw::ConvertFolder(argv[1]);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) return 0;
  rastelle::ReportConverterFailure(".", failure);
  std::cerr << "threshold: " << failure << '\n';
  return 1;
}
