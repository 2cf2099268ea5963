// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/ConvertRun.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/Bitmaps.h"
#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::Conversion;
using test::TempDir;
namespace fs = std::filesystem;

// This is the message box text that ends every run expected to succeed.
const std::string kDone = "Done.";

// The list is checked before the output folder. The folder named here does not exist, yet only "No
// files added." is shown, and the old file in temp survives.
TEST(ConvertRunChecksTest, AnEmptyListComesFirstAndTouchesNothing) {
  Conversion c;
  c.dir.write("temp/old.jpg", "x");
  // Text1 holds the output folder path.
  c.f.Text1.setText(c.dir.file("no-such-folder"));
  c.t.ui.expectBox("No files added.");
  c.f.PushButton2.click();
  EXPECT_TRUE(fs::exists(c.dir.file("temp/old.jpg")));
  EXPECT_EQ(c.f.form.mousePointer(), pointer::kDefault);
  EXPECT_EQ(c.t.ui.boxes[0].title, "Rastelle");
}

TEST(ConvertRunChecksTest, AMissingOutputFolderStopsTheRunUnlessResultsGoBesideThePdfs) {
  Conversion c;
  c.f.ListView1.addItem(c.dir.file("in/a.pdf"));
  c.dir.write("not-a-folder", "x");
  // A path that does not exist and a path that is a regular file are both refused as a missing
  // folder.
  for (const std::string& folder : {c.dir.file("no-such-folder"), c.dir.file("not-a-folder")}) {
    c.f.Text1.setText(folder);
    c.t.ui.expectBox("Folder does not exist. Please select another folder.");
    c.f.PushButton2.click();
  }
  c.f.Option1.setValue(true);  // it cannot open the missing file: the run's own message follows
  c.f.Option6.setValue(true);
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("in/a.pdf"));
  c.f.PushButton2.click();
}

// "year.2021.final.pdf" yields "year-001.bmp", so the stem stops at the first dot. Pages are
// numbered with three digits.
TEST(GhostscriptRunTest, EveryPageBecomesABmpNamedAfterThePdfsStem) {
  Conversion c;
  c.pdf("year.2021.final.pdf", 3);
  c.t.ui.expectBox(kDone);
  std::vector<int> progress;  // every value the bar takes
  // The observer hears every property change, so the Value filter records only the bar's
  // positions.
  c.f.ProgressBar1.observe([&](Prop p) {
    if (p == Prop::Value) progress.push_back(static_cast<int>(c.f.ProgressBar1.value()));
  });
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"year-001.bmp", "year-002.bmp", "year-003.bmp"}));
  for (const auto& name : c.names(c.out)) {
    test::BmpInfo bmp = test::ReadBmp(c.out + "/" + name);
    EXPECT_TRUE(bmp.valid) << name;
    // 8.5 in × 300 dpi = 2550 pixels, and 11 in × 300 dpi = 3300 pixels.
    EXPECT_EQ(bmp.width, 2550) << "Letter at 300 dpi";
    EXPECT_EQ(bmp.height, 3300);
    EXPECT_EQ(bmp.bits, 24);
  }
  EXPECT_EQ(c.names(c.temp), (std::vector<std::string>{"ps"})) << "the JPEGs are gone";
  EXPECT_EQ(c.workFiles(c.temp + "/ps"), (std::vector<std::string>{"gskeeper", "gswin32c", "pdf2tiff.bat"}));
  // In a batch file "%%" stands for one '%', so Ghostscript receives current-%03d.jpg. Lines end
  // in CRLF, and the default quality is 85.
  EXPECT_EQ(test::ReadFile(c.temp + "/ps/pdf2tiff.bat"),
            "gswin32c -dBATCH -dNOPAUSE -sDEVICE=jpeg -dJPEGQ=85 -sOutputFile=current-%%03d.jpg -r300 current.pdf "
            "\r\ndel current.PDF\r\n");
  // One file of three pages: the bar moves with its pages, then rests.
  EXPECT_EQ(progress, (std::vector<int>{33, 66, 100, 0}));
  EXPECT_EQ(c.f.ProgressBar1.value(), 0);
  EXPECT_EQ(c.f.ProgressBar1.text(), "Progress Bar");
  EXPECT_EQ(c.f.form.mousePointer(), pointer::kDefault);
  EXPECT_EQ(c.f.Image1.loadedCount(), 1) << "only element 0 stays";
  EXPECT_FALSE(c.f.Image1[0].picture) << "no page stays decoded";
}

// A run long enough to be left alone tells the desktop it ended, with the pages and where
// they went, but only when the user works elsewhere; a short run and a run watched tell
// nothing.
TEST(GhostscriptRunTest, ALongRunEndingUnseenSendsOneDesktopNotification) {
  // Each case sets whether the window is active, the minimum run length before a notification,
  // whether results go beside the PDFs, and the notifications expected.
  struct Case {
    const char* what;
    bool active;
    std::chrono::seconds notifyAfter;
    bool beside;
    std::vector<std::string> notifications;
  };
  Conversion c;
  c.pdf("a.pdf", 2);
  c.pdf("b.pdf", 1);
  const std::string in = c.dir.file("in");
  // A notifyAfter of 0 makes any run long enough to notify. The 10-second case stays silent
  // because the run is shorter. A watched window also gets nothing.
  const Case cases[] = {
      {"unseen", false, std::chrono::seconds(0), false, {"Rastelle Studio: Conversion finished: 3 pages written into " + c.out}},
      {"beside the documents", false, std::chrono::seconds(0), true, {"Rastelle Studio: Conversion finished: 3 pages written into " + in}},
      {"watched", true, std::chrono::seconds(0), false, {}},
      {"short", false, std::chrono::seconds(10), false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Pages from the previous case are deleted from both folders, so each case starts with none.
    for (const std::string& folder : {c.out, in})
      for (const auto& page : fs::directory_iterator(folder))
        if (page.path().extension() == ".bmp") fs::remove(page.path());
    (k.beside ? c.f.besideSource : c.f.intoOutputFolder).setValue(true);
    c.t.ui.active = k.active;
    c.t.ui.notifications.clear();
    c.f.conversion.notifyAfter = k.notifyAfter;
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    EXPECT_EQ(c.t.ui.notifications, k.notifications);
  }
}

// Check5 asks for the first page only, Option6 puts results beside the PDF, and Slider2 sets the
// JPEG quality that is written into the batch file.
TEST(GhostscriptRunTest, FirstPageOnlyNextToTheSourceAndTheQualityInTheBatch) {
  Conversion c;
  const std::string source = c.pdf("report.pdf", 3);
  const std::string before = test::ReadFile(source);
  c.f.Check5.setValue(1);
  c.f.Option6.setValue(true);
  c.f.Slider2.setValue(40);
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.dir.file("in")), (std::vector<std::string>{"report-001.bmp", "report.pdf"}));
  EXPECT_TRUE(c.names(c.out).empty());
  EXPECT_NE(test::ReadFile(c.temp + "/ps/pdf2tiff.bat").find(" -dJPEGQ=40 "), std::string::npos);
  EXPECT_EQ(test::ReadFile(source), before) << "the source is untouched";
}

// While a file's pages are written, Ghostscript may already render the next file of the
// list; whatever it rendered ahead, each file gets its own pages.
TEST(GhostscriptRunTest, EachFileTellsTheConverterTheNextOneAndEveryFileGetsItsOwnPages) {
  Conversion c;
  const std::string a = c.pdf("a.pdf", 1), b = c.pdf("b.pdf", 2), d = c.pdf("d.pdf", 1);
  c.t.ui.expectBox(kDone);
  std::vector<int> progress;
  c.f.ProgressBar1.observe([&](Prop p) {
    if (p == Prop::Value) progress.push_back(static_cast<int>(c.f.ProgressBar1.value()));
  });
  c.f.PushButton2.click();
  // A third of the bar a file, and half of b's third a page of it (the bar tells changes only).
  EXPECT_EQ(progress, (std::vector<int>{33, 50, 66, 100, 0}));
  const std::string ps = c.temp + "/ps";
  // After each file, the converter is told the folder and the next file in the list. After the
  // last file, the next file is the empty string.
  EXPECT_EQ(c.t.hints.told, (std::vector<std::pair<std::string, std::string>>{{ps, b}, {ps, d}, {ps, ""}}));
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"a-001.bmp", "b-001.bmp", "b-002.bmp", "d-001.bmp"}));
  // The two one-page files give identical bitmaps. So if b's second page differs from d's page, d
  // got its own page and not one rendered ahead for b.
  EXPECT_NE(test::ReadFile(c.out + "/b-002.bmp"), test::ReadFile(c.out + "/d-001.bmp")) << "page 2 is not page 1";
  EXPECT_EQ(test::ReadFile(c.out + "/a-001.bmp"), test::ReadFile(c.out + "/d-001.bmp")) << "the same page, twice";

  c.t.hints.told.clear();
  c.f.Option4.setValue(true);  // GflAx works through its component, not a batch converter: nothing to tell
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_TRUE(c.t.hints.told.empty());
}

// A text file, an empty file and a missing file each get their message. The run then goes on and
// converts the good file, whose name holds non-ASCII letters.
TEST(GhostscriptRunTest, BadInputGetsItsMessagesAndTheRunGoesOn) {
  Conversion c;
  c.dir.write("in/text.pdf", "this is not a PDF");
  c.dir.write("in/empty.pdf", "");
  const std::string gone = c.dir.file("in/gone.pdf");
  c.f.ListView1.addItem(c.dir.file("in/text.pdf"));
  c.f.ListView1.addItem(c.dir.file("in/empty.pdf"));
  c.f.ListView1.addItem(gone);
  c.pdf("good ünï.pdf", 1);
  const std::string gs = location::kGhostscript;
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("in/text.pdf"));
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("in/empty.pdf"));
  c.t.ui.expectBox(ErrorReportText("File not found", gs, 112));  // and no wait for a copy that cannot come
  c.t.ui.expectBox("Could not create JPG on " + gone);
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"good ünï-001.bmp"}));
  // A failed conversion leaves the input file as it was.
  EXPECT_EQ(test::ReadFile(c.dir.file("in/text.pdf")), "this is not a PDF");
}

// A folder placed where page 1 should be written makes that write fail with error 170. Page 2 is
// still written.
TEST(GhostscriptRunTest, AnUnwritableBitmapIsReportedAndTheOtherPagesAreWritten) {
  Conversion c;
  c.pdf("report.pdf", 2);
  fs::create_directory(c.out + "/report-001.bmp");  // a folder where the bitmap should go
  c.t.ui.expectBox(ErrorReportText("Path/File access error", location::kConvertClick, 170));
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_TRUE(test::ReadBmp(c.out + "/report-002.bmp").valid);
  // The name report-001.bmp is still the folder created by the test. No file was written in its
  // place.
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"report-001.bmp", "report-002.bmp"})) << "no partial file";
  EXPECT_EQ(c.names(c.temp), (std::vector<std::string>{"ps"})) << "the JPEG went all the same";
}

// Files dropped into temp during the run are converted too. A JPEG whose name starts with '~' is
// left untouched.
TEST(GhostscriptRunTest, JpegsArrivingDuringTheRunAreConvertedExceptTildeOnes) {
  Conversion c;
  c.pdf("report.pdf", 1);
  bool placed = false;
  // This hook runs at each event pump. It acts once, at the first pump after the bar's text reads
  // "Processing: ".
  c.t.ui.onDoEvents = [&] {
    if (placed || !c.f.ProgressBar1.text().starts_with("Processing: ")) return;  // after the run's own clean-up
    placed = true;
    c.dir.write("temp/~keep.jpg", "kept as it is");
    c.dir.write("temp/stray.jpg", "not really a JPEG");
    c.f.PushButton2.click();  // a second click while the run goes on is ignored
  };
  // The stray file is not a JPEG, so it is reported with error 158, and the message names its
  // first two bytes.
  c.t.ui.expectBox(ErrorReportText("Invalid picture: Not a JPEG file: starts with 0x6e 0x6f", location::kConvertClick, 158));
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"report-001.bmp"}));
  EXPECT_EQ(c.names(c.temp), (std::vector<std::string>{"ps", "~keep.jpg"})) << "the stray JPEG went, '~' stays";
}

// Switching to beside-the-PDF while pages are still decoding sends the later pages to the new
// place.
TEST(GhostscriptRunTest, ASaveOptionChangedWhilePagesDecodeSendsThemWhereItNowSays) {
  Conversion c;
  c.pdf("report.pdf", 3);
  // Pages decode beside where their bitmaps go, the next ones while the first is saved;
  // once it is in place, the results are switched to the PDF's folder.
  bool switched = false;
  c.t.ui.onDoEvents = [&] {
    if (switched || !fs::exists(c.out + "/report-001.bmp")) return;
    switched = true;
    c.f.Option6.setValue(true);
  };
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  // If the switch never happened, the checks below would prove nothing, so the test stops here.
  ASSERT_TRUE(switched) << "the window handled events while pages decoded";
  std::vector<std::string> all = c.names(c.out);
  // Every bitmap from either folder is gathered so that each page can be shown to appear exactly
  // once.
  for (const std::string& name : c.names(c.dir.file("in")))
    if (name != "report.pdf") all.push_back(name);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"report-001.bmp", "report-002.bmp", "report-003.bmp"}))
      << "every page once, in one folder or the other, nothing hidden left behind";
  EXPECT_TRUE(fs::exists(c.dir.file("in/report-003.bmp"))) << "the last page after the switch";
  for (const std::string name : {"report-001.bmp", "report-002.bmp", "report-003.bmp"}) {
    const std::string path = fs::exists(c.out + "/" + name) ? c.out + "/" + name : c.dir.file("in/" + name);
    EXPECT_EQ(test::ReadBmp(path).width, 2550) << name;
  }
}

TEST(GhostscriptRunTest, AConverterThatNeverFinishesIsStoppedAndReported) {
  Conversion c;
  TempDir program;
  program.write("ps/gswin32c", "#!/bin/sh\nsleep 1000\n");
  // The sleeping script needs the execute bit to be run at all.
  fs::permissions(program.file("ps/gswin32c"), fs::perms::owner_all);
  c.t.env.programDir = program.path();
  c.f.conversion.methods().limits.renderer = std::chrono::milliseconds(500);
  c.pdf("report.pdf", 1);
  const std::string gs = location::kGhostscript;
  c.t.ui.expectBox(ErrorReportText("The converter did not finish within 500 milliseconds and was stopped.", gs, 128));
  c.t.ui.expectBox(ErrorReportText("The converter ended without removing " + c.temp + "/ps/current.pdf", gs, 132));
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("in/report.pdf"));
  c.f.PushButton2.click();
}

// Escape during a run: asked, then the page being written is finished, nothing more is
// converted, no page image stays, and the next run is an ordinary one.
TEST(GhostscriptRunTest, AStoppedRunFinishesItsPageConvertsNothingMoreAndLeavesNoPageImages) {
  // Escape is pressed once the second page of the 40-page file exists. Answering Yes ends the run
  // after the current page.
  Conversion c;
  c.pdf("long.pdf", 40);
  c.pdf("next.pdf", 1);
  bool asked = false;
  c.t.ui.onDoEvents = [&] {
    if (asked || !fs::exists(c.out + "/long-002.bmp")) return;
    asked = true;
    c.f.form.keyDown(kEscapeKey);
  };
  c.t.ui.expectBox("Stop converting after the current page?", MsgResult::Yes);
  c.t.ui.expectBox("Stopped.");
  c.f.PushButton2.click();
  ASSERT_TRUE(asked);
  const auto written = c.names(c.out);
  // At least the two pages that existed before Escape are kept, and fewer than all 40 are written.
  EXPECT_GE(written.size(), 2u);
  EXPECT_LT(written.size(), 40u);
  for (const std::string& name : written) {
    EXPECT_TRUE(name.starts_with("long-")) << name << ": the next file is not converted";
    EXPECT_TRUE(test::ReadBmp(c.out + "/" + name).valid) << name;
  }
  EXPECT_EQ(c.names(c.temp), (std::vector<std::string>{"ps"})) << "no page image stays";
  EXPECT_EQ(c.f.form.mousePointer(), pointer::kDefault);
  EXPECT_EQ(c.f.ProgressBar1.text(), "Progress Bar");

  // Answering No goes on; a run afterwards is an ordinary one.
  c.f.ListView1.removeItem(1);
  // The mutable "once" capture makes Escape fire only at the first pump.
  c.t.ui.onDoEvents = [&, once = false]() mutable {
    if (once) return;
    once = true;
    c.f.form.keyDown(kEscapeKey);
  };
  c.t.ui.expectBox("Stop converting after the current page?", MsgResult::No);
  c.t.ui.expectBox("Done.");
  c.f.PushButton2.click();
  EXPECT_TRUE(fs::exists(c.out + "/next-001.bmp"));
}

// Option3 selects the black-and-white method.
TEST(BlackWhiteRunTest, PagesComeOutBlackAndWhiteOnly) {
  Conversion c;
  c.f.Option3.setValue(true);
  c.pdf("report.pdf", 2);
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  ASSERT_EQ(c.names(c.out), (std::vector<std::string>{"report-001.bmp", "report-002.bmp"}));
  test::BmpInfo bmp = test::ReadBmp(c.out + "/report-001.bmp");
  ASSERT_TRUE(bmp.valid);
  EXPECT_EQ(bmp.width, 2550);
  std::size_t black = 0, grey = 0;
  // Bytes below 64 count as black, bytes from 64 to 191 count as grey, and higher bytes count as
  // white.
  for (std::uint8_t v : bmp.pixels) {
    if (v < 64) ++black;
    else if (v <= 191) ++grey;
  }
  EXPECT_EQ(grey, 0u);
  EXPECT_GT(black, 10000u) << "the band and the number are black";
  // Only the method's own files are left in bw.
  EXPECT_EQ(c.workFiles(c.temp + "/bw"), (std::vector<std::string>{"convert.bat", "gskeeper", "gswin32c", "threshold"}))
      << "no 'current' left";
}

}  // namespace
}  // namespace rastelle
