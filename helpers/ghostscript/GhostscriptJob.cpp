// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GhostscriptJob.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Durations.h"
#include "base/Errors.h"
#include "ghostscript/Session.h"
#include "pdf/PdfPages.h"
#include "platform/posix/Io.h"
#include "platform/posix/Spawn.h"
#include "protocol/ConverterReport.h"
#include "protocol/Passwords.h"
#include "protocol/RenderLimits.h"

namespace fs = std::filesystem;

namespace rastelle::ps {

namespace {

constexpr const char* kOutputOption = "-sOutputFile=";

struct Document {
  int pages = 0;         // 0: Ghostscript will say what is wrong with it
  std::string refused;   // why it is not rendered: a page too large at the resolution, a password
};

Document Inspect(const std::string& path, double dotsPerInch, const std::string& password) {
  Document document;
  try {
    const auto pdf = PdfPages::Open(path, password);
    document.pages = pdf->count();
    for (int page = 1; page <= document.pages; ++page) {
      const auto [width, height] = pdf->pageSize(page);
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
  return Outcome{1, std::move(why), printed.out, printed.err, {}, false};
}

int OpenCapture(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

// Ghostscript processes of this render: started, waited for until the deadline, ended
// when the render is cancelled.
struct Waited {
  bool late = false, failed = false, cancelled = false;
};
Waited RunAll(std::vector<std::vector<std::string>> runs, const Limits& limits,
              std::chrono::steady_clock::time_point deadline, int out, int err, Cancel& cancel) {
  Waited w;
  std::vector<pid_t> children;
  for (auto& run : runs) {
    run.insert(run.begin(), GhostscriptPath());
    SpawnRequest request;
    // Never on its command line: each Ghostscript reads the password from a pipe of its own.
    const Fd password(MovePasswordToPipe(run));
    if (password) request.inherited.push_back(password.get());
    request.argv = run;
    request.stdoutFd = out;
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

// The render by Ghostscript processes of its own: two for a longer document, one per half.
Outcome RenderApart(const Job& job, const Document& document, const std::string& input, const std::string& scratch,
                    Cancel& cancel) {
  Outcome outcome;
  const bool placeable = job.placeable();
  const std::optional<OutputPattern> into = placeable ? std::optional(Into(job, scratch)) : std::nullopt;
  const std::vector<std::string> args = placeable ? Redirected(job, input, into->text()) : job.args;
  const std::string second = scratch + "/second";
  std::error_code ec;
  const std::optional<SplitPlan> plan = fs::create_directory(second, ec) ? PlanSplit(args, document.pages, second)
                                                                         : std::nullopt;
  const int out = OpenCapture(scratch + "/output.txt"), err = OpenCapture(scratch + "/errors.txt");
  using Runs = std::vector<std::vector<std::string>>;
  const Waited w = RunAll(plan ? Runs{plan->first, plan->second} : Runs{args}, job.limits,
                          DeadlineFor(job.limits, document.pages), out, err, cancel);
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  outcome.out = ReadText(scratch + "/output.txt");
  outcome.err = ReadText(scratch + "/errors.txt");
  outcome.cancelled = w.cancelled;
  if (w.cancelled) return outcome;
  if (w.late) {
    outcome.why = LateText(job.limits, document.pages);
    return outcome;
  }
  if (w.failed && outcome.err.find("VMerror") != std::string::npos) {
    outcome.why = "it needs more than " + MemoryText(job.limits.memory) + " of memory";
    return outcome;
  }
  // A damaged document is no broken limit: it simply gives no pages.
  if (w.failed || !placeable) {
    outcome.code = w.failed ? 1 : 0;
    return outcome;
  }
  outcome.pages = PagesOf(*into);
  if (plan)
    for (const std::string& page : PagesOf(plan->secondOutput)) outcome.pages.push_back(page);
  const bool whole = static_cast<int>(outcome.pages.size()) >= RenderedPages(job.args, document.pages) &&
                     std::all_of(outcome.pages.begin(), outcome.pages.end(), Finished);
  outcome.code = whole ? 0 : 1;
  return outcome;
}

}  // namespace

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
  if (extension == ".pgm" || extension == ".ppm") {
    // The header: magic, width, height, maximum value, each after blanks and # comments.
    in.seekg(0);
    std::vector<long> numbers;
    std::string magic(2, '\0');
    in.read(magic.data(), 2);
    int c = in.get();
    while (in && numbers.size() < 3) {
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
    if (!in || numbers.size() < 3) return false;
    const std::streamoff pixels =
        static_cast<std::streamoff>(in.tellg()) + numbers[0] * numbers[1] * (magic == "P6" ? 3 : 1);
    return size >= pixels;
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
  const Document document = Inspect(input, ResolutionOf(job.args), PasswordOf(job.args));
  if (!document.refused.empty()) return Broken(document.refused, {});
  if (session && job.sessionable() && session->serves(job) && session->mayRead(input) && document.pages >= 1 &&
      document.pages <= kSessionPages && IsPdf(input)) {
    Session::Result r = session->run(input, DeadlineFor(job.limits, document.pages), cancel);
    const bool whole = r.ok && static_cast<int>(r.pages.size()) == document.pages &&
                       std::all_of(r.pages.begin(), r.pages.end(), Finished);
    if (whole) {
      Outcome outcome{0, {}, r.out, r.err, r.pages, false};
      return outcome;
    }
    RemoveFiles(r.pages);
    if (cancel.cancelled()) return Outcome{1, {}, {}, {}, {}, true};
    if (r.late) return Broken(LateText(job.limits, document.pages), r);
    // Anything else is for a Ghostscript of its own to say: a session that ran other
    // documents before must not decide that this one gives no pages.
  }
  return RenderApart(job, document, input, scratch, cancel);
}

int Place(const Job& job, Outcome& outcome) {
  const std::optional<OutputPattern> output = job.output();
  if (outcome.code == 0 && output) {
    for (std::size_t k = 0; k < outcome.pages.size() && outcome.code == 0; ++k) {
      std::error_code ec;
      const std::string to = output->format(static_cast<int>(k) + 1);
      fs::rename(outcome.pages[k], to, ec);
      if (ec && fs::copy_file(outcome.pages[k], to, fs::copy_options::overwrite_existing, ec)) fs::remove(outcome.pages[k], ec);
      if (ec) outcome.code = 1;
    }
  }
  if (outcome.code == 0) return 0;
  outcome.code = 1;
  if (outcome.why.empty() && !outcome.cancelled) outcome.why = NoRoomReason(".", RoomForAPage(outcome.pages));
  // No page of a document that failed stays: a short set of pages would pass for the whole.
  RemoveFiles(outcome.pages);
  if (output) {
    std::error_code ec;
    for (int page = 1, missing = 0; missing < 2; ++page) missing = fs::remove(output->format(page), ec) ? 0 : missing + 1;
  }
  if (!outcome.why.empty()) {
    ReportConverterFailure(".", outcome.why);
    outcome.err += "gswin32c: " + outcome.why + "\n";
  }
  return outcome.code;
}

Outcome RunHere(const Job& job) {
  std::string scratch = (fs::path(".") / ".gswin32c-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return Outcome{1, {}, {}, "gswin32c: no scratch folder in the working folder\n", {}, false};
  Cancel cancel;
  Outcome outcome = Render(job, job.input().value_or(""), scratch, nullptr, cancel);
  Place(job, outcome);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return outcome;
}

}  // namespace rastelle::ps
