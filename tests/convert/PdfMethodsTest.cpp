// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/ConvertRun.h"
#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/StartedForm.h"
#include "platform/components/PdfComponents.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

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
    EXPECT_TRUE(test::MakePdf(report, 3));
    f.ListView1.addItem(report);
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
  }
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
  EXPECT_EQ(bmp.width, 1224) << "8.5 inches at 144 dpi";
  EXPECT_EQ(bmp.height, 1584);
  // The blue band across the top of the page (0.2, 0.4, 0.8), its colours in their places.
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) * 3 + 3) & ~std::size_t{3};
  const std::uint8_t* pixel = &bmp.pixels[static_cast<std::size_t>(bmp.height - 1 - 300) * stride + 100 * 3];
  EXPECT_NEAR(pixel[0], 204, 12) << "blue";
  EXPECT_NEAR(pixel[1], 102, 12) << "green";
  EXPECT_NEAR(pixel[2], 51, 12) << "red";
}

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
  EXPECT_EQ(static_cast<int>(r.outputs().size()), std::min(c.converted, 3)) << c.pages;
}

INSTANTIATE_TEST_SUITE_P(Table, GflAxPageCountTest,
                         testing::Values(CountCase{"abc", 0, false}, CountCase{"", 0, false}, CountCase{"0", 0, false},
                                         CountCase{"-1", 0, false}, CountCase{"2.5", 2, false},
                                         CountCase{"3.5", 4, false}, CountCase{"500", 500, false},
                                         CountCase{"99999", 0, true}));

TEST(GflAxMethodTest, UnusableResolutionsAreRefusedPageByPage) {
  for (const char* resolution : {"abc", "0", "100000"}) {
    MethodRun r;
    r.f.Option4.setValue(true);
    r.f.Txt_Pages.setText("1");
    r.f.Combo_Resolution.setText(resolution);
    const std::string dpi = std::string(resolution) == "100000" ? "100000" : "0";
    r.t.ui.expectBox(r.gflaxReport("Page 1 cannot be rendered at " + dpi +
                                       " dpi: the resolution must be above 0 and keep the page within 200 million pixels",
                                   112));
    r.t.ui.expectBox("Done.");
    r.f.PushButton2.click();
    EXPECT_TRUE(r.outputs().empty());
  }
}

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
  EXPECT_LT(fs::file_size(dir.file("low.jpg")) * 11 / 10, fs::file_size(dir.file("high.jpg")));
  gflax.setSaveformat(2);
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

}  // namespace
}  // namespace rastelle
