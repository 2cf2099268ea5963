// SPDX-License-Identifier: GPL-3.0-or-later
// An output folder that ignores case, as a USB stick or a Windows disk does: documents whose
// names differ only in case keep every page, whatever the jobs and slices, and a resumed run
// finds those very pages. The folder is an NTFS image of the test's own, mounted to take names
// whatever their case.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "base/AsciiCase.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

using namespace test;  // the terminal, its outcomes and reports
namespace fs = std::filesystem;

// The program of that name on the path or in the administrator's folders; empty when there is none.
std::string Installed(const std::string& name) {
  std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "";
  folders += ":/usr/sbin:/sbin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs a program with its output thrown away; its exit status.
int RunQuietly(const std::vector<std::string>& argv) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  SpawnRequest request{argv, {}, false};
  request.stdoutFd = request.stderrFd = null;
  request.deathSignal = 0;  // a file system's daemon outlives the command that mounts it
  const pid_t pid = Spawn(request);
  ::close(null);
  return pid < 0 ? -1 : WaitForExit(pid);
}

// A folder that takes "Report1.bmp" and "report1.bmp" for one file: a small NTFS image in a
// folder of its own, mounted with names compared without case, unmounted when done. `why`
// says what kept it from being made.
class CaseIgnoringFolder {
 public:
  CaseIgnoringFolder() {
    const std::string mkntfs = Installed("mkntfs"), ntfs = Installed("lowntfs-3g");
    if (::geteuid() != 0)
      why = "mounting a file system needs root";
    else if (::access("/dev/fuse", R_OK | W_OK) != 0)
      why = "there is no /dev/fuse to mount the NTFS image through";
    else if (mkntfs.empty() || ntfs.empty())
      why = "mkntfs and lowntfs-3g (package ntfs-3g) are not installed";
    if (!why.empty()) return;
    const std::string image = own_.file("ntfs.img");
    { std::ofstream(image).close(); }
    fs::resize_file(image, 24 << 20);
    fs::create_directories(path);
    if (RunQuietly({mkntfs, "-q", "-F", "-f", image}) != 0) {
      why = "mkntfs could not make an NTFS image";
      return;
    }
    if (RunQuietly({ntfs, "-o", "ignore_case", image, path}) != 0) {
      why = "the NTFS image could not be mounted";
      return;
    }
    mounted_ = true;
    std::ofstream(path + "/Probe").close();
    if (!fs::exists(path + "/PROBE")) why = "the mounted NTFS image does not ignore case";
    fs::remove(path + "/Probe");
  }
  ~CaseIgnoringFolder() {
    if (mounted_ && RunQuietly({Installed("umount"), path}) != 0) RunQuietly({Installed("umount"), "-l", path});
  }
  CaseIgnoringFolder(const CaseIgnoringFolder&) = delete;
  CaseIgnoringFolder& operator=(const CaseIgnoringFolder&) = delete;

  std::string why;

 private:
  TempDir own_;
  bool mounted_ = false;

 public:
  const std::string path = own_.file("folder");
};

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Way {
  const char* name;
  std::vector<std::vector<std::string>> runs;  // the options of each run into the one folder
};

void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

class CaseFoldingFolderTest : public testing::TestWithParam<Way> {};

// Report.pdf (3 pages), report.pdf (2) and REPORT.pdf (1) into one folder that ignores case:
// six page files, the later documents' pages under " (2)" and " (3)", each named once in the
// reports; a run resumed with --existing skip finds them all and writes nothing.
TEST_P(CaseFoldingFolderTest, NamesThatDifferOnlyInCaseKeepEveryPage) {
  CaseIgnoringFolder folder;
  if (!folder.why.empty()) GTEST_SKIP() << folder.why;
  Terminal t;
  t.pdf("in/Report.pdf", 3);
  t.pdf("in/report.pdf", 2);
  t.pdf("in/REPORT.pdf", 1);
  t.pdf("in/other.pdf", 1);
  const std::string out = folder.path + "/out";
  const std::vector<std::string> common{"--convert", "--method", "gflax", "--resolution", "10", "--page-range", "1-",
                                        "--output", out, "in"};
  const Way& way = GetParam();
  std::string reports;
  for (std::size_t r = 0; r < way.runs.size(); ++r) {
    const std::string report = "run" + std::to_string(r) + ".jsonl";
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--report", report});
    args.insert(args.end(), way.runs[r].begin(), way.runs[r].end());
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    reports += ReadFile(t.dir.file(report));
  }
  const std::vector<std::string> written = NamesIn(out);
  std::multiset<std::string> folded;
  for (const std::string& name : written) folded.insert(LowerAscii(name));
  EXPECT_EQ(folded, (std::multiset<std::string>{"other1.bmp", "report1 (2).bmp", "report1 (3).bmp", "report1.bmp",
                                                "report2 (2).bmp", "report2.bmp", "report3.bmp"}))
      << testing::PrintToString(written);
  EXPECT_EQ(ReportLines(reports, "converted"), 4) << reports;
  // The folder lists its names in lower case, whatever case they were written in.
  const std::string reported = LowerAscii(reports);
  for (const std::string& name : written) {
    std::size_t named = 0;
    for (std::size_t at = 0; (at = reported.find("/out/" + LowerAscii(name) + "\"", at)) != std::string::npos; ++at)
      ++named;
    EXPECT_EQ(named, 1u) << name << " reported once: " << reports;
  }

  std::map<std::string, fs::file_time_type> before;
  for (const std::string& name : written) before[name] = fs::last_write_time(out + "/" + name);
  std::vector<std::string> resume = common;
  resume.insert(resume.end(), {"--existing", "skip", "--jobs", "1", "--report", "resumed.jsonl"});
  const Outcome resumed = t.run(resume);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(ReportLines(ReadFile(t.dir.file("resumed.jsonl")), "skipped"), 4) << ReadFile(t.dir.file("resumed.jsonl"));
  EXPECT_EQ(NamesIn(out), written);
  for (const auto& [name, time] : before) EXPECT_EQ(fs::last_write_time(out + "/" + name), time) << name;
}

const Way kWays[] = {
    {"OneJob", {{"--jobs", "1"}}},
    {"TwoJobs", {{"--jobs", "2"}}},
    {"ThreeSlices", {{"--shard", "1/3", "--jobs", "2"}, {"--shard", "2/3", "--jobs", "2"}, {"--shard", "3/3"}}},
};

INSTANTIATE_TEST_SUITE_P(Ways, CaseFoldingFolderTest, testing::ValuesIn(kWays),
                         [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rastelle
