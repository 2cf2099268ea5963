// threshold FOLDER: turns the grey page images that the black-and-white converter renders
// into black-and-white JPEG pages.

#include <iostream>

#include "platform/bw/Threshold.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: threshold FOLDER\n";
    return 2;
  }
  std::string errors;
  int failed = 0;
  try {
    failed = rastelle::bw::ConvertFolder(argv[1], errors);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  std::cerr << errors;
  return failed == 0 ? 0 : 1;
}
