// SPDX-License-Identifier: GPL-3.0-or-later
// gskeeper: keeps Ghostscript for the gswin32c of its working folder (see Keeper.h).
// "gskeeper --once ARG..." does one gswin32c job in this process instead; "gskeeper --version"
// prints the version of the Ghostscript it runs; "gskeeper --holding-folder" is started with
// its folder already taken (see StartKeeper).

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "ghostscript/GhostscriptJob.h"
#include "ghostscript/Keeper.h"
#include "protocol/ConverterKeeper.h"
#include "protocol/Passwords.h"

using namespace rastelle::ps;

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--once") {
    const Job job = Job::Of(rastelle::WithArgumentFilesRead({argv + 2, argv + argc}), LimitsFromEnvironment());
    if (job.givesPassword()) rastelle::KeepOutOfCoreDumps();
    const Outcome outcome = RunHere(job);
    std::cout << outcome.out << std::flush;
    std::cerr << outcome.err;
    return outcome.code;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    const std::string gs = GhostscriptPath();
    ::execl(gs.c_str(), gs.c_str(), "--version", static_cast<char*>(nullptr));
    return 127;  // no Ghostscript here
  }
  if (argc == 2 && std::string(argv[1]) == rastelle::kKeeperHoldingFolder) return Keep(rastelle::kKeeperFolderFd);
  return Keep();
}
