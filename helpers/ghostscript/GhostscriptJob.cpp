// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GhostscriptJob.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

#include "base/Durations.h"
#include "base/Errors.h"
#include "ghostscript/Session.h"
#include "pdf/PdfPages.h"
#include "protocol/ConverterReport.h"
#include "protocol/Passwords.h"
#include "protocol/RenderLimits.h"
#include "sys/Io.h"
#include "sys/Spawn.h"

namespace fs = std::filesystem;

namespace rastelle::ps {

namespace {

constexpr const char* kOutputOption = "-sOutputFile=";

struct Document {
  int pages = 0;         // 0: Ghostscript will say what is wrong with it
  std::string refused;   // why it is not rendered: a page too large at the resolution, a password
  std::string boxes;     // PostScript that gives each page the box it is drawn in; empty: Ghostscript's own
};

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Ghostscript chooses a page's box itself from the -dUse...Box arguments, unlike PDF: it takes
// a box that lies outside the media box, or partly outside the crop box, as it stands, falls
// back to the media box for one of no area, and leaves out what lies outside the crop box even
// of the media box asked whole (and of all of it, where the crop box has no area). So its PDF
// procedures are handed the box ChooseBox gives each page, which Ghostscript then draws, turned
// as the page says. The name tells them whether to leave out what lies outside the crop box:
// /MediaBox does, as Ghostscript's own drawing of the media box does. Empty when Ghostscript's
// own choice is that box on every page.
std::string BoxesProcedure(const PdfPages& pdf, PageBox asked) {
  std::string table;
  bool needed = asked != PageBox::AsDrawn;
  for (int page = 1; page <= pdf.count(); ++page) {
    const BoxToDraw box = pdf.boxToDraw(page, asked == PageBox::AsDrawn ? PageBox::Media : asked);
    needed = needed || box.cropAbsent;
    const bool cutToCrop = asked == PageBox::AsDrawn && !box.cropAbsent;
    table += std::string("[/") + (cutToCrop ? "MediaBox" : "DrawnBox") + " [" + NumberText(box.rect.x1) + " " +
             NumberText(box.rect.y1) + " " + NumberText(box.rect.x2) + " " + NumberText(box.rect.y2) + "]]\n";
  }
  if (!needed) return {};
  return "/RastellePageBoxes [\n" + table + "] def\n"
         "/newpdf_get_any_box { /Page# get 1 sub RastellePageBoxes exch get aload pop } bind def\n";
}

Document Inspect(const std::string& path, double dotsPerInch, const std::string& password, PageBox box) {
  Document document;
  try {
    const auto pdf = PdfPages::Open(path, password);
    document.pages = pdf->count();
    document.boxes = BoxesProcedure(*pdf, box);
    for (int page = 1; page <= document.pages; ++page) {
      const auto [width, height] = pdf->boxSize(page, box == PageBox::AsDrawn ? PageBox::Media : box);
      const double w = width * dotsPerInch / 72, h = height * dotsPerInch / 72;
      if (w * h <= static_cast<double>(kMaxPicturePixels)) continue;
      std::ostringstream why;
      why << "page " << page << " would be " << static_cast<long long>(w) << " x " << static_cast<long long>(h)
          << " pixels at " << dotsPerInch << " dpi, more than the " << kMaxPicturePixels / 1'000'000
          << " million a page can have";
      document.refused = why.str();
      break;
    }
  } catch (const Failure& f) {
    // Only a password is said here; what else is wrong with a document, Ghostscript says.
    if (IsPasswordFailure(f.description)) document.refused = f.description.substr(f.description.rfind(": ") + 2);
  } catch (...) {
  }
  return document;
}

bool IsPdf(const std::string& path) {
  char head[5] = {};
  std::ifstream(path, std::ios::binary).read(head, sizeof head);
  return std::string(head, sizeof head) == "%PDF-";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LateText(const Limits& limits, int pages) {
  return "it took longer than " + DurationText(limits.page * std::max(1, pages)) + " (" + DurationText(limits.page) +
         " a page) and was stopped";
}

std::chrono::steady_clock::time_point DeadlineFor(const Limits& limits, int pages) {
  return std::chrono::steady_clock::now() + limits.page * std::max(1, pages);
}

// The job's pattern with its pages in `folder` instead.
OutputPattern Into(const Job& job, const std::string& folder) {
  OutputPattern into = *job.output();
  into.before = folder + "/" + into.before.substr(into.before.find_last_of('/') + 1);
  return into;
}

// The job's arguments reading `input` and writing `pattern`.
std::vector<std::string> Redirected(const Job& job, const std::string& input, const std::string& pattern) {
  std::vector<std::string> args = job.args;
  for (std::string& a : args)
    if (a.rfind(kOutputOption, 0) == 0) a = kOutputOption + pattern;
  args.back() = input;
  return args;
}

// The files of `pattern` from page 1 on, as far as they go.
std::vector<std::string> PagesOf(const OutputPattern& pattern) {
  std::vector<std::string> pages;
  std::error_code ec;
  for (int page = 1; fs::exists(pattern.format(page), ec); ++page) pages.push_back(pattern.format(page));
  return pages;
}

// A render that broke a limit, with what Ghostscript printed.
Outcome Broken(std::string why, const Session::Result& printed) {
  return Outcome{1, std::move(why), printed.out, printed.err, {}, false, {}};
}

int OpenCapture(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

// The arguments with the page marks installed just before the document, where Ghostscript
// reads it as a file: not where an unfinished -c would take its name for PostScript.
std::optional<std::vector<std::string>> Marked(std::vector<std::string> args, const PageMarks& marks) {
  bool code = false;
  for (auto a = args.begin(); a + 1 < args.end(); ++a)
    if (*a == "-c")
      code = true;
    else if (!a->empty() && a->front() == '-')
      code = false;
  if (code || !InputOf(args)) return std::nullopt;
  args.insert(args.end() - 1, {"-c", marks.install(), "-f"});
  return args;
}

// One Ghostscript process of a render.
struct Process {
  std::vector<std::string> args;
  int out = -1;  // what it prints goes here
};

// Ghostscript processes of this render: started, waited for until the deadline, ended
// when the render is cancelled.
struct Waited {
  bool late = false, failed = false, cancelled = false;
};
Waited RunAll(const std::vector<Process>& processes, const Limits& limits,
              std::chrono::steady_clock::time_point deadline, int err, Cancel& cancel) {
  Waited w;
  std::vector<pid_t> children;
  for (const Process& process : processes) {
    std::vector<std::string> argv = process.args;
    argv.insert(argv.begin(), GhostscriptPath());
    SpawnRequest request;
    // Never on its command line: each Ghostscript reads the password from a pipe of its own.
    const Fd password(MovePasswordToPipe(argv));
    if (password) request.inherited.push_back(password.get());
    request.argv = argv;
    request.stdoutFd = process.out;
    request.stderrFd = err;
    request.memoryLimit = limits.memory;
    const pid_t pid = Spawn(request);
    if (pid > 0) cancel.add(pid);
    children.push_back(pid);
  }
  auto endAll = [&] {
    for (pid_t pid : children)
      if (pid > 0) ::kill(pid, SIGKILL);
  };
  for (pid_t child : children) {
    if (child <= 0) {
      w.failed = true;
      continue;
    }
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) {
        if (ExitCodeOf(status) != 0) w.failed = true;
        break;
      }
      if (done < 0 && errno != EINTR) {
        w.failed = true;
        break;
      }
      if (cancel.cancelled() || std::chrono::steady_clock::now() >= deadline) {
        (cancel.cancelled() ? w.cancelled : w.late) = true;
        endAll();
        WaitForExit(child);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    cancel.remove(child);
  }
  return w;
}

// The page files of one Ghostscript run of a render that did not give every page, and
// which of the pages asked for they are.
struct Drawn {
  std::vector<int> files;                // PagesDrawnWhole of what it printed
  std::function<std::string(int)> file;  // the path of its file of that number
  int asked = 0;                         // the pages asked of it; 0: as many as it came to
};

// The pages drawn whole, each in its place among those the render asked for, and what is
// said of the others; nothing when no page was.
void KeepWhole(Outcome& outcome, const std::vector<Drawn>& runs, const Job& job, int documentPages) {
  std::vector<std::string> kept;
  std::size_t at = 0;
  for (const Drawn& run : runs) {
    for (std::size_t i = 0; i < run.files.size(); ++i) {
      if (run.files[i] == 0) continue;
      const std::string file = run.file(run.files[i]);
      if (!Finished(file)) continue;
      if (kept.size() <= at + i) kept.resize(at + i + 1);
      kept[at + i] = file;
    }
    at += std::max<std::size_t>(static_cast<std::size_t>(std::max(run.asked, 0)), run.files.size());
  }
  std::vector<bool> whole(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) whole[i] = !kept[i].empty();
  if (std::find(whole.begin(), whole.end(), true) == whole.end()) return;
  outcome.pages = std::move(kept);
  const int asked = documentPages > 0 ? RenderedPages(job.args, documentPages) : 0;
  outcome.lost = LostPages(whole, asked, OrderOf(job.args, documentPages), documentPages);
  // Every page there, drawn whole: whatever Ghostscript said after them, the document is converted.
  if (outcome.lost.pages == 0) {
    outcome.code = 0;
    outcome.why.clear();
  }
}

// The render by Ghostscript processes of its own: two for a longer document, one per half.
Outcome RenderApart(const Job& job, const Document& document, const std::string& input, const std::string& scratch,
                    Cancel& cancel) {
  Outcome outcome;
  const bool placeable = job.placeable();
  const std::optional<OutputPattern> into = placeable ? std::optional(Into(job, scratch)) : std::nullopt;
  std::vector<std::string> args = placeable ? Redirected(job, input, into->text()) : job.args;
  if (!document.boxes.empty()) {
    const std::string boxes = scratch + "/boxes.ps";
    std::ofstream(boxes, std::ios::binary) << document.boxes;
    args.insert(args.end() - 1, {"-f", boxes});
  }
  const std::string second = scratch + "/second";
  std::error_code ec;
  const std::optional<SplitPlan> plan = fs::create_directory(second, ec) ? PlanSplit(args, document.pages, second)
                                                                         : std::nullopt;
  const PageMarks marks = PageMarks::New();
  std::vector<Process> processes(plan ? 2 : 1);
  processes[0].args = plan ? plan->first : args;
  if (plan) processes[1].args = plan->second;
  // A render whose pages cannot be told apart gives all of them or none.
  std::vector<std::vector<std::string>> withMarks;
  for (const Process& process : processes)
    if (auto m = placeable ? Marked(process.args, marks) : std::nullopt) withMarks.push_back(std::move(*m));
  const bool marked = withMarks.size() == processes.size();
  for (std::size_t k = 0; k < processes.size(); ++k) {
    if (marked) processes[k].args = std::move(withMarks[k]);
    processes[k].out = OpenCapture(scratch + "/output-" + std::to_string(k) + ".txt");
  }
  const int err = OpenCapture(scratch + "/errors.txt");
  const Waited w = RunAll(processes, job.limits, DeadlineFor(job.limits, document.pages), err, cancel);
  std::vector<std::string> printed;
  for (std::size_t k = 0; k < processes.size(); ++k) {
    if (processes[k].out >= 0) ::close(processes[k].out);
    printed.push_back(ReadText(scratch + "/output-" + std::to_string(k) + ".txt"));
    outcome.out += marked ? marks.without(printed.back()) : printed.back();
  }
  if (err >= 0) ::close(err);
  outcome.err = ReadText(scratch + "/errors.txt");
  outcome.cancelled = w.cancelled;
  if (w.cancelled) return outcome;
  if (w.late) {
    outcome.why = LateText(job.limits, document.pages);
  } else if (w.failed && outcome.err.find("VMerror") != std::string::npos) {
    outcome.why = "it needs more than " + MemoryText(job.limits.memory) + " of memory";
  }
  if (!placeable) {
    outcome.code = w.failed || w.late ? 1 : 0;
    return outcome;
  }
  if (!w.failed && !w.late) {
    outcome.pages = PagesOf(*into);
    if (plan)
      for (const std::string& page : PagesOf(plan->secondOutput)) outcome.pages.push_back(page);
    if (static_cast<int>(outcome.pages.size()) >= RenderedPages(job.args, document.pages) &&
        std::all_of(outcome.pages.begin(), outcome.pages.end(), Finished)) {
      outcome.code = 0;
      return outcome;
    }
    outcome.pages.clear();
  }
  // A damaged document, or one that broke a limit: what Ghostscript drew whole of it stays.
  outcome.code = 1;
  if (!marked) return outcome;
  std::vector<Drawn> runs;
  for (std::size_t k = 0; k < processes.size(); ++k) {
    const OutputPattern files = k == 0 ? *into : plan->secondOutput;
    runs.push_back({PagesDrawnWhole(printed[k], marks), [files](int n) { return files.format(n); },
                    plan ? (k == 0 ? plan->firstPages : plan->secondPages) : 0});
  }
  KeepWhole(outcome, runs, job, document.pages);
  return outcome;
}

}  // namespace

PageMarks PageMarks::New() {
  std::random_device random;
  std::ostringstream tag;
  tag << std::hex << random() << random() << random();
  return {"rastelle-page-begins-" + tag.str(), "rastelle-page-out-" + tag.str()};
}

std::string PageMarks::install() const {
  // The procedures the page device had are called first, so the pages are what they were.
  return "<< /BeginPage [ currentpagedevice /BeginPage get /exec load (" + begin +
         "\\n) /print load /flush load ] cvx /EndPage [ currentpagedevice /EndPage get /exec load /dup load [ (" + end +
         "\\n) /print load /flush load ] cvx /if load ] cvx >> setpagedevice";
}

std::string PageMarks::without(std::string printed) const {
  for (const std::string& mark : {begin + "\n", end + "\n"}) {
    if (mark.size() == 1) continue;
    std::string rest;
    std::size_t from = 0;
    for (std::size_t at; (at = printed.find(mark, from)) != std::string::npos; from = at + mark.size())
      rest.append(printed, from, at - from);
    rest.append(printed, from);
    printed.swap(rest);
  }
  return printed;
}

std::vector<int> PagesDrawnWhole(const std::string& printed, const PageMarks& marks) {
  // Ghostscript's own words for a page it left out, and for one whose output failed.
  static constexpr std::string_view kNotFound = "**** Error: page not found.";
  static constexpr std::string_view kMissing = "page will be missing in the output";
  enum class Event { Begins, Out, NotFound, Missing };
  const std::pair<std::string_view, Event> words[] = {
      {marks.begin, Event::Begins}, {marks.end, Event::Out}, {kNotFound, Event::NotFound}, {kMissing, Event::Missing}};
  std::vector<int> pages;
  int files = 0;
  bool goingOut = false;  // the last page went out, and its file is not known to be written yet
  bool counted = true;    // the files are still numbered as the pages went out
  // Where each word comes next, looked for again once passed.
  std::size_t next[std::size(words)];
  for (std::size_t w = 0; w < std::size(words); ++w)
    next[w] = words[w].first.empty() ? std::string::npos : printed.find(words[w].first);
  for (;;) {
    const auto w = static_cast<std::size_t>(std::min_element(std::begin(next), std::end(next)) - std::begin(next));
    if (next[w] == std::string::npos) break;
    const std::size_t at = next[w] + words[w].first.size();
    for (std::size_t v = 0; v < std::size(words); ++v)
      if (next[v] != std::string::npos && next[v] < at) next[v] = printed.find(words[v].first, at);
    switch (words[w].second) {
      case Event::Out:
        ++files;
        pages.push_back(0);
        goingOut = true;
        break;
      case Event::Begins:
        if (goingOut && counted) pages.back() = files;
        goingOut = false;
        break;
      case Event::NotFound:
        pages.push_back(0);
        goingOut = false;
        break;
      case Event::Missing:
        // Whether a page that failed took a file number is not said: no later file is sure.
        if (!goingOut) pages.push_back(0);
        goingOut = false;
        counted = false;
        break;
    }
  }
  return pages;
}

Lost LostPages(const std::vector<bool>& kept, int asked, const PageOrder& order, int documentPages) {
  // The places not kept, as spans; the last one open (0) when the document's pages are not known.
  std::vector<std::pair<int, int>> spans;
  auto add = [](std::vector<std::pair<int, int>>& to, int first, int last) {
    if (!to.empty() && to.back().second != 0 && to.back().second + 1 == first)
      to.back().second = last;
    else
      to.emplace_back(first, last);
  };
  const int known = static_cast<int>(kept.size());
  for (int place = 1; place <= known; ++place)
    if (!kept[static_cast<std::size_t>(place) - 1]) add(spans, place, place);
  if (asked <= 0)
    add(spans, known + 1, 0);
  else if (asked > known)
    add(spans, known + 1, asked);
  Lost lost;
  if (spans.empty()) return lost;

  std::vector<std::pair<int, int>> pages;  // the same spans as page numbers
  for (const auto& [first, last] : spans) {
    if (order.first > 0) {
      add(pages, order.page(first), last == 0 ? 0 : order.page(last));
      lost.pages += last == 0 ? 2 : last - first + 1;
      continue;
    }
    const int end = last == 0 ? static_cast<int>(order.listed.size()) : last;
    for (int place = first; place <= end; ++place)
      if (const int page = order.page(place); page > 0) {
        add(pages, page, page);
        ++lost.pages;
      }
  }
  if (pages.empty()) {  // a list of a form Ghostscript reads itself
    lost.pages = 2;
    lost.text = "some of the pages asked for were not converted";
    return lost;
  }
  std::string numbers;
  for (const auto& [first, last] : pages) {
    numbers += (numbers.empty() ? "" : ",") + std::to_string(first);
    if (last != first) numbers += "-" + (last == 0 ? std::string() : std::to_string(last));
  }
  const bool one = lost.pages == 1;
  lost.text = (one ? "page " : "pages ") + numbers + (documentPages > 0 ? " of " + std::to_string(documentPages) : "") +
              (one ? " was" : " were") + " not converted";
  return lost;
}

Limits LimitsFromEnvironment() { return {RendererMemoryLimit(), PageTimeLimit()}; }

Job Job::Of(std::vector<std::string> args, Limits limits) { return {WithSafer(std::move(args)), limits}; }

void Cancel::add(pid_t pid) {
  std::lock_guard lock(mutex_);
  pids_.push_back(pid);
  if (cancelled_) ::kill(pid, SIGKILL);
}

void Cancel::remove(pid_t pid) {
  std::lock_guard lock(mutex_);
  std::erase(pids_, pid);
}

void Cancel::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  for (pid_t pid : pids_) ::kill(pid, SIGKILL);
}

// Less room than this where the pages go, after a render that failed, means the disk filled
// up under it: twice the largest page it managed, and never less than a large scan's page.
static std::uintmax_t RoomForAPage(const std::vector<std::string>& pages) {
  std::uintmax_t largest = 0;
  for (const std::string& page : pages) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(page, ec);
    if (!ec) largest = std::max(largest, size);
  }
  return std::max<std::uintmax_t>(8u << 20, 2 * largest);
}

void RemoveFiles(const std::vector<std::string>& files) {
  std::error_code ec;
  for (const std::string& f : files) fs::remove(f, ec);
}

int DocumentPages(const std::string& path) {
  try {
    return PdfPages::Open(path)->count();
  } catch (...) {
    return 0;
  }
}

std::string GhostscriptPath() {
  for (const char* candidate : {"/usr/bin/gs", "/usr/local/bin/gs", "/bin/gs"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return "gs";
}

bool Finished(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  const std::string extension = fs::path(path).extension().string();
  if (extension == ".jpg" || extension == ".jpeg") {
    if (size < 4) return false;
    char end[2];
    in.seekg(size - 2);
    in.read(end, 2);
    return in && static_cast<unsigned char>(end[0]) == 0xFF && static_cast<unsigned char>(end[1]) == 0xD9;
  }
  if (extension == ".pgm" || extension == ".ppm" || extension == ".pbm") {
    // The header: magic, width, height, maximum value (not of a bitmap), each after blanks
    // and # comments.
    in.seekg(0);
    std::vector<long> numbers;
    std::string magic(2, '\0');
    in.read(magic.data(), 2);
    const std::size_t fields = magic == "P4" ? 2 : 3;
    int c = in.get();
    while (in && numbers.size() < fields) {
      if (c == '#') {
        while (in && c != '\n') c = in.get();
      } else if (c >= '0' && c <= '9') {
        long value = 0;
        while (in && c >= '0' && c <= '9' && value < 1'000'000) value = value * 10 + (c - '0'), c = in.get();
        numbers.push_back(value);
        continue;
      }
      c = in.get();
    }
    if (!in || numbers.size() < fields) return false;
    const std::streamoff row = magic == "P4" ? (numbers[0] + 7) / 8 : numbers[0] * (magic == "P6" ? 3 : 1);
    return size >= static_cast<std::streamoff>(in.tellg()) + row * numbers[1];
  }
  if (extension == ".bmp") {
    // The file's size, as its header gives it.
    unsigned char header[6] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::streamoff told = header[2] | header[3] << 8 | header[4] << 16 | std::streamoff{header[5]} << 24;
    return in && header[0] == 'B' && header[1] == 'M' && size >= told;
  }
  return size > 0;
}

Outcome Render(const Job& job, const std::string& input, const std::string& scratch, Session* session, Cancel& cancel) {
  const Document document =
      Inspect(input, ResolutionOf(job.args), PasswordOf(job.args), PageBoxOfGhostscriptArguments(job.args));
  if (!document.refused.empty()) return Broken(document.refused, {});
  // A session draws the pages in Ghostscript's own boxes.
  if (session && job.sessionable() && document.boxes.empty() && session->serves(job) && session->mayRead(input) && document.pages >= 1 &&
      document.pages <= kSessionPages && IsPdf(input)) {
    Session::Result r = session->run(input, scratch, DeadlineFor(job.limits, document.pages), cancel);
    const bool whole = r.ok && static_cast<int>(r.pages.size()) == document.pages &&
                       std::all_of(r.pages.begin(), r.pages.end(), Finished);
    if (whole) {
      Outcome outcome{0, {}, session->marks().without(r.out), r.err, r.pages, false, {}};
      return outcome;
    }
    if (cancel.cancelled()) {
      RemoveFiles(r.pages);
      return Outcome{1, {}, {}, {}, {}, true, {}};
    }
    if (r.late) {
      // Its time is up: what it drew whole in that time stays, as it would of a Ghostscript of its own.
      Outcome outcome = Broken(LateText(job.limits, document.pages), r);
      outcome.out = session->marks().without(r.out);
      const std::vector<std::string> files = r.pages;
      auto file = [&files](int n) { return n <= static_cast<int>(files.size()) ? files[n - 1] : std::string(); };
      KeepWhole(outcome, {{PagesDrawnWhole(r.out, session->marks()), file, 0}}, job, document.pages);
      for (const std::string& file : r.pages)
        if (std::find(outcome.pages.begin(), outcome.pages.end(), file) == outcome.pages.end()) RemoveFiles({file});
      return outcome;
    }
    RemoveFiles(r.pages);
    // Anything else is for a Ghostscript of its own to say: a session that ran other
    // documents before must not decide that this one gives no pages.
  }
  return RenderApart(job, document, input, scratch, cancel);
}

int Place(const Job& job, Outcome& outcome) {
  const std::optional<OutputPattern> output = job.output();
  const bool partial = outcome.code != 0 && !outcome.pages.empty();
  bool placed = false;
  if ((outcome.code == 0 || partial) && output) {
    bool failed = false;
    for (std::size_t k = 0; k < outcome.pages.size() && !failed; ++k) {
      if (outcome.pages[k].empty()) continue;
      std::error_code ec;
      const std::string to = output->format(static_cast<int>(k) + 1);
      fs::rename(outcome.pages[k], to, ec);
      if (ec && fs::copy_file(outcome.pages[k], to, fs::copy_options::overwrite_existing, ec)) fs::remove(outcome.pages[k], ec);
      failed = static_cast<bool>(ec);
    }
    if (failed) outcome.code = 1;
    placed = !failed;
  }
  if (outcome.code == 0) return 0;
  outcome.code = 1;
  if (outcome.why.empty() && !outcome.cancelled) outcome.why = NoRoomReason(".", RoomForAPage(outcome.pages));
  // The job's page files where no page of this render is (`all`: everywhere): none of an
  // earlier run may stand in for a page.
  auto removeStale = [&](bool all) {
    if (!output) return;
    std::error_code ec;
    for (std::size_t k = 0; k < outcome.pages.size(); ++k)
      if (all || outcome.pages[k].empty()) fs::remove(output->format(static_cast<int>(k) + 1), ec);
    for (int page = static_cast<int>(outcome.pages.size()) + 1, missing = 0; missing < 2; ++page)
      missing = fs::remove(output->format(page), ec) ? 0 : missing + 1;
  };
  if (placed && partial) {
    removeStale(false);
    const std::string cause = !outcome.why.empty()      ? outcome.why
                              : outcome.lost.pages == 1 ? "Ghostscript could not draw it"
                                                        : "Ghostscript could not draw them";
    const std::string text = outcome.lost.text + ": " + cause;
    if (ReportConverterFailure(".", text)) {
      outcome.err += "gswin32c: " + text + "\n";
      return outcome.code;
    }
    // Pages kept without a word on those missing would pass for the whole document.
    std::error_code ec;
    fs::remove(kConverterFailureFile, ec);
  }
  // No page of a document that failed stays: a short set of pages would pass for the whole.
  RemoveFiles(outcome.pages);
  removeStale(true);
  if (!outcome.why.empty()) {
    ReportConverterFailure(".", outcome.why);
    outcome.err += "gswin32c: " + outcome.why + "\n";
  }
  return outcome.code;
}

Outcome RunHere(const Job& job) {
  std::string scratch = (fs::path(".") / ".gswin32c-XXXXXX").string();
  if (!::mkdtemp(scratch.data()))
    return Outcome{1, {}, {}, "gswin32c: no scratch folder in the working folder\n", {}, false, {}};
  Cancel cancel;
  Outcome outcome = Render(job, job.input().value_or(""), scratch, nullptr, cancel);
  Place(job, outcome);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return outcome;
}

}  // namespace rastelle::ps
