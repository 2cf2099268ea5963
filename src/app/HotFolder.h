// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A watched folder (--watch): every PDF that comes into its tree, once it is whole, converted
// as a run of its own, until a stop signal ends the program.

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/RunReport.h"
#include "platform/Console.h"
#include "platform/FolderWatch.h"
#include "support/Context.h"

namespace rastelle {

// The documents of a watched tree in the order they come: each once it is whole (closed after
// writing, moved in, or found there and open to no writer), and again only after it was
// written again. PDF files are taken as the folder scan takes them; nothing else is.
class HotFolderQueue {
 public:
  // `leftOut`: a folder inside `root` whose files are never taken (the output folder); empty
  // for none.
  HotFolderQueue(Context& ctx, FolderWatch& watch, std::string root, std::string leftOut = {});

  // Watches the tree and takes the documents already in it; raises when it cannot be watched.
  void Start();

  enum class Heard { Changes, LookedAgain, FolderGone };
  // Takes the documents the watch tells of within `wait`. LookedAgain: changes were lost, and
  // the whole tree was looked through again; FolderGone: the watched folder went away.
  Heard Take(std::chrono::milliseconds wait);

  struct Document {
    std::string path;
    std::string foundIn;  // the folders below the watched one ("a/b/"; "" at its top)
    bool gone = false;    // removed before its turn: nothing to convert
  };
  // The next document, counted as converted in the version it has now; none when none waits.
  // One opened for writing again while it waited is passed over: its close brings it back.
  std::optional<Document> Next();
  std::size_t waiting() const { return waiting_.size(); }
  // How many documents the queue remembers as converted.
  std::size_t remembered() const { return converted_.size(); }
  // The documents waiting, in their order.
  std::vector<std::string> waitingPaths() const { return {waiting_.begin(), waiting_.end()}; }

 private:
  // Adds the documents of `folder` and its tree; those still being written are left to the
  // close the watch will tell.
  void Scan(const std::string& folder);
  void Offer(const std::string& path);
  bool Takes(const std::string& path);
  // Forgets, now and then, the documents that are gone: a watch that runs for months
  // remembers what its folder holds, not every file that ever passed through it.
  void ForgetGone();

  Context& ctx_;
  FolderWatch& watch_;
  std::string root_, leftOut_;
  std::deque<std::string> waiting_;
  std::set<std::string> queued_;
  std::map<std::string, FileVersion> converted_;  // each document's version when its turn came
  std::size_t forgetAt_;                          // converted_'s size at which the gone are forgotten
};

// Converts each document the queue gives, numbered in the order they come, with the report
// line of each. Returns the exit status when the watch cannot go on; a stop signal ends the
// program from the console.
int ConvertWatched(Console& console, Form1& form, RunReport& report, const CommandLine& line, HotFolderQueue& queue,
                   const std::string& shownFolder);

}  // namespace rastelle
