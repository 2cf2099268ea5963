// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One document through Ghostscript, within the renderers' limits: what gswin32c asks for,
// rendered into a scratch folder and then put where the arguments say: every page, or the
// pages Ghostscript drew whole with a word on those it did not.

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

// What is said of the pages a render did not keep: "page 2 of 3 was not converted",
// "pages 2-4,7 of 9 were not converted", or "pages 5- were not converted" when the document's
// pages are not known; nothing when no page is missing. kept[i] tells of the page the
// render asked for (i+1)-th (its number in `order`), of `asked` pages (0: not known).
struct Lost {
  std::string text;
  int pages = 0;
};
Lost LostPages(const std::vector<bool>& kept, int asked, const PageOrder& order, int documentPages);

struct Outcome {
  int code = 1;                     // gswin32c's exit code
  std::string why;                  // a broken limit, for the method's report; empty otherwise
  std::string out, err;             // what Ghostscript printed
  // The finished pages in the scratch folder, in page order: with code 0 every page; else
  // the pages drawn whole, each in its place, empty where a page was not.
  std::vector<std::string> pages;
  bool cancelled = false;
  Lost lost;                        // the pages not kept, where others were
};

// The lines by which Ghostscript says where it is with its pages: the page device prints
// one as a page goes out and another as the next one begins, which is after the page's
// file was written and closed. They fall in order among Ghostscript's own messages of
// pages it left out, which it prints even under -q, where it names no page it draws.
struct PageMarks {
  std::string begin, end;
  static PageMarks New();
  // PostScript that has the page device print them, and do whatever it did before.
  std::string install() const;
  // What Ghostscript printed, without them.
  std::string without(std::string printed) const;
};

// The pages one Ghostscript run came to, in order, as it printed them with the marks: for
// each, the number of the file (from 1, as Ghostscript numbers its pages) that holds it
// drawn whole; 0 for a page it left out, failed to write or was in the middle of when it
// ended. Pages it never came to are not there.
std::vector<int> PagesDrawnWhole(const std::string& printed, const PageMarks& marks);

// The pages of a document as the page counter reads them; 0 when it cannot.
int DocumentPages(const std::string& path);

// Where Ghostscript is.
std::string GhostscriptPath();

// Renders `input` (the job's own or a copy of it) with the job's arguments into `scratch`,
// an empty folder of its own. Uses `session` for a short document when it was started
// for these arguments and the document is a PDF; falls back to Ghostscript processes of
// its own whenever the session fails a document before its time is up.
Outcome Render(const Job& job, const std::string& input, const std::string& scratch, Session* session, Cancel& cancel);

// Puts the rendered pages under the job's own names; of a render that failed partway, those
// drawn whole, saying which were not. A render that kept no page leaves no page of the
// job's pattern. Either way the reason goes to the working folder. Returns the code.
int Place(const Job& job, Outcome& outcome);

// Renders and places the job in this process, in a scratch folder of the working folder.
Outcome RunHere(const Job& job);

// Removes the files, whatever of them is there.
void RemoveFiles(const std::vector<std::string>& files);

// A page file that Ghostscript finished: it does not notice every failed write (a disk
// that filled up, a file-size limit), so a page cut short must be caught.
bool Finished(const std::string& path);

}  // namespace rastelle::ps
