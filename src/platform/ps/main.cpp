// gswin32c: the program's Ghostscript. Takes Ghostscript's arguments and writes exactly
// the files one Ghostscript run would write, using both cores: a document of two pages or
// more is rendered by two Ghostscript processes, one on each half, and the second half's
// pages are renamed into the numbering of one run.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/components/PdfPages.h"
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

[[noreturn]] void RunWhole(const std::vector<std::string>& args) {
  std::vector<std::string> argv{Ghostscript()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  ::execvp(raw[0], raw.data());
  std::perror("gswin32c: gs");
  ::_exit(127);
}

int PageCount(const std::string& path) {
  try {
    return PdfPages::Open(path)->count();
  } catch (...) {
    return 0;  // Ghostscript will say what is wrong with it
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto input = ps::InputOf(args);
  if (!input) RunWhole(args);
  std::string scratch = (fs::path(".") / ".gswin32c-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) RunWhole(args);
  const auto plan = ps::PlanSplit(args, PageCount(*input), scratch);
  if (!plan) {
    fs::remove_all(scratch);
    RunWhole(args);
  }

  std::vector<std::string> first{Ghostscript()}, second{Ghostscript()};
  first.insert(first.end(), plan->first.begin(), plan->first.end());
  second.insert(second.end(), plan->second.begin(), plan->second.end());
  const pid_t a = Spawn({first, "", false});
  const pid_t b = Spawn({second, "", false});
  const int codeA = a > 0 ? WaitForExit(a) : 127;
  const int codeB = b > 0 ? WaitForExit(b) : 127;

  for (int page = 1; page <= plan->secondPages; ++page) {
    std::error_code ec;
    fs::rename(plan->secondOutput.format(page), plan->output.format(plan->firstPages + page), ec);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return codeA != 0 ? codeA : codeB;
}
