// SPDX-License-Identifier: GPL-3.0-or-later
// rastelle-cmd FILE: runs one of the program's batch files (see BatchInterpreter).

#include <iostream>

#include "cmd/BatchInterpreter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: rastelle-cmd FILE\n";
    return 2;
  }
  rastelle::cmd::BatchInterpreter interpreter(std::cout, std::cerr);
  return interpreter.runFile(argv[1]);
}
