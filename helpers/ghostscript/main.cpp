// SPDX-License-Identifier: GPL-3.0-or-later
// gswin32c: the program's Ghostscript. Takes Ghostscript's arguments and writes exactly the
// files one Ghostscript run would write. The work is done by the keeper of the working
// folder (gskeeper, beside this program), started here when none runs yet: it keeps
// Ghostscript started between documents and may have rendered this one already.
//
// A PDF is outside input, so Ghostscript runs within limits: the renderers' memory limit,
// a time limit proportional to the document's pages, -dSAFER always, and no page larger
// than a page may be. Of a document that breaks a limit or fails partway the pages drawn
// whole stay, each under its own number, and the others are named in the working folder
// for the method that ran the batch; with none drawn whole it gives no pages at all.
//
// A document's password comes in an argument file on a pipe (see protocol/Passwords.h).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ConverterKeeper.h"
#include "protocol/Passwords.h"
#include "protocol/RenderLimits.h"
#include "protocol/RenderProtocol.h"
#include "sys/ProgramFolder.h"

using namespace rastelle;

namespace {

int Connect(const std::string& keeper) {
  int fd = ConnectToKeeper(".");
  bool started = false;
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (fd < 0 && std::chrono::steady_clock::now() < patience) {
    // A keeper that holds the folder is starting (the program starts one ahead) or ending:
    // none is started beside it, but one is once the folder is free.
    if (!started) started = StartKeeper(keeper, ".");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fd = ConnectToKeeper(".");
  }
  return fd;
}

// Without a keeper that answers, the keeper's program does this one job in this process.
[[noreturn]] void RunHere(const std::string& keeper, std::vector<std::string> args) {
  // The argument file that held a password has been read: the keeper reads it on a pipe again.
  if (const int password = MovePasswordToPipe(args); password >= 0) ::fcntl(password, F_SETFD, 0);
  std::vector<char*> once{const_cast<char*>(keeper.c_str()), const_cast<char*>("--once")};
  for (std::string& a : args) once.push_back(a.data());
  once.push_back(nullptr);
  ::execv(keeper.c_str(), once.data());
  std::cerr << "gswin32c: cannot start " << keeper << '\n';
  ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Read now, and once: the batch's argument file is a pipe, and the keeper may be started after
  // the batch is gone.
  const std::vector<std::string> args = WithArgumentFilesRead({argv + 1, argv + argc});
  if (std::any_of(args.begin(), args.end(), GivesPassword)) KeepOutOfCoreDumps();
  // gswin32c and gskeeper sit side by side, in ps/ and in bw/ of the program's folder.
  ProgramPlaces places;
  for (std::string& folder : places.installed) folder += "/ps";
  places.holding = "gskeeper";
  const ProgramFolderLookup found = FindProgramFolder(places);
  if (found.folder.empty()) {
    std::cerr << "gswin32c: cannot find gskeeper: " << found.problem << '\n';
    return 1;
  }
  const std::string keeper = found.folder + "/gskeeper";
  const int fd = Connect(keeper);
  if (fd < 0) RunHere(keeper, args);
  render::Message request{kKeeperJob, std::to_string(RendererMemoryLimit()), std::to_string(PageTimeLimit().count())};
  request.insert(request.end(), args.begin(), args.end());
  const auto reply = render::WriteMessage(fd, request) ? render::ReadMessage(fd) : std::nullopt;
  // A keeper that ended as the job came (it had waited long enough), or that failed.
  if (!reply || reply->size() != 4 || reply->at(0) != kKeeperDone) RunHere(keeper, args);
  std::cout << reply->at(2) << std::flush;
  std::cerr << reply->at(3);
  try {
    return std::stoi(reply->at(1));
  } catch (...) {
    return 1;
  }
}
