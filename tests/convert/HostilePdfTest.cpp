// SPDX-License-Identifier: GPL-3.0-or-later
// Crafted PDFs of a few kilobytes that ask a renderer for endless time or memory, between
// two good ones: each ends in its report within the limits, and the good ones convert.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "convert/ConvertRun.h"
#include "fakes/Bitmaps.h"
#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::BatchMethod;
using test::Conversion;
using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

struct Bomb {
  const char* file;
  void (*make)(const std::string&);
  const char* ghostscriptReason;  // what the batch methods report
  bool slow;                      // it is stopped at the time limit, not refused at once
};

const Bomb kBombs[] = {
    {"forms.pdf", [](const std::string& path) { test::MakeNestedFormsPdf(path); },
     "it took longer than 1 second (1 second a page) and was stopped", true},
    {"saves.pdf", [](const std::string& path) { test::MakeNestedSavesPdf(path, 300000); },
     "it took longer than 1 second (1 second a page) and was stopped", true},
    {"large.pdf", [](const std::string& path) { test::MakeLargePagePdf(path, 200, 200); },
     "page 1 would be 60000 x 60000 pixels at 300 dpi, more than the 400 million a page can have", false},
};

class BatchMethodBombTest : public testing::TestWithParam<BatchMethod> {};

TEST_P(BatchMethodBombTest, EachBombEndsInItsReportAndTheGoodFilesConvert) {
  ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "1");
  ScopedEnv memory("RASTELLE_MEMORY_MB", "1024");
  for (const Bomb& bomb : kBombs) {
    Conversion c;
    (GetParam().option == 2 ? c.f.Option2 : c.f.Option3).setValue(true);
    c.pdf("before.pdf", 1);
    const std::string path = c.dir.file("in/" + std::string(bomb.file));
    bomb.make(path);
    c.f.ListView1.addItem(path);
    c.pdf("after.pdf", 1);
    c.t.ui.expectBox(ErrorReportText(std::string(bomb.file) + ": " + bomb.ghostscriptReason, GetParam().location,
                                     GetParam().shellLine));
    c.t.ui.expectBox("Could not create JPG on " + path);
    c.t.ui.expectBox("Done.");
    const auto started = std::chrono::steady_clock::now();
    c.f.PushButton2.click();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << bomb.file;
    EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"after-001.bmp", "before-001.bmp"})) << bomb.file;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, BatchMethodBombTest,
                         testing::Values(BatchMethod{"Ghostscript", 2, location::kGhostscript, 128},
                                         BatchMethod{"BlackWhite", 3, location::kBlackWhite, 120}),
                         [](const testing::TestParamInfo<BatchMethod>& info) { return std::string(info.param.name); });

// The poppler-based methods: the page renderer is stopped at its limit and the page fails
// where the component call that asked for it would have failed; the window keeps handling
// events meanwhile.
struct RendererMethod {
  const char* name;
  void (*choose)(Form1&);
  const char* location;
  int line;
  const char* dpi;
};

void PrintTo(const RendererMethod& m, std::ostream* os) { *os << m.name; }

class RendererBombTest : public testing::TestWithParam<RendererMethod> {};

TEST_P(RendererBombTest, EachBombEndsInItsReportAndTheGoodFilesConvert) {
  ScopedEnv memory("RASTELLE_MEMORY_MB", "512");
  const std::string dpi = GetParam().dpi;
  struct Case {
    Bomb bomb;
    const char* pageSeconds;
    std::string report;
  };
  const Case cases[] = {
      {kBombs[0], "1", "forms.pdf, page 1: the page took longer than 1 second"},
      // Out of memory within a fraction of a second on a fast machine: not slow enough to count pumps by.
      {{"saves.pdf", [](const std::string& path) { test::MakeNestedSavesPdf(path, 3'000'000); }, "", false}, "60",
       "saves.pdf, page 1: the page needs more than 512 MB of memory"},
      {kBombs[2], "1", "Page 1 cannot be rendered at " + dpi +
                           " dpi: the resolution must be above 0 and keep the page within 200 million pixels"},
  };
  for (const auto& [bomb, pageSeconds, report] : cases) {
    ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", pageSeconds);
    Conversion c;
    GetParam().choose(c.f);
    c.pdf("before.pdf", 1);
    const std::string path = c.dir.file("in/" + std::string(bomb.file));
    bomb.make(path);
    c.f.ListView1.addItem(path);
    c.pdf("after.pdf", 1);
    c.t.ui.expectBox(ErrorReportText(report, GetParam().location, GetParam().line));
    c.t.ui.expectBox("Done.");
    int pumps = 0;
    c.t.ui.onDoEvents = [&] { ++pumps; };
    const auto started = std::chrono::steady_clock::now();
    c.f.PushButton2.click();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << bomb.file;
    if (bomb.slow) {
      EXPECT_GT(pumps, 20) << bomb.file << ": the window handled its events while the page rendered";
    }
    std::vector<std::string> bmps = c.names(c.out);
    EXPECT_EQ(bmps.size(), 2u) << bomb.file;
    for (const std::string& name : bmps) EXPECT_TRUE(name.starts_with("before") || name.starts_with("after")) << name;
  }
}

const auto kRendererMethods =
    testing::Values(RendererMethod{"Acrobat", [](Form1& f) { f.Option1.setValue(true); }, location::kAcrobat, 110, "150"},
                    RendererMethod{"GflAx",
                                   [](Form1& f) {
                                     f.Option4.setValue(true);
                                     f.Txt_Pages.setText("1");
                                   },
                                   location::kGflAx, 112, "144"});

INSTANTIATE_TEST_SUITE_P(Methods, RendererBombTest, kRendererMethods,
                         [](const testing::TestParamInfo<RendererMethod>& info) { return std::string(info.param.name); });

class RendererMethodTest : public testing::TestWithParam<RendererMethod> {};

// Pages that cannot have their memory, between two good files at 150 dpi: far over the
// limit, just over it, and fitting until their transparency groups take their own pictures
// of the page. Each fails alone with the memory report; the good pages keep their size.
TEST_P(RendererMethodTest, APageOverTheMemoryLimitFailsAndTheRunGoesOn) {
  struct Case {
    const char* file;
    void (*make)(const std::string&);
    const char* memoryMB;
  };
  const Case cases[] = {
      {"huge.pdf", [](const std::string& path) { test::MakeLargePagePdf(path, 84, 84); }, "300"},
      {"near.pdf", [](const std::string& path) { test::MakeLargePagePdf(path, 34, 44); }, "200"},
      {"groups.pdf", [](const std::string& path) { test::MakeTransparentGroupsPdf(path, 34, 44); }, "450"},
  };
  for (const Case& bomb : cases) {
    ScopedEnv memory("RASTELLE_MEMORY_MB", bomb.memoryMB);
    Conversion c;
    GetParam().choose(c.f);
    c.f.Combo_Resolution.setText("150");
    c.pdf("before.pdf", 1);
    const std::string path = c.dir.file("in/" + std::string(bomb.file));
    bomb.make(path);
    c.f.ListView1.addItem(path);
    c.pdf("after.pdf", 1);
    c.t.ui.expectBox(ErrorReportText(std::string(bomb.file) + ", page 1: the page needs more than " + bomb.memoryMB +
                                         " MB of memory",
                                     GetParam().location, GetParam().line));
    c.t.ui.expectBox("Done.");
    c.f.PushButton2.click();
    const std::vector<std::string> bmps = c.names(c.out);
    EXPECT_EQ(bmps.size(), 2u) << bomb.file;
    for (const std::string& name : bmps) {
      EXPECT_TRUE(name.starts_with("before") || name.starts_with("after")) << name;
      EXPECT_EQ(test::ReadBmp(c.out + "/" + name).width, 1275) << name << ": 8.5 inches at 150 dpi";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, RendererMethodTest, kRendererMethods,
                         [](const testing::TestParamInfo<RendererMethod>& info) { return std::string(info.param.name); });

// A disk that fills up at the third page (a file-size limit stands in for it): Ghostscript
// fails partway; the two pages it wrote whole stay, and the third is named.
TEST(GhostscriptEntryTest, ADocumentThatFailsPartwayKeepsThePagesWrittenWholeAndNamesTheOthers) {
  TempDir dir;
  fs::copy(BUILD_DIR "/ps", dir.file("ps"), fs::copy_options::recursive);
  dir.write("pages.ps",
            "%!PS\n<< /PageSize [612 792] >> setpagedevice\nshowpage showpage\n"
            "1 1 4000 { pop rand 1000 mod 1000 div rand 1000 mod 1000 div rand 1000 mod 1000 div setrgbcolor\n"
            "rand 612 mod rand 792 mod 9 9 rectfill } for showpage\n");
  ASSERT_EQ(test::RunProgram({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                              "-sOutputFile=" + dir.file("ps/current.pdf"), dir.file("pages.ps")}),
            0);
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit small {400'000, 400'000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the writer
    if (::chdir(dir.file("ps").c_str()) != 0) ::_exit(126);
    ::execl("./gswin32c", "gswin32c", "-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-dJPEGQ=85",
            "-sOutputFile=current-%03d.jpg", "-r300", "current.pdf", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::vector<std::string> pages;
  for (const auto& e : fs::directory_iterator(dir.file("ps"))) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("current-")) pages.push_back(name);
    EXPECT_FALSE(name.starts_with(".gswin32c-")) << name << " stayed";
  }
  std::sort(pages.begin(), pages.end());
  ASSERT_EQ(pages, (std::vector<std::string>{"current-001.jpg", "current-002.jpg"}));
  for (const std::string& page : pages) {
    const std::string jpeg = test::ReadFile(dir.file("ps/" + page));
    EXPECT_TRUE(jpeg.ends_with("\xFF\xD9")) << page << " is whole";
  }
  EXPECT_EQ(test::ReadFile(dir.file("ps/converter-failure.txt")),
            "page 3 of 3 was not converted: Ghostscript could not draw it\n");
}

}  // namespace
}  // namespace rastelle
