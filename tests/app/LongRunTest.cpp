// SPDX-License-Identifier: GPL-3.0-or-later
// A long run with each method, one and two documents at a time: the converters kept started
// between documents are renewed every so many documents, and a renewal costs no document.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/Terminal.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using namespace test;
namespace fs = std::filesystem;

// More documents than two renewals of the Ghostscript session take.
constexpr int kDocuments = 250;

struct LongRun {
  const char* method;
  int jobs;
  const char* pageTail;  // what follows a document's name in the name of its first page
};

void PrintTo(const LongRun& run, std::ostream* os) { *os << run.method << " with --jobs " << run.jobs; }

std::string DocumentName(int n) {
  char name[8];
  std::snprintf(name, sizeof name, "d%03d", n);
  return name;
}

class LongRunTest : public testing::TestWithParam<LongRun> {};

TEST_P(LongRunTest, EveryDocumentConverts) {
  const LongRun& p = GetParam();
  Terminal t;
  // A document left waiting on a converter that was renewed under it is stopped soon.
  ScopedEnv seconds{"RASTELLE_PAGE_SECONDS", "30"};
  // Two jobs whatever else the machine runs: their limits fit in the memory of any test machine.
  ScopedEnv memory{"RASTELLE_MEMORY_MB", "1024"};
  const std::string first = t.pdf("in/" + DocumentName(1) + ".pdf", 1);
  for (int n = 2; n <= kDocuments; ++n) fs::copy_file(first, t.dir.file("in/" + DocumentName(n) + ".pdf"));

  const Outcome o = t.run({"--convert", "--method", p.method, "--resolution", "10", "--jobs", std::to_string(p.jobs),
                           "--report", "run.jsonl", "--output", "out", "in"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Summary: " + std::to_string(kDocuments) + " converted, 0 failed"), std::string::npos) << o.err;
  EXPECT_EQ(ReportLines(ReadFile(t.dir.file("run.jsonl")), "converted"), kDocuments);
  EXPECT_EQ(t.outputs().size(), static_cast<std::size_t>(kDocuments));
  for (int n = 1; n <= kDocuments; ++n) {
    const std::string page = DocumentName(n) + p.pageTail;
    EXPECT_TRUE(fs::exists(t.dir.file("out/" + page))) << page;
  }
}

INSTANTIATE_TEST_SUITE_P(MethodsAndJobs, LongRunTest,
                         testing::Values(LongRun{"ghostscript", 1, "-001.bmp"}, LongRun{"ghostscript", 2, "-001.bmp"},
                                         LongRun{"bw", 1, "-001.bmp"}, LongRun{"bw", 2, "-001.bmp"},
                                         LongRun{"acrobat", 1, "_Page_1.bmp"}, LongRun{"acrobat", 2, "_Page_1.bmp"},
                                         LongRun{"gflax", 1, "1.bmp"}, LongRun{"gflax", 2, "1.bmp"}),
                         [](const testing::TestParamInfo<LongRun>& info) {
                           return std::string(info.param.method) + "_" + std::to_string(info.param.jobs) + "jobs";
                         });

}  // namespace
}  // namespace rastelle
