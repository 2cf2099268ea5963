// gswin32c: the program's Ghostscript. Takes Ghostscript's arguments and writes exactly
// the files one Ghostscript run would write, using both cores: a document of two pages or
// more is rendered by two Ghostscript processes, one on each half, and the second half's
// pages are renamed into the numbering of one run.
//
// A PDF is outside input, so Ghostscript runs within limits: the renderers' memory limit,
// a time limit proportional to the document's pages, -dSAFER always, and no page larger
// than a page may be. A document that breaks a limit or fails partway gives no pages at
// all, and the reason is left in the working folder for the method that ran the batch.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ConverterReport.h"
#include "platform/Durations.h"
#include "platform/RenderLimits.h"
#include "platform/components/PdfPages.h"
#include "platform/pictures/JpegBmp.h"
#include "platform/posix/Spawn.h"
#include "platform/ps/PageSplit.h"

namespace fs = std::filesystem;
using namespace rastelle;

namespace {

std::string Ghostscript() {
  for (const char* candidate : {"/usr/bin/gs", "/usr/local/bin/gs", "/bin/gs"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return "gs";
}

struct Document {
  int pages = 0;                 // 0: Ghostscript will say what is wrong with it
  std::string tooLarge;          // why a page cannot be rendered at the resolution, if one cannot
};

Document Inspect(const std::string& path, double dotsPerInch) {
  Document document;
  try {
    const auto pdf = PdfPages::Open(path);
    document.pages = pdf->count();
    for (int page = 1; page <= document.pages; ++page) {
      const auto [width, height] = pdf->pageSize(page);
      const double w = width * dotsPerInch / 72, h = height * dotsPerInch / 72;
      if (w * h <= static_cast<double>(kMaxPicturePixels)) continue;
      std::ostringstream why;
      why << "page " << page << " would be " << static_cast<long long>(w) << " x " << static_cast<long long>(h)
          << " pixels at " << dotsPerInch << " dpi, more than the " << kMaxPicturePixels / 1'000'000
          << " million a page can have";
      document.tooLarge = why.str();
      break;
    }
  } catch (...) {
  }
  return document;
}

// A page file that Ghostscript finished: it does not notice every failed write (a disk
// that filled up, a file-size limit), so a page cut short must be caught here.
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
    const std::streamoff pixels = static_cast<std::streamoff>(in.tellg()) + numbers[0] * numbers[1] * (magic == "P6" ? 3 : 1);
    return size >= pixels;
  }
  return size > 0;
}

class Run {
 public:
  explicit Run(std::vector<std::string> args) : args_(ps::WithSafer(std::move(args))) {}

  int go() {
    LimitOwnMemory();  // Ghostscript inherits it
    const auto input = ps::InputOf(args_);
    const Document document = input ? Inspect(*input, ps::ResolutionOf(args_)) : Document{};
    if (!document.tooLarge.empty()) return fail(document.tooLarge);

    scratch_ = (fs::path(".") / ".gswin32c-XXXXXX").string();
    if (!::mkdtemp(scratch_.data())) scratch_.clear();
    plan_ = scratch_.empty() ? std::nullopt : ps::PlanSplit(args_, document.pages, scratch_);
    std::vector<std::vector<std::string>> runs;
    if (plan_)
      runs = {plan_->first, plan_->second};
    else
      runs = {args_};

    const auto limit = PageTimeLimit() * std::max(1, document.pages);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<pid_t> children;
    for (auto& run : runs) {
      run.insert(run.begin(), Ghostscript());
      SpawnRequest request;
      request.argv = run;
      request.stderrFd = errorsFd();
      children.push_back(Spawn(request));
    }
    bool failed = false, late = false;
    for (pid_t child : children) {
      if (child <= 0) {
        failed = true;
        continue;
      }
      if (late) ::kill(child, SIGKILL);
      const std::optional<int> code = WaitForExitUntil(child, deadline);
      if (!code) {
        late = true;
        for (pid_t other : children)
          if (other > 0) ::kill(other, SIGKILL);
        WaitForExit(child);
      } else if (*code != 0) {
        failed = true;
      }
    }
    const std::string errors = capturedErrors();
    std::cerr << errors;
    if (late)
      return fail("it took longer than " + DurationText(limit) + " (" + DurationText(PageTimeLimit()) +
                  " a page) and was stopped");
    if (failed && errors.find("VMerror") != std::string::npos)
      return fail("it needs more than " + MemoryText(RendererMemoryLimit()) + " of memory");
    // A damaged document is no broken limit: it simply gives no pages.
    if (failed) return fail({});
    if (plan_)
      for (int page = 1; page <= plan_->secondPages; ++page) {
        std::error_code ec;
        fs::rename(plan_->secondOutput.format(page), plan_->output.format(plan_->firstPages + page), ec);
      }
    if (const auto output = ps::OutputOf(args_))
      for (int page = 1; page <= document.pages; ++page)
        if (!Finished(output->format(page))) return fail({});
    removeScratch();
    return 0;
  }

 private:
  // Ghostscript's error output goes to a file in the scratch folder, to be read for the reason.
  int errorsFd() {
    if (errors_ < 0 && !scratch_.empty())
      errors_ = ::open((scratch_ + "/errors.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return errors_;
  }
  std::string capturedErrors() {
    if (errors_ < 0) return {};
    std::ifstream in(scratch_ + "/errors.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void removeScratch() {
    if (errors_ >= 0) ::close(errors_);
    errors_ = -1;
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }
  // No page of a document that failed stays: a short set of pages would pass for the whole.
  // `why`: the limit it broke, for the method's report.
  int fail(const std::string& why) {
    if (const auto output = ps::OutputOf(args_)) {
      std::error_code ec;
      for (int page = 1, missing = 0; missing < 2; ++page) missing = fs::remove(output->format(page), ec) ? 0 : missing + 1;
    }
    removeScratch();
    if (!why.empty()) {
      ReportConverterFailure(".", why);
      std::cerr << "gswin32c: " << why << '\n';
    }
    return 1;
  }

  std::vector<std::string> args_;
  std::string scratch_;
  std::optional<ps::SplitPlan> plan_;
  int errors_ = -1;
};

}  // namespace

int main(int argc, char** argv) { return Run({argv + 1, argv + argc}).go(); }
