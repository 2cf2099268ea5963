// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One document through Ghostscript, within the renderers' limits: what gswin32c asks for,
// rendered into a scratch folder and then put where the arguments say, all pages or none.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ghostscript/PageSplit.h"

namespace rastelle::ps {

class Session;

// Documents of up to this many pages go to a waiting session; longer ones are shared
// between two new Ghostscript processes, whose start-up their pages outweigh.
inline constexpr int kSessionPages = 3;

struct Limits {
  std::uint64_t memory = 0;           // address space of each Ghostscript process
  std::chrono::seconds page{120};     // time each page may take
  bool operator==(const Limits&) const = default;
};
// The limits this process's environment gives.
Limits LimitsFromEnvironment();

// The job as gswin32c was given it.
struct Job {
  std::vector<std::string> args;  // Ghostscript's arguments, -dSAFER put in
  Limits limits;
  // The arguments as the job gives them, made safe.
  static Job Of(std::vector<std::string> args, Limits limits);
  std::optional<std::string> input() const { return InputOf(args); }
  std::optional<OutputPattern> output() const { return OutputOf(args); }
  // Whether the pages can be rendered elsewhere first and then put in place: an input
  // document and an output pattern with a page field.
  bool placeable() const { return input() && output(); }
  // Whether it gives the document's password, which no process keeps past its job.
  bool givesPassword() const { return !PasswordOf(args).empty(); }
  // Whether a session, which renders every page of its documents, started before the job and
  // serving the jobs after it, may render it.
  bool sessionable() const {
    return placeable() && !SelectsPages(args) && !NamesArgumentFile(args) && !givesPassword();
  }
  bool operator==(const Job&) const = default;
};

// Stops a render from another thread: its Ghostscript processes are ended at once.
class Cancel {
 public:
  void add(pid_t pid);
  void remove(pid_t pid);
  void cancel();
  bool cancelled() const { return cancelled_; }

 private:
  std::mutex mutex_;
  std::vector<pid_t> pids_;
  std::atomic<bool> cancelled_{false};
};

struct Outcome {
  int code = 1;                     // gswin32c's exit code
  std::string why;                  // a broken limit, for the method's report; empty otherwise
  std::string out, err;             // what Ghostscript printed
  std::vector<std::string> pages;   // the finished pages, in page order, in the scratch folder
  bool cancelled = false;
};

// The pages of a document as the page counter reads them; 0 when it cannot.
int DocumentPages(const std::string& path);

// Where Ghostscript is.
std::string GhostscriptPath();

// Renders `input` (the job's own or a copy of it) with the job's arguments into `scratch`,
// an empty folder of its own. Uses `session` for a short document when it was started
// for these arguments and the document is a PDF; falls back to Ghostscript processes of
// its own whenever the session does not give every page.
Outcome Render(const Job& job, const std::string& input, const std::string& scratch, Session* session, Cancel& cancel);

// Puts the rendered pages under the job's own names, or, for a failed render, removes every
// page of the job's pattern and leaves the reason in the working folder. Returns the code.
int Place(const Job& job, Outcome& outcome);

// Renders and places the job in this process, in a scratch folder of the working folder.
Outcome RunHere(const Job& job);

// Removes the files, whatever of them is there.
void RemoveFiles(const std::vector<std::string>& files);

// A page file that Ghostscript finished: it does not notice every failed write (a disk
// that filled up, a file-size limit), so a page cut short must be caught.
bool Finished(const std::string& path);

}  // namespace rastelle::ps
