// SPDX-License-Identifier: GPL-3.0-or-later
// Documents side by side (--jobs) and in slices (--shard), as a terminal runs them: what they
// write is what one run at a time writes, Ctrl-C and a killed worker end them cleanly, and a
// resumed run finishes what a killed one left.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

using namespace test;  // the terminal, its outcomes and reports, the process and time helpers
namespace fs = std::filesystem;

// Every file of a folder and what it holds, for runs that must write the very same files.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = test::ReadFile(e.path().string());
  return files;
}

// Documents side by side write exactly what one at a time writes: the same names (those of
// documents that share a name, or whose pages would, included), the same bytes; each progress
// line names its own document, and the summary counts it all.
TEST(ParallelRunTest, JobsWriteWhatOneAtATimeWritesAndSayWhichDocumentEachLineIsAbout) {
  Terminal t;
  for (const char* name : {"tree/a/report.pdf", "tree/b/report.pdf", "tree/scan1.pdf", "tree/c/x.pdf", "tree/c/y.pdf",
                           "tree/z.pdf"})
    t.pdf(name, 1);
  t.pdf("tree/scan.pdf", 11);  // its page 11 and page 1 of scan1 are both scan11 to gflax
  const std::pair<const char*, std::vector<std::string>> methods[] = {
      {"gflax", {"report1 (2).bmp", "scan11 (2).bmp"}}, {"ghostscript", {"report-001 (2).bmp"}}};
  for (const auto& [method, renamed] : methods) {
    SCOPED_TRACE(method);
    std::map<std::string, std::string> written[2];
    for (const int jobs : {1, 3}) {
      fs::remove_all(t.dir.file("out"));
      fs::create_directories(t.dir.file("out"));
      fs::remove(t.dir.file("run.jsonl"));  // a report is added to
      const Outcome o = t.run({"--convert", "--method", method, "--page-range", "1-", "--resolution", "20", "--jobs",
                               std::to_string(jobs), "--report", "run.jsonl", "--output", "out", "tree"});
      EXPECT_EQ(o.status, 0) << o.err;
      written[jobs == 3] = FilesIn(t.dir.file("out"));
      const std::string report = test::ReadFile(t.dir.file("run.jsonl"));
      EXPECT_EQ(ReportLines(report, "converted"), 7) << report;
      EXPECT_NE(o.err.find("Summary: 7 converted, 0 failed, 0 skipped; 17 pages, "), std::string::npos) << o.err;
      std::size_t pageLines = 0;
      for (std::size_t at = 0, end; (end = o.err.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = o.err.substr(at, end - at);
        const std::size_t colon = line.find(".pdf: "), space = line.find(' ');
        if (colon == std::string::npos || line.find(" saved under another name") != std::string::npos) continue;
        ++pageLines;
        const std::string stem = line.substr(space + 1, colon - space - 1);
        EXPECT_EQ(line.compare(colon + 6, stem.size(), stem), 0) << "a page of its own document: " << line;
      }
      EXPECT_EQ(pageLines, 17u) << o.err;
    }
    EXPECT_EQ(written[0].size(), 17u);
    EXPECT_TRUE(written[0] == written[1]) << "the same names and bytes";
    for (const std::string& name : renamed) EXPECT_EQ(written[1].count(name), 1u) << name;
  }
}

// Ctrl-C at a terminal reaches every process of the run: all of them stop at once, each
// document at hand is reported stopped, and no page is left unfinished under its name.
TEST(ParallelRunTest, CtrlCStopsEveryJobAtOnceAndLeavesOnlyWholePages) {
  Terminal t;
  // Two jobs whatever else the machine runs: their limits fit in the memory of any test machine.
  ScopedEnv memory{"RASTELLE_MEMORY_MB", "1024"};
  t.pdf("one.pdf", 40);
  t.pdf("two.pdf", 40);
  const pid_t run = t.start({"--convert", "--method", "ghostscript", "--jobs", "2", "--report", "run.jsonl",
                             "--output", "out", "one.pdf", "two.pdf"},
                            "run", true);
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
    return fs::exists(t.dir.file("out/one-002.bmp")) && fs::exists(t.dir.file("out/two-002.bmp"));
  }));
  ASSERT_TRUE(Within(std::chrono::seconds(2), [&] { return ProcessesIn(t.dir.path(), "/rastelle-studio").size() == 3; }))
      << "the run and its two workers; the run said: " << test::ReadFile(t.dir.file("run.err"));
  ::kill(-run, SIGINT);
  const auto asked = std::chrono::steady_clock::now();
  const std::optional<int> status = WaitForExitUntil(run, asked + std::chrono::seconds(3));
  if (!status) ::kill(-run, SIGKILL);
  ASSERT_EQ(status, 130) << "stopped within a second or so";
  const Outcome o = t.finish(run);
  EXPECT_NE(o.err.find("Stopped."), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("a worker ended"), std::string::npos) << "workers it stopped are no news: " << o.err;
  EXPECT_TRUE(Within(std::chrono::seconds(2), [&] { return ProcessesIn(t.dir.path(), "/rastelle-studio").empty(); }));
  EXPECT_LT(t.outputs().size(), 80u);
  for (const std::string& name : t.outputs()) EXPECT_TRUE(test::ReadBmp(t.dir.file("out/" + name)).valid) << name;
  EXPECT_TRUE(fs::is_empty(t.workFolders())) << "no work folder left";
  EXPECT_EQ(ReportLines(test::ReadFile(t.dir.file("run.jsonl")), "stopped"), 2);
}

// A run killed outright in the middle, then run again with --existing skip: only what was
// missing is converted, nothing that was written is written again, every page is whole and
// as one uninterrupted run writes it, and the report says which documents were done before.
TEST(ParallelRunTest, ARunKilledMidwayIsFinishedBySkippingWhatItWrote) {
  Terminal t;
  for (int i = 1; i <= 6; ++i) t.pdf("tree/doc" + std::to_string(i) + ".pdf", i == 3 ? 25 : 2);
  ASSERT_EQ(t.run({"--convert", "--method", "ghostscript", "--jobs", "1", "--output", "out", "tree"}).status, 0);
  const std::map<std::string, std::string> whole = FilesIn(t.dir.file("out"));
  fs::remove_all(t.dir.file("out"));
  fs::create_directories(t.dir.file("out"));

  const std::vector<std::string> args{"--convert", "--method", "ghostscript", "--jobs", "2", "--existing", "skip",
                                      "--output", "out", "tree"};
  std::vector<std::string> first = args;
  first.insert(first.end(), {"--report", "first.jsonl"});
  const pid_t run = t.start(first);
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return fs::exists(t.dir.file("out/doc3-005.bmp")); }));
  ::kill(run, SIGKILL);
  t.finish(run);
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(t.dir.path(), "/rastelle-studio").empty(); }));
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::directory_iterator(t.dir.file("out")))
    before[e.path().filename().string()] = e.last_write_time();
  ASSERT_LT(before.size(), whole.size()) << "killed midway";
  const std::string firstReport = test::ReadFile(t.dir.file("first.jsonl"));
  const int done = ReportLines(firstReport, "converted");

  std::vector<std::string> second = args;
  second.insert(second.end(), {"--report", "second.jsonl"});
  const Outcome o = t.run(second);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(FilesIn(t.dir.file("out")) == whole) << "every page there once, whole, as one run writes it";
  for (const auto& [name, time] : before)
    EXPECT_EQ(fs::last_write_time(t.dir.file("out/" + name)), time) << name << " was written again";
  const std::string report = test::ReadFile(t.dir.file("second.jsonl"));
  EXPECT_GE(ReportLines(report, "skipped"), done) << firstReport << report;
  EXPECT_EQ(ReportLines(report, "skipped") + ReportLines(report, "converted"), 6) << report;
  EXPECT_NE(o.err.find("Summary: " + std::to_string(ReportLines(report, "converted")) + " converted, 0 failed, " +
                       std::to_string(ReportLines(report, "skipped")) + " skipped; " +
                       std::to_string(whole.size() - before.size()) + " pages"),
            std::string::npos)
      << o.err;
}

// A worker killed from outside (the system short of memory, a careless kill): the others
// finish the rest, the run fails and says how to finish what it left.
TEST(ParallelRunTest, AWorkerKilledFromOutsideFailsTheRunAndTheOthersGoOn) {
  Terminal t;
  ScopedEnv memory{"RASTELLE_MEMORY_MB", "1024"};  // two jobs, as above
  for (int i = 1; i <= 6; ++i) t.pdf("tree/doc" + std::to_string(i) + ".pdf", 12);
  const std::vector<std::string> args{"--convert", "--method", "ghostscript", "--jobs", "2", "--existing", "skip",
                                      "--output", "out", "tree"};
  std::vector<std::string> reported = args;
  reported.insert(reported.end(), {"--report", "killed.jsonl"});
  const pid_t run = t.start(reported);
  std::vector<pid_t> workers;
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
    workers = ProcessesIn(t.dir.path(), "/rastelle-studio");
    std::erase(workers, run);
    return workers.size() == 2 && !t.outputs().empty();
  }));
  ::kill(workers.front(), SIGKILL);
  const Outcome o = t.finish(run);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("rastelle-studio: a worker ended with status 137; --existing skip finishes what it left"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Summary: "), std::string::npos) << o.err;
  for (const std::string& name : t.outputs()) EXPECT_TRUE(test::ReadBmp(t.dir.file("out/" + name)).valid) << name;
  // Every document has its line: the killed worker's unfinished one failed, with the reason.
  const std::string report = test::ReadFile(t.dir.file("killed.jsonl"));
  const int failed = ReportLines(report, "failed");
  EXPECT_GE(failed, 1) << report;
  EXPECT_EQ(ReportLines(report, "converted") + failed, 6) << report;
  EXPECT_NE(report.find("its worker ended with status 137 before it was done"), std::string::npos) << report;
  EXPECT_NE(o.err.find(", " + std::to_string(failed) + " failed, "), std::string::npos) << o.err;
  const Outcome again = t.run(args);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(t.outputs().size(), 72u);
}

// Renderers may each take the memory limit: no more jobs start than the free memory holds so.
TEST(ParallelRunTest, FewerJobsRunWhenTheirRenderersWouldNotFitInFreeMemory) {
  Terminal t;
  ScopedEnv memory("RASTELLE_MEMORY_MB", "100000000");
  t.pdf("a.pdf", 1);
  t.pdf("b.pdf", 1);
  const Outcome o = t.run({"--convert", "--method", "gflax", "--resolution", "10", "--jobs", "4", "--output", "out",
                           "a.pdf", "b.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("rastelle-studio: 1 job, not 4: each may take 100000000 MB, and "), std::string::npos) << o.err;
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"a1.bmp", "b1.bmp"}));
}

// Slices of one archive, run anywhere, convert each document exactly once: the slice of a
// document follows the names its pages take (its folder below the one given, mirrored), not
// where that folder is mounted.
TEST(ParallelRunTest, ShardsCoverEveryDocumentOnceWhereverTheArchiveLies) {
  Terminal t;
  std::set<std::string> all;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "box" + std::to_string(i % 3) + "/doc" + std::to_string(i) + ".pdf";
    t.pdf("archive/" + name, 1);
    all.insert(name);
  }
  std::map<std::string, int> sliceOf[2];
  for (const char* place : {"archive", "moved/elsewhere"}) {
    const bool moved = place != std::string("archive");
    if (moved) {
      fs::create_directories(t.dir.file("moved"));
      fs::rename(t.dir.file("archive"), t.dir.file(place));
    }
    for (int k = 1; k <= 3; ++k) {
      const std::string report = "shard" + std::to_string(k) + ".jsonl";
      fs::remove(t.dir.file(report));  // a report is added to
      const Outcome o = t.run({"--convert", "--method", "gflax", "--resolution", "10", "--name", "{name}_{page}",
                               "--mirror", "--shard", std::to_string(k) + "/3", "--jobs", "2", "--report", report,
                               "--output", "out", place});
      EXPECT_EQ(o.status, 0) << o.err;
      for (const std::string& name : all)
        if (test::ReadFile(t.dir.file(report)).find(t.dir.file(std::string(place) + "/" + name)) != std::string::npos)
          sliceOf[moved][name] |= 1 << k;
    }
  }
  EXPECT_EQ(sliceOf[0].size(), all.size()) << "every document in some slice";
  for (const auto& [name, slices] : sliceOf[0])
    EXPECT_TRUE(slices == 2 || slices == 4 || slices == 8) << name << " once";
  EXPECT_TRUE(sliceOf[0] == sliceOf[1]) << "the same slices after the archive moved";
  std::set<int> used;
  for (const auto& [name, slice] : sliceOf[0]) used.insert(slice);
  EXPECT_GT(used.size(), 1u) << "the documents are spread";
}

// Names that only meet on some pages, through a template, the method's own names or two
// documents of one name: one run, several jobs and three slices into one folder write the
// very same files, every page once, and no page is reported twice.
TEST(ParallelRunTest, PagesWhoseNamesMeetAreWrittenOnceWhateverTheJobsAndSlices) {
  Terminal t;
  for (const auto& [name, pages] : std::vector<std::pair<std::string, int>>{
           {"names/a.pdf", 12}, {"names/1a.pdf", 3}, {"names/a1.pdf", 3}, {"names/b.pdf", 2}, {"names/d1.pdf", 1},
           {"names/d2.pdf", 1}, {"names/e.pdf", 1}, {"names/f.pdf", 1}})
    t.pdf(name, pages);
  for (const auto& [name, pages] : std::vector<std::pair<std::string, int>>{
           {"mirror/sub/x.pdf", 2}, {"mirror/sub/x.PDF", 3}, {"mirror/other/x.pdf", 1}, {"mirror/a.pdf", 11},
           {"mirror/a1.pdf", 2}, {"mirror/sub/a1.pdf", 1}})
    t.pdf(name, pages);
  struct Scheme {
    std::vector<std::string> options;
    std::string tree;
    std::size_t pages;
  };
  const Scheme schemes[] = {
      {{"--name", "{page}{name}"}, "names", 24},  // page 11 of a and page 1 of 1a are both 11a
      {{"--name", "{name}{page}"}, "names", 24},  // page 11 of a and page 1 of a1 are both a11
      {{"--mirror"}, "mirror", 20},               // x.pdf and x.PDF; a1 + 1 and a + 11
      {{}, "names", 24},
  };
  for (const Scheme& scheme : schemes) {
    SCOPED_TRACE(testing::PrintToString(scheme.options));
    std::vector<std::string> args{"--convert", "--method", "gflax", "--resolution", "10", "--page-range", "1-",
                                  "--output", "out"};
    args.insert(args.end(), scheme.options.begin(), scheme.options.end());
    args.push_back(scheme.tree);
    auto fresh = [&] {
      fs::remove_all(t.dir.file("out"));
      fs::create_directories(t.dir.file("out"));
    };
    auto runWith = [&](std::vector<std::string> more) {
      more.insert(more.begin(), args.begin(), args.end());
      const Outcome o = t.run(more);
      EXPECT_EQ(o.status, 0) << o.err;
      return o;
    };
    fresh();
    runWith({"--jobs", "1"});
    const std::map<std::string, std::string> one = FilesIn(t.dir.file("out"));
    EXPECT_EQ(one.size(), scheme.pages) << "every page in a file of its own";
    fresh();
    runWith({"--jobs", "3"});
    EXPECT_TRUE(FilesIn(t.dir.file("out")) == one) << "three jobs: the names and bytes of one";
    fresh();
    std::map<std::string, int> reported;  // each file the slices' reports name, and how often
    for (int k = 1; k <= 3; ++k) {
      const std::string report = "slice" + std::to_string(k) + "-" + std::to_string(&scheme - schemes) + ".jsonl";
      runWith({"--jobs", "2", "--shard", std::to_string(k) + "/3", "--report", report});
      const std::string lines = test::ReadFile(t.dir.file(report));
      for (const auto& [name, bytes] : one)
        for (std::size_t at = 0; (at = lines.find("/out/" + name + "\"", at)) != std::string::npos; ++at)
          ++reported[name];
    }
    EXPECT_TRUE(FilesIn(t.dir.file("out")) == one) << "three slices into one folder: what one run writes";
    for (const auto& [name, bytes] : one) EXPECT_EQ(reported[name], 1) << name << " reported once";
  }
}

// Numbered scans whose page names run into their numbers cannot go side by side: said once,
// with what keeps them apart.
TEST(ParallelRunTest, DocumentsThatMustGoTogetherAreSaidOnce) {
  Terminal t;
  for (int i = 1; i <= 8; ++i) t.pdf("scans/scan_000" + std::to_string(i) + ".pdf", 1);
  const std::string warning = "may take each other's names, so they go ";
  const Outcome together = t.run({"--convert", "--method", "gflax", "--resolution", "10", "--jobs", "2", "--output",
                                  "out", "scans"});
  EXPECT_EQ(together.status, 0) << together.err;
  const std::size_t at = together.err.find(warning);
  ASSERT_NE(at, std::string::npos) << together.err;
  EXPECT_EQ(together.err.find(warning, at + 1), std::string::npos) << "once: " << together.err;
  EXPECT_NE(together.err.find("8 of the 8 documents"), std::string::npos) << together.err;
  EXPECT_NE(together.err.find("--name '{name}_{page}'"), std::string::npos) << together.err;
  const Outcome apart = t.run({"--convert", "--method", "gflax", "--resolution", "10", "--jobs", "2", "--name",
                               "{name}_{page}", "--output", "out", "scans"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(apart.err.find(warning), std::string::npos) << apart.err;
}

// Skipping existing files keeps only what was there before the run: a first run writes what
// replacing writes, renamed pages included, and a resumed run finds exactly those names.
TEST(ParallelRunTest, SkippingKeepsOnlyWhatWasThereBeforeTheRun) {
  Terminal t;
  t.pdf("c/x.pdf", 3);
  t.pdf("d/x.pdf", 12);  // its pages 1 to 3 take " (2)"
  auto runWith = [&](const std::string& existing, const std::string& jobs) {
    return t.run({"--convert", "--method", "gflax", "--resolution", "10", "--page-range", "1-", "--existing", existing,
                  "--jobs", jobs, "--output", "out", "c/x.pdf", "d/x.pdf"});
  };
  ASSERT_EQ(runWith("replace", "1").status, 0);
  const std::map<std::string, std::string> replaced = FilesIn(t.dir.file("out"));
  ASSERT_EQ(replaced.size(), 15u);
  ASSERT_EQ(replaced.count("x1 (2).bmp"), 1u);
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(t.dir.file("out"));
    fs::create_directories(t.dir.file("out"));
    const Outcome first = runWith("skip", jobs);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(FilesIn(t.dir.file("out")) == replaced) << "a first run skips nothing";
    EXPECT_NE(first.err.find("Summary: 2 converted, 0 failed, 0 skipped; 15 pages"), std::string::npos) << first.err;
    // As a run killed midway leaves it: some pages of each document missing.
    for (const char* gone : {"x2.bmp", "x2 (2).bmp", "x9.bmp"}) fs::remove(t.dir.file("out/" + std::string(gone)));
    std::map<std::string, fs::file_time_type> kept;
    for (const auto& e : fs::directory_iterator(t.dir.file("out")))
      kept[e.path().filename().string()] = e.last_write_time();
    const Outcome resumed = runWith("skip", jobs);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(FilesIn(t.dir.file("out")) == replaced) << "the missing pages under their own names";
    EXPECT_NE(resumed.err.find("; 3 pages"), std::string::npos) << resumed.err;
    for (const auto& [name, time] : kept)
      EXPECT_EQ(fs::last_write_time(t.dir.file("out/" + name)), time) << name << " was written again";
    const Outcome again = runWith("skip", jobs);
    EXPECT_NE(again.err.find("Summary: 0 converted, 0 failed, 2 skipped; 0 pages"), std::string::npos) << again.err;
  }
}

}  // namespace
}  // namespace rastelle
