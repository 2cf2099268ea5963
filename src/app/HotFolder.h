// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A watched folder (--watch): every PDF that comes into its tree, once it is whole, converted
// as a run of its own, until a stop signal ends the program.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/RunReport.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/FolderWatch.h"
#include "support/Context.h"

namespace rastelle {

// How long a file whose writer the system cannot tell must stay unchanged before it is taken.
inline constexpr std::chrono::seconds kDefaultSettle{2};

// The documents of a watched tree in the order they come: each once it is whole (closed after
// writing, moved in, or found there and open to no writer; another user's file once it has
// stayed unchanged for the settle time), and again only after it was written again. PDF files
// are taken as the folder scan takes them; a link or a file that is no regular one is named
// and left alone.
class HotFolderQueue {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `leftOut`: a folder inside `root` whose files are never taken (the output folder); empty
  // for none. `copies`: a private folder for the copy each document is converted from.
  HotFolderQueue(Context& ctx, FolderWatch& watch, std::string root, std::string leftOut = {},
                 std::chrono::milliseconds settle = kDefaultSettle, Clock clock = std::chrono::steady_clock::now);

  // Watches the tree and takes the documents already in it; raises when it cannot be watched.
  void Start();

  enum class Heard { Changes, LookedAgain, FolderGone };
  // Takes the documents the watch tells of within `wait`. LookedAgain: changes were lost, and
  // the whole tree was looked through again; FolderGone: the watched folder went away.
  Heard Take(std::chrono::milliseconds wait);
  // How long until the first file waiting to settle may be taken; none when none waits.
  std::optional<std::chrono::milliseconds> untilSettled() const;

  struct Document {
    std::string path;
    std::string foundIn;     // the folders below the watched one ("a/b/"; "" at its top)
    bool gone = false;       // removed before its turn: nothing to convert
    std::string leftAlone;   // what it is, when no regular file of the tree ("a symbolic link")
    std::string unreadable;  // a folder of the tree that cannot be read: why
    std::string failure;     // why it could not be read
    std::string copy;        // the private copy to convert from
    bool again = false;      // a later version of one this watch converted
    bool unfinished = false;  // it does not end as a whole PDF does, and stayed so
  };
  // The next document, counted as converted in the version copied; none when none waits.
  // One opened for writing again while it waited is passed over: its close brings it back.
  std::optional<Document> Next();
  // After the document's run: true when the file is no longer the version converted.
  bool ReplacedSince(const Document& document);
  // The page files this watch wrote for the document in the version converted before, and
  // those it wrote now.
  std::vector<std::pair<std::string, FileIdentity>>& pagesOf(const std::string& path) {
    return converted_[path].pages;
  }
  std::size_t waiting() const { return waiting_.size() + unreadable_.size(); }
  // How many documents the queue remembers as converted.
  std::size_t remembered() const { return converted_.size(); }
  // The documents waiting, in their order.
  std::vector<std::string> waitingPaths() const { return {waiting_.begin(), waiting_.end()}; }

 private:
  struct Converted {
    FileVersion version;
    std::vector<std::pair<std::string, FileIdentity>> pages;
  };
  struct Settling {
    FileVersion version;
    std::chrono::steady_clock::time_point since;
    bool unfinished = false;  // taken once, and found not to end as a PDF does
  };
  void Offer(const std::string& path, bool found);
  void Enqueue(const std::string& path);
  bool Takes(const std::string& path) const;
  // Moves the files that stayed unchanged long enough to the queue.
  void Settle();
  std::chrono::milliseconds SettleTime(const Settling& settling) const;
  // Forgets, now and then, the documents that are gone: a watch that runs for months
  // remembers what its folder holds, not every file that ever passed through it.
  void ForgetGone();

  Context& ctx_;
  FolderWatch& watch_;
  std::string root_, leftOut_;
  std::chrono::milliseconds settle_;
  Clock clock_;
  std::deque<std::string> waiting_;
  std::set<std::string> queued_;
  std::map<std::string, Settling> settling_;
  std::map<std::string, Settling> settled_;           // taken from settling_, waiting for their turn
  std::deque<std::pair<std::string, std::string>> unreadable_;  // folders to name, and why
  std::set<std::string> named_;                       // links and others named already, with their kind
  std::map<std::string, Converted> converted_;        // each document's version when its turn came
  std::size_t forgetAt_;                              // converted_'s size at which the gone are forgotten
};

// Converts each document the queue gives, numbered in the order they come, with the report
// line of each. Returns the exit status when the watch cannot go on; a stop signal ends the
// program from the console.
int ConvertWatched(Context& ctx, Console& console, Form1& form, RunReport& report, const CommandLine& line,
                   HotFolderQueue& queue, const std::string& shownFolder);

}  // namespace rastelle
