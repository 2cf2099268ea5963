// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "convert/ConvertRun.h"
#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/StartedForm.h"
#include "platform/components/PdfComponents.h"
#include "platform/components/RendererDocuments.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// Fixture shared by most tests here: a started form with its own temp folder holding out, temp and
// in folders, the output folder typed into Text1, and a three-page report.pdf already in the list.
// Members are initialised in declaration order, so dir must stay above out, temp and report, which
// are built from it.
struct MethodRun : test::StartedForm {
  TempDir dir;
  std::string out = dir.file("out");
  std::string temp = dir.file("temp");
  std::string report = dir.file("in/report.pdf");
  MethodRun() {
    fs::create_directories(out);
    fs::create_directories(temp);
    fs::create_directories(dir.file("in"));
    t.env.programDir = BUILD_DIR;
    t.env.temp = temp;
    f.Text1.setText(out);
    // EXPECT rather than ASSERT, so a PDF that could not be made shows up as a failure without
    // stopping the fixture's construction.
    EXPECT_TRUE(test::MakePdf(report, 3));
    f.ListView1.addItem(report);
  }
  // Directory iteration order is unspecified, so the names are sorted before tests compare them
  // with their expected lists.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
  }
  // The message box text a GflAx run shows for an error, at the given line of that method's
  // location.
  std::string gflaxReport(const std::string& text, int line) const {
    return ErrorReportText(text, location::kGflAx, line);
  }
};

TEST(GflAxMethodTest, RendersTheCountedPagesAtTheChosenResolution) {
  MethodRun r;
  r.f.Option4.setValue(true);
  r.f.Txt_Pages.setText("3");
  r.f.Combo_Resolution.setText("144");
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
  EXPECT_EQ(r.outputs(), (std::vector<std::string>{"report1.bmp", "report2.bmp", "report3.bmp"}));
  test::BmpInfo bmp = test::ReadBmp(r.out + "/report2.bmp");
  // 8.5 × 144 = 1224 columns and 11 × 144 = 1584 rows, so the resolution reached the page size.
  EXPECT_EQ(bmp.width, 1224) << "8.5 inches at 144 dpi";
  EXPECT_EQ(bmp.height, 1584);
  // The blue band across the top of the page (0.2, 0.4, 0.8), its colours in their places.
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) * 3 + 3) & ~std::size_t{3};
  // BMP rows are stored bottom-up, so row 300 from the top is file row 1584 − 1 − 300 = 1283, and
  // column 100 starts 300 bytes into it.
  const std::uint8_t* pixel = &bmp.pixels[static_cast<std::size_t>(bmp.height - 1 - 300) * stride + 100 * 3];
  // Pixel bytes are in blue, green, red order: 0.8, 0.4 and 0.2 of 255 give 204, 102 and 51, each
  // within 12.
  EXPECT_NEAR(pixel[0], 204, 12) << "blue";
  EXPECT_NEAR(pixel[1], 102, 12) << "green";
  EXPECT_NEAR(pixel[2], 51, 12) << "red";
}

// One row of the page-count table: the text typed as the page count, the number of pages the run
// should try, and whether an Overflow report is expected.
struct CountCase {
  const char* pages;
  int converted;
  bool overflow;
};

class GflAxPageCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(GflAxPageCountTest, ReadsTheLeadingNumberRoundedHalfToEven) {
  const CountCase& c = GetParam();
  MethodRun r;
  r.f.Option4.setValue(true);
  r.f.Txt_Pages.setText(c.pages);
  r.f.Combo_Resolution.setText("72");
  if (c.overflow) r.t.ui.expectBox(r.gflaxReport("Overflow", 106));
  // The first page past the end ends the document, with one report.
  if (c.converted > 3) r.t.ui.expectBox(r.gflaxReport("Page 4 of report.pdf does not exist (it has 3 pages)", 112));
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
  // The document has only 3 pages, so at most 3 bitmaps appear. For "3.5", the count rounds to 4,
  // giving three bitmaps plus the page-4 report; "2.5" rounds to 2.
  EXPECT_EQ(static_cast<int>(r.outputs().size()), std::min(c.converted, 3)) << c.pages;
}

// Text that is not a positive number, including empty text, converts no page. "99999" overflows
// instead of asking for that many pages.
INSTANTIATE_TEST_SUITE_P(Table, GflAxPageCountTest,
                         testing::Values(CountCase{"abc", 0, false}, CountCase{"", 0, false}, CountCase{"0", 0, false},
                                         CountCase{"-1", 0, false}, CountCase{"2.5", 2, false},
                                         CountCase{"3.5", 4, false}, CountCase{"500", 500, false},
                                         CountCase{"99999", 0, true}));

// Each resolution gets a fresh fixture, so the reports and outputs of one do not reach the next.
TEST(GflAxMethodTest, UnusableResolutionsAreRefusedPageByPage) {
  for (const char* resolution : {"abc", "0", "100000"}) {
    MethodRun r;
    r.f.Option4.setValue(true);
    r.f.Txt_Pages.setText("1");
    r.f.Combo_Resolution.setText(resolution);
    // "abc" and "0" are both reported as 0 dpi; 100000 dpi is kept and refused because 8.5 ×
    // 100000 by 11 × 100000 pixels is far over the 200-million limit.
    const std::string dpi = std::string(resolution) == "100000" ? "100000" : "0";
    r.t.ui.expectBox(r.gflaxReport("Page 1 cannot be rendered at " + dpi +
                                       " dpi: the resolution must be above 0 and keep the page within 200 million pixels",
                                   112));
    r.t.ui.expectBox("Done.");
    r.f.PushButton2.click();
    EXPECT_TRUE(r.outputs().empty());
  }
}

// Two pages are asked of a file that only starts like a PDF, yet a single report is expected for
// it.
TEST(GflAxMethodTest, ADamagedPdfIsReportedOnce) {
  MethodRun r;
  r.dir.write("in/damaged.pdf", "%PDF-1.4 and then nothing that makes sense");
  r.f.ListView1.clear();
  r.f.ListView1.addItem(r.dir.file("in/damaged.pdf"));
  r.f.Option4.setValue(true);
  r.f.Txt_Pages.setText("2");
  r.t.ui.expectBox(r.gflaxReport("damaged.pdf is not a readable PDF document", 112));
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
}

// The component is driven directly, outside a form, to check how the quality and format settings
// act on saving.
TEST(GflAxComponentTest, TheQualityReachesTheJpegAndOnlyFormatOneSaves) {
  TempDir dir;
  ASSERT_TRUE(test::MakePdf(dir.file("a.pdf"), 1));
  GflAxComponent gflax({RENDER_PATH, {}});
  gflax.setEpsDpi(100);
  gflax.setPage(1);
  gflax.LoadBitmap(dir.file("a.pdf"));
  gflax.setSaveformat(1);
  gflax.setSaveJPEGQuality(30);
  gflax.saveBitmap(dir.file("low.jpg"));
  gflax.setSaveJPEGQuality(95);
  gflax.saveBitmap(dir.file("high.jpg"));
  // The quality-30 JPEG must be more than 10% smaller than the quality-95 one, e.g. 10000 bytes
  // against at least 11001.
  EXPECT_LT(fs::file_size(dir.file("low.jpg")) * 11 / 10, fs::file_size(dir.file("high.jpg")));
  gflax.setSaveformat(2);
  // With the save format set to 2, saving fails with error number 5 and no file is left.
  EXPECT_EQ(test::FailureNumber([&] { gflax.saveBitmap(dir.file("other.img")); }), 5);
  EXPECT_FALSE(fs::exists(dir.file("other.img")));
}

TEST(AcrobatMethodTest, ExportsEveryPageNamedAfterTheTarget) {
  MethodRun r;
  r.f.Option1.setValue(true);
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
  EXPECT_EQ(r.outputs(), (std::vector<std::string>{"report_Page_1.bmp", "report_Page_2.bmp", "report_Page_3.bmp"}));
  EXPECT_EQ(test::ReadBmp(r.out + "/report_Page_1.bmp").width, 1275) << "8.5 inches at 150 dpi";
}

// One file is plain text and one is encrypted, and neither can be opened. Each gets the run's own
// message, and Exit is still called once per document.
TEST(AcrobatMethodTest, DocumentsItCannotOpenGiveTheRunsMessageAndAcrobatStillExits) {
  MethodRun r;
  r.dir.write("in/text.pdf", "not a PDF");
  ASSERT_TRUE(test::MakeEncryptedPdf(r.dir.file("in/locked.pdf"), 1));
  r.f.ListView1.clear();
  r.f.ListView1.addItem(r.dir.file("in/text.pdf"));
  r.f.ListView1.addItem(r.dir.file("in/locked.pdf"));
  int exits = 0;
  struct CountingApp : AcroAppObject {
    int& exits;
    explicit CountingApp(int& e) : exits(e) {}
    void Exit() override { ++exits; }
  };
  // The registered factory is replaced so every Acrobat application object the run creates counts
  // its Exit calls in the shared counter.
  r.t.components.add(AcroAppObject::kProgId, [&] { return std::make_shared<CountingApp>(exits); });
  r.f.Option1.setValue(true);
  r.t.ui.expectBox("Could not create JPG on " + r.dir.file("in/text.pdf"));
  r.t.ui.expectBox("Could not create JPG on " + r.dir.file("in/locked.pdf"));
  r.f.PushButton2.click();
  EXPECT_EQ(exits, 2);
}

TEST(NotInstalledTest, AcrobatGivesSevenReportsAFileAndTheRunStillEndsWithDone) {
  MethodRun r;
  r.t.components.remove(AcroAppObject::kProgId);
  r.t.components.remove(AcroPDDocObject::kProgId);
  r.f.Option1.setValue(true);
  const char* notSet = "Object variable or With block variable not set";
  const std::pair<const char*, int> reports[] = {{"ActiveX component can't create object", 102},
                                                 {"ActiveX component can't create object", 104},
                                                 {notSet, 106}, {notSet, 108}, {notSet, 110}, {notSet, 112},
                                                 {notSet, 116}};
  // Each report must appear in this order, ahead of the final Done box.
  for (const auto& [text, line] : reports) r.t.ui.expectBox(ErrorReportText(text, location::kAcrobat, line));
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
}

TEST(NotInstalledTest, GflAxGivesOneReportForEachFailingStep) {
  MethodRun r;
  r.t.components.remove(GflAxObject::kProgId);
  r.f.Option4.setValue(true);
  r.f.Txt_Pages.setText("3");  // the first page's steps say it; the other pages would only repeat it
  r.t.ui.expectBox(r.gflaxReport("ActiveX component can't create object", 100));
  for (int line : {108, 110, 112, 114, 116, 118})
    r.t.ui.expectBox(r.gflaxReport("Object variable or With block variable not set", line));
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
}

// The page renderer behind a stand-in that notes the process number of every renderer
// started, for the components and the page counts of a run.
struct NotedRenderers {
  // Members are initialised in declaration order, so program and pids must stay declared before
  // documents, which is built from program.
  NotedRenderers(test::StartedForm& run, const TempDir& dir)
      : program(dir.file("noted-render")), pids(dir.file("renderers.txt")), documents({program, Pump(run)}) {
    // The script appends its own process number and then execs the real renderer. Because exec
    // keeps the process number, the number noted is the renderer's.
    std::ofstream(program) << "#!/bin/sh\necho $$ >> '" << pids << "'\nexec '" << RENDER_PATH << "'\n";
    // The script must be executable to be started as a renderer.
    fs::permissions(program, fs::perms::owner_all);
    AddBuiltInComponents(run.t.components, run.t.files, {program, Pump(run)});
    run.t.ctx.sys.documents = &documents;
  }
  // Lets the renderer-backed parts pump the form's UI events while they wait.
  static std::function<void()> Pump(test::StartedForm& run) {
    return [&run] { run.t.ui.doEvents(); };
  }
  // Returns the process numbers in the order the renderers were started, one per line of the notes
  // file.
  std::vector<pid_t> started() const {
    std::vector<pid_t> found;
    std::ifstream in(pids);
    for (pid_t pid; in >> pid;) found.push_back(pid);
    return found;
  }
  std::string program, pids;
  RendererDocuments documents;
};

// Signal 0 only checks the process. Any failure other than ESRCH, such as EPERM, still means the
// process exists.
bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

long AliveAmong(const std::vector<pid_t>& pids) { return std::count_if(pids.begin(), pids.end(), Alive); }

struct PoolMethod {
  const char* name;
  void (*choose)(Form1&);
};

void PrintTo(const PoolMethod& m, std::ostream* os) { *os << m.name; }

class RendererPoolTest : public testing::TestWithParam<PoolMethod> {};

// Six documents, each counted first (a page range asks for its count) and then rendered: two
// renderers, the one drawing and a spare started ahead, serve them all, and none outlives
// the components.
TEST_P(RendererPoolTest, SixDocumentsAreServedByTwoRenderersThatEndWithTheComponents) {
  // Declared outside the block so the renderers can still be checked after the fixture and its
  // components are destroyed.
  std::vector<pid_t> started;
  {
    MethodRun r;
    NotedRenderers renderers(r, r.dir);
    // Five documents of 2, 1, 2, 1 and 2 pages (1 + i % 2), plus report.pdf from the fixture, make
    // six.
    for (int i = 1; i <= 5; ++i) {
      const std::string path = r.dir.file("in/doc" + std::to_string(i) + ".pdf");
      ASSERT_TRUE(test::MakePdf(path, 1 + i % 2));
      r.f.ListView1.addItem(path);
    }
    GetParam().choose(r.f);
    r.f.Combo_Resolution.setText("72");
    // Only page 1 is asked of each document, so six documents give six bitmaps.
    r.f.conversion.output.pageRange = "1";
    r.t.ui.expectBox("Done.");
    r.f.PushButton2.click();
    EXPECT_EQ(r.outputs().size(), 6u);
    started = renderers.started();
    EXPECT_LE(started.size(), 2u) << "renderers started for six documents";
    // While the components live, every renderer started must still be running.
    EXPECT_EQ(AliveAmong(started), static_cast<long>(started.size())) << "kept for the next run";
  }
  EXPECT_EQ(AliveAmong(started), 0) << "renderers left behind by the components";
}

INSTANTIATE_TEST_SUITE_P(Methods, RendererPoolTest,
                         testing::Values(PoolMethod{"GflAx",
                                                    [](Form1& f) {
                                                      f.Option4.setValue(true);
                                                      f.Txt_Pages.setText("1");
                                                    }},
                                         PoolMethod{"Acrobat", [](Form1& f) { f.Option1.setValue(true); }}),
                         [](const testing::TestParamInfo<PoolMethod>& info) { return std::string(info.param.name); });

// A renderer stopped at the time limit and one refused a page over the memory limit are
// never lent again: the documents after them convert, and only the two are replaced.
TEST(RendererPoolLimitsTest, ARendererThatBrokeALimitIsReplacedAndTheNextDocumentConverts) {
  // The limits are 200 MB of memory and 1 second per page, read from the environment for this
  // test's scope.
  ScopedEnv memory("RASTELLE_MEMORY_MB", "200");
  ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "1");
  MethodRun r;
  NotedRenderers renderers(r, r.dir);
  const std::string endless = r.dir.file("in/endless.pdf"), huge = r.dir.file("in/huge.pdf");
  test::MakeNestedFormsPdf(endless);
  test::MakeLargePagePdf(huge, 84, 84);
  ASSERT_TRUE(test::MakePdf(r.dir.file("in/after-time.pdf"), 1));
  ASSERT_TRUE(test::MakePdf(r.dir.file("in/after-memory.pdf"), 1));
  // report.pdf is already first in the list. Each failing document is followed by a good one, so
  // the good one must get a working renderer.
  for (const std::string& path : {endless, r.dir.file("in/after-time.pdf"), huge, r.dir.file("in/after-memory.pdf")})
    r.f.ListView1.addItem(path);
  r.f.Option4.setValue(true);
  r.f.Txt_Pages.setText("1");
  r.f.Combo_Resolution.setText("72");
  r.t.ui.expectBox(r.gflaxReport("endless.pdf, page 1: the page took longer than 1 second", 112));
  r.t.ui.expectBox(r.gflaxReport("huge.pdf, page 1: the page needs more than 200 MB of memory", 112));
  r.t.ui.expectBox("Done.");
  r.f.PushButton2.click();
  EXPECT_EQ(r.outputs(), (std::vector<std::string>{"after-memory1.bmp", "after-time1.bmp", "report1.bmp"}));
  const std::vector<pid_t> started = renderers.started();
  EXPECT_LE(started.size(), 4u) << "two kept, and one for each that broke a limit";
  // Exactly two of the renderers noted must have stopped: the ones that broke the time and memory
  // limits.
  EXPECT_EQ(static_cast<long>(started.size()) - AliveAmong(started), 2) << "stopped: the two that broke a limit";
}

// The middle pixel's grey level of a portable pixmap.
int MiddleGreyOfPixmap(const std::string& path) {
  std::istringstream in(test::ReadFile(path));
  std::string magic;
  int width = 0, height = 0, top = 0;
  in >> magic >> width >> height >> top;
  in.get();
  const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = (static_cast<std::size_t>(height / 2) * width + width / 2) * 3;
  EXPECT_EQ(magic, "P6") << path;
  if (magic != "P6" || at + 3 > pixels.size()) return -1;
  return (static_cast<unsigned char>(pixels[at]) + static_cast<unsigned char>(pixels[at + 1]) +
          static_cast<unsigned char>(pixels[at + 2])) / 3;
}

// Page 1 of a three-page document is loaded (its page 2 renders ahead meanwhile), then a
// five-page document takes its name: page 2 is the new document's, whether the same
// component or the next document's (with room for one renderer only, so that it gets the
// very renderer of the last) asks for it.
TEST(ReplacedDocumentTest, ADocumentReplacedUnderTheSameNameGivesItsOwnPages) {
  enum class Replaced { Renamed, RewrittenInPlace };
  struct Case {
    const char* name;
    Replaced how;
    bool sameComponent;
  };
  const Case cases[] = {{"renamed over", Replaced::Renamed, true},
                        {"rewritten in place", Replaced::RewrittenInPlace, true},
                        {"renamed over, for the next component", Replaced::Renamed, false}};
  // Three quarters of physical memory in MB, used as the memory limit in the next-component case.
  const std::string oneFits = std::to_string(static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                             static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024 / 1024 * 3 / 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("doc.pdf");
    ASSERT_TRUE(test::MakeGreyPagesPdf(path, 3));
    ASSERT_TRUE(test::MakeGreyPagesPdf(dir.file("next.pdf"), 5));
    // Only the next-component case sets a memory limit, so that its new component can only be
    // served by the renderer the previous one used.
    ScopedEnv memory("RASTELLE_MEMORY_MB", c.sameComponent ? nullptr : oneFits.c_str());
    auto gflax = std::make_shared<GflAxComponent>(RendererSetup{RENDER_PATH, {}});
    gflax->setEpsDpi(36);
    // Page 2 is named as the last page wanted, so it renders ahead while page 1 is saved.
    gflax->expectLastPage(2);
    gflax->setPage(1);
    gflax->LoadBitmap(path);
    gflax->saveBitmap(dir.file("first-1.ppm"));
    // Renaming replaces the directory entry with a different file, while copying over rewrites the
    // contents of the same file. Both must be noticed.
    if (c.how == Replaced::Renamed) {
      fs::rename(dir.file("next.pdf"), path);
    } else {
      fs::copy_file(dir.file("next.pdf"), path, fs::copy_options::overwrite_existing);
    }
    if (!c.sameComponent) {
      gflax = std::make_shared<GflAxComponent>(RendererSetup{RENDER_PATH, {}});
      gflax->setEpsDpi(36);
      gflax->expectLastPage(2);
    }
    gflax->setPage(2);
    gflax->LoadBitmap(path);
    gflax->saveBitmap(dir.file("next-2.ppm"));
    // The count must come from the five-page document now under the name.
    EXPECT_EQ(gflax->documentPages(), 5);
    EXPECT_NEAR(MiddleGreyOfPixmap(dir.file("first-1.ppm")), test::GreyOfPage(1, 3), 3);
    EXPECT_NEAR(MiddleGreyOfPixmap(dir.file("next-2.ppm")), test::GreyOfPage(2, 5), 3)
        << "page 2 of the five-page document, not the page rendered ahead for the three-page one";
  }
}

}  // namespace
}  // namespace rastelle
