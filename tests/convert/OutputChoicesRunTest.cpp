// SPDX-License-Identifier: GPL-3.0-or-later
// Runs with output choices: which pages, at which resolution, under which names, and what
// becomes of the files already there.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "convert/ConvertRun.h"
#include "fakes/Bitmaps.h"
#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "fakes/PageFiles.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::Conversion;
namespace fs = std::filesystem;

const std::string kDone = "Done.";

// The grey level in the middle of a written page, whatever its depth (8 bits: a grey
// palette's index, 1 bit: black or white).
int MiddleGrey(const std::string& path) {
  const test::BmpInfo bmp = test::ReadBmp(path);
  EXPECT_GT(bmp.width, 0) << path;
  if (bmp.width <= 0) return -1;
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
  const std::size_t x = static_cast<std::size_t>(bmp.width) / 2;
  const std::uint8_t* row = bmp.pixels.data() + stride * static_cast<std::size_t>(bmp.height / 2);
  if (bmp.bits == 24) return (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3;
  if (bmp.bits == 8) return row[x];
  return (row[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
}

struct Method {
  const char* name;
  void (*choose)(Form1&);
  std::vector<std::string> pagesTwoAndFour;  // the names of pages 2 and 4 of "grey.pdf"
  bool blackAndWhite = false;
};

const Method kMethods[] = {
    {"Ghostscript", [](Form1& f) { f.Option2.setValue(true); }, {"grey-002.bmp", "grey-004.bmp"}},
    {"BlackWhite", [](Form1& f) { f.Option3.setValue(true); }, {"grey-002.bmp", "grey-004.bmp"}, true},
    {"GflAx", [](Form1& f) { f.Option4.setValue(true); }, {"grey2.bmp", "grey4.bmp"}},
    {"Acrobat", [](Form1& f) { f.Option1.setValue(true); }, {"grey_Page_2.bmp", "grey_Page_4.bmp"}},
};

class PageRangeTest : public testing::TestWithParam<Method> {};

// Only the pages named are rendered, each under its own number; the window's own choice of
// pages ("first page only", GflAx's count) gives way.
TEST_P(PageRangeTest, RendersExactlyThePagesNamedEachUnderItsOwnNumber) {
  const Method& m = GetParam();
  Conversion c;
  fs::create_directories(c.dir.file("in"));
  ASSERT_TRUE(test::MakeGreyPagesPdf(c.dir.file("in/grey.pdf"), 5));
  c.f.ListView1.addItem(c.dir.file("in/grey.pdf"));
  c.f.Check5.setValue(1);
  c.f.Txt_Pages.setText("1");
  m.choose(c.f);
  c.f.conversion.output.pageRange = "2,4";
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  ASSERT_EQ(c.names(c.out), m.pagesTwoAndFour);
  const int pages[] = {2, 4};
  for (int k = 0; k < 2; ++k) {
    const int grey = test::GreyOfPage(pages[k], 5);
    const int expected = m.blackAndWhite ? (grey >= 128 ? 255 : 0) : grey;
    EXPECT_NEAR(MiddleGrey(c.out + "/" + m.pagesTwoAndFour[static_cast<std::size_t>(k)]), expected, 3) << pages[k];
  }
}

TEST_P(PageRangeTest, ADocumentWithNoneOfThePagesIsSaidOnceAndTheRunGoesOn) {
  Conversion c;
  GetParam().choose(c.f);
  const std::string shortOne = c.pdf("short.pdf", 2);
  c.pdf("long.pdf", 8);
  c.f.conversion.output.pageRange = "7-";
  c.t.ui.expectBox("Nothing was converted of these files:\r\n" + shortOne + ": none of the pages 7- (it has 2 pages)");
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out).size(), 2u) << "pages 7 and 8 of the long one";
}

INSTANTIATE_TEST_SUITE_P(Methods, PageRangeTest, testing::ValuesIn(kMethods),
                         [](const testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

TEST(OutputChoicesRunTest, ResolutionAndSmoothEdgesReachGhostscript) {
  Conversion c;
  c.pdf("report.pdf", 1);
  c.f.conversion.output.resolution = 100;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  const std::string batch = test::ReadFile(c.temp + "/ps/pdf2tiff.bat");
  EXPECT_NE(batch.find(" -r100 "), std::string::npos) << batch;
  EXPECT_EQ(batch.find("AlphaBits"), std::string::npos) << batch;
  EXPECT_EQ(test::ReadBmp(c.out + "/report-001.bmp").width, 850) << "Letter at 100 dpi";

  c.f.conversion.output.smooth = true;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_NE(test::ReadFile(c.temp + "/ps/pdf2tiff.bat").find(" -dTextAlphaBits=4 -dGraphicsAlphaBits=4 "),
            std::string::npos);
}

TEST(OutputChoicesRunTest, ChoicesThatCannotBeUsedAreRefusedBeforeAnythingRuns) {
  struct Case {
    OutputChoices choices;
    std::string says;
  };
  OutputChoices lowResolution, badRange, badTemplate, onePageName, jpegDepth;
  lowResolution.resolution = 5;
  badRange.pageRange = "5-3";
  badTemplate.nameTemplate = "{nope}";
  onePageName.nameTemplate = "scan";
  jpegDepth.page = {ImageFormat::Jpeg, 1};
  const Case cases[] = {
      {lowResolution, "The resolution must be 10 to 2400 dpi."},
      {badRange, "The page range 5-3 cannot be used: "},
      {badTemplate, "The name template {nope} cannot be used: "},
      {onePageName, "The name template scan gives every page of "},
      {jpegDepth, "depth"},
  };
  for (const Case& k : cases) {
    Conversion c;
    c.pdf("report.pdf", 2);
    c.f.conversion.output = k.choices;
    const std::string refused = c.f.conversion.RefusedChoices();
    EXPECT_NE(refused.find(k.says), std::string::npos) << refused;
    c.t.ui.expectBox(refused);
    c.f.PushButton2.click();
    EXPECT_TRUE(c.names(c.out).empty());
    EXPECT_FALSE(fs::exists(c.temp + "/ps")) << "nothing ran";
  }
}

TEST(OutputChoicesRunTest, NameTemplatesNameEveryPageAndNeverTwoAlike) {
  Conversion c;
  c.pdf("report.pdf", 3);
  c.f.conversion.output.nameTemplate = "scan_{page:03}_of_{pages}_{method}";
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"scan_001_of_3_ghostscript.bmp", "scan_002_of_3_ghostscript.bmp",
                                                      "scan_003_of_3_ghostscript.bmp"}));

  // Two documents of one stem would write each other's pages.
  fs::create_directories(c.dir.file("in/b"));
  const std::string first = c.dir.file("in/report.pdf"), second = c.dir.file("in/b/report.pdf");
  ASSERT_TRUE(test::MakePdf(second, 1));
  c.f.ListView1.addItem(second);
  c.f.conversion.output.nameTemplate = "{name}-{page}";
  c.t.ui.expectBox("The name template {name}-{page} gives pages of " + first + " and " + second + " the same names.");
  c.f.PushButton2.click();

  // Unless the files already there are kept beside the new ones.
  c.f.conversion.output.existing = ExistingFiles::KeepBoth;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_TRUE(fs::exists(c.out + "/report-1.bmp") && fs::exists(c.out + "/report-1 (2).bmp"));

  // Names without the document's meet only where both documents have the pages chosen.
  fs::remove_all(c.out);
  fs::create_directories(c.out);
  c.f.conversion.output.existing = ExistingFiles::Replace;
  c.f.conversion.output.nameTemplate = "scan_{page}";
  c.f.conversion.output.pageRange = "2-3";
  c.t.ui.expectBox("Nothing was converted of these files:\r\n" + second + ": none of the pages 2-3 (it has 1 page)");
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"scan_2.bmp", "scan_3.bmp"}));
  c.f.conversion.output.pageRange = "1";
  c.t.ui.expectBox("The name template scan_{page} gives pages of " + first + " and " + second + " the same names.");
  c.f.PushButton2.click();
}

// A run stopped half way is started again: only the missing pages are rendered, and what
// is there stays as it is.
TEST(OutputChoicesRunTest, SkippingExistingFilesRendersOnlyWhatIsMissing) {
  Conversion c;
  c.pdf("report.pdf", 3);
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  fs::remove(c.out + "/report-002.bmp");
  const auto firstWritten = fs::last_write_time(c.out + "/report-001.bmp");

  c.f.conversion.output.existing = ExistingFiles::Skip;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"report-001.bmp", "report-002.bmp", "report-003.bmp"}));
  EXPECT_EQ(fs::last_write_time(c.out + "/report-001.bmp"), firstWritten);
  EXPECT_NE(test::ReadFile(c.temp + "/ps/pdf2tiff.bat").find(" -sPageList=2 "), std::string::npos);

  // Everything there: nothing is rendered, and the run is done.
  fs::remove(c.temp + "/ps/pdf2tiff.bat");
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_FALSE(fs::exists(c.temp + "/ps/pdf2tiff.bat"));

  c.f.conversion.output.existing = ExistingFiles::KeepBoth;
  c.f.conversion.output.pageRange = "1";
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out),
            (std::vector<std::string>{"report-001 (2).bmp", "report-001.bmp", "report-002.bmp", "report-003.bmp"}));
  EXPECT_EQ(fs::last_write_time(c.out + "/report-001.bmp"), firstWritten);
}

// The files of a folder that normalises names, as macOS and some shares do: a composed and
// a decomposed "é" name one file. Only the identities it gives differ from the disk's.
class NormalisingFiles : public PosixFiles {
 public:
  std::optional<FileIdentity> identity(const std::string& path) override {
    const fs::path asked(path);
    if (!fs::is_directory(asked.parent_path())) return PosixFiles::identity(path);
    for (const auto& e : fs::directory_iterator(asked.parent_path()))
      if (Composed(e.path().filename().string()) == Composed(asked.filename().string()))
        return PosixFiles::identity(e.path().string());
    return std::nullopt;
  }

 private:
  static std::string Composed(std::string name) {
    for (const auto& [decomposed, composed] : {std::pair("e\u0301", "\u00E9"), std::pair("A\u030A", "\u00C5")})
      for (std::size_t at; (at = name.find(decomposed)) != std::string::npos;)
        name.replace(at, std::string_view(decomposed).size(), composed);
    return name;
  }
};

// Two documents whose names such a folder takes for one: the second one's pages take " (2)",
// whichever comes first, instead of replacing the first one's.
TEST(OutputChoicesRunTest, PagesAFolderTakesForOnesOfTheRunTakeOtherNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf\u00E9", "cafe\u0301"}, {"cafe\u0301", "caf\u00E9"}, {"\u00C5r", "A\u030Ar"}};
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(first + " then " + second);
    test::TestServices t;
    NormalisingFiles files;
    Context ctx{Services{t.ui, t.store, files, t.env, t.pictures, t.shell, t.components, &t.hints, &t.documents}};
    Form1 f(ctx);
    f.Form_Load();
    test::TempDir dir;
    const std::string out = dir.file("out"), temp = dir.file("temp");
    fs::create_directories(out);
    fs::create_directories(temp);
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    t.env.programDir = BUILD_DIR;
    t.env.temp = temp;
    f.Text1.setText(out + "/");
    ASSERT_TRUE(test::MakePdf(dir.file("a/" + first + ".pdf"), 2));
    ASSERT_TRUE(test::MakePdf(dir.file("b/" + second + ".pdf"), 1));
    f.ListView1.addItem(dir.file("a/" + first + ".pdf"));
    f.ListView1.addItem(dir.file("b/" + second + ".pdf"));
    t.ui.expectBox("Some pages were saved under other names, since this run had already written files of the same "
                   "names:\r\n" +
                   dir.file("b/" + second + ".pdf") + ": 1 page saved under another name, from " + second +
                   "-001 (2).bmp on");
    t.ui.expectBox(kDone);
    f.PushButton2.click();
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(out)) written.insert(e.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{first + "-001.bmp", first + "-002.bmp", second + "-001 (2).bmp"}));
  }
}

// A folder dropped on the list: its subfolders come back under the output folder, a file
// dropped by itself goes to the top.
TEST(OutputChoicesRunTest, MirroredFoldersRepeatWhereEachFileWasFoundBelowAFolderAdded) {
  Conversion c;
  fs::create_directories(c.dir.file("tree/a/b"));
  ASSERT_TRUE(test::MakePdf(c.dir.file("tree/top.pdf"), 1));
  ASSERT_TRUE(test::MakePdf(c.dir.file("tree/a/b/deep.pdf"), 1));
  ASSERT_TRUE(test::MakePdf(c.dir.file("alone.pdf"), 1));
  int effect = 0;
  c.f.ListView1.dragDrop(DataObject{true, {c.dir.file("tree"), c.dir.file("alone.pdf")}}, effect, {});
  ASSERT_EQ(c.f.ListView1.count(), 3);
  c.f.Check5.setValue(1);
  c.f.conversion.output.mirrorFolders = true;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"a", "alone-001.bmp", "top-001.bmp"}));
  EXPECT_TRUE(fs::exists(c.out + "/a/b/deep-001.bmp"));
}

TEST(OutputChoicesRunTest, AKeptJpegIsTheRenderersOwnFileMovedIntoPlace) {
  Conversion c;
  c.pdf("report.pdf", 2);
  c.f.conversion.output.page.format = ImageFormat::Jpeg;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"report-001.jpg", "report-002.jpg"}));
  EXPECT_EQ(test::ReadFile(c.out + "/report-001.jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(c.names(c.temp), (std::vector<std::string>{"ps"})) << "nothing left behind";
}


// Lossless pages are exactly what the renderer drew: Ghostscript's own bitmap of the page
// has the very pixels of the run's.
TEST(OutputFormatsRunTest, LosslessPagesAreWhatGhostscriptDrewInEveryFormat) {
  Conversion c;
  const std::string pdf = c.pdf("report.pdf", 2);
  const std::string reference = c.dir.file("reference.bmp");
  ASSERT_EQ(test::RunProgram({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bmp16m", "-r50",
                              "-dFirstPage=2", "-dLastPage=2", "-sOutputFile=" + reference, pdf}),
            0);
  const test::Page drawn = test::ReadBmpPage(reference);
  ASSERT_GT(drawn.width, 0);
  c.f.conversion.output.resolution = 50;
  c.f.conversion.output.lossless = true;
  struct Case {
    ImageFormat format;
    const char* name;
  } cases[] = {{ImageFormat::Bmp, "report-002.bmp"}, {ImageFormat::Png, "report-002.png"},
               {ImageFormat::Tiff, "report-002.tif"}};
  for (const Case& k : cases) {
    c.f.conversion.output.page.format = k.format;
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    test::Page written = test::ReadPage(k.format, c.out + "/" + k.name);
    EXPECT_EQ(written.bits, 24) << k.name;
    EXPECT_EQ(written.dotsPerInch, 50) << k.name;
    written.dotsPerInch = drawn.dotsPerInch;
    EXPECT_TRUE(written == drawn) << k.name << " is not Ghostscript's page";
  }
  EXPECT_EQ(c.names(c.temp), (std::vector<std::string>{"ps"})) << "no page image left behind";
}

// Lossless black and white is Ghostscript's grey page cut at 128, pixel for pixel, where the
// grey levels lie a thousandth apart around the middle: no level left to a dither pattern.
TEST(OutputFormatsRunTest, LosslessBlackAndWhiteIsTheGreyPageCutAtTheMiddle) {
  Conversion c;
  const std::string pdf = c.dir.file("in/strips.pdf");
  fs::create_directories(c.dir.file("in"));
  ASSERT_TRUE(test::MakeMidGreyStripsPdf(pdf));
  c.f.ListView1.addItem(pdf);
  const std::string grey = c.dir.file("grey.pgm");
  ASSERT_EQ(test::RunProgram({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pgmraw", "-r50",
                              "-sOutputFile=" + grey, pdf}),
            0);
  const std::string pgm = test::ReadFile(grey);
  const test::Page page = [&] {
    c.f.Option3.setValue(true);
    c.f.conversion.output.resolution = 50;
    c.f.conversion.output.lossless = true;
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    return test::ReadBmpPage(c.out + "/strips-001.bmp");
  }();
  ASSERT_EQ(page.width * page.height, 425 * 550);
  const std::string levels = pgm.substr(pgm.size() - page.pixels.size());  // "P5 425 550 255", then the pixels
  int differ = 0;
  for (std::size_t i = 0; i < page.pixels.size(); ++i) {
    const std::uint8_t cut = static_cast<unsigned char>(levels[i]) >= 128 ? 255 : 0;
    differ += page.pixels[i] != test::Rgb{cut, cut, cut};
  }
  EXPECT_EQ(differ, 0);
}

// At 1 bit a page is dithered: as many white pixels as its greys are light, where the cut at
// the middle grey makes the light grey pages white and the dark ones black. Cut it is when
// asked, and always for the black-and-white method, whose pages are black and white already
// (its JPEGs' grey edges stay as the cut makes them, never dithered). Each 1-bit page is
// compared with the same run's 8-bit page.
TEST(OutputFormatsRunTest, OneBitPagesAreDitheredUnlessACutIsAskedOrTheMethodIsBlackAndWhite) {
  struct Case {
    const char* name;
    const Method& method;
    bool threshold;
    bool cut;  // what comes out
  };
  const Case cases[] = {{"ghostscript", kMethods[0], false, false},
                        {"ghostscript, cut asked", kMethods[0], true, true},
                        {"acrobat", kMethods[3], false, false},
                        {"black and white", kMethods[1], false, true},
                        {"black and white, cut asked", kMethods[1], true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Conversion c;
    fs::create_directories(c.dir.file("in"));
    ASSERT_TRUE(test::MakeGreyPagesPdf(c.dir.file("in/grey.pdf"), 3));  // greys 63, 127 and 191, and text
    c.f.ListView1.addItem(c.dir.file("in/grey.pdf"));
    k.method.choose(c.f);
    c.f.conversion.output.resolution = 30;
    c.f.conversion.output.pageRange = "1,3";
    const auto pages = [&](int depth) {
      c.f.conversion.output.page.depth = depth;
      c.f.conversion.output.page.oneBit = k.threshold ? OneBit::Threshold : OneBit::Dither;
      c.t.ui.expectBox(kDone);
      c.f.PushButton2.click();
      std::vector<test::Page> written;
      for (const std::string& name : c.names(c.out)) written.push_back(test::ReadBmpPage(c.out + "/" + name));
      return written;
    };
    const std::vector<test::Page> greys = pages(8), bits = pages(1);
    ASSERT_EQ(greys.size(), 2u);
    ASSERT_EQ(bits.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE("page " + std::to_string(2 * i + 1));
      test::Page cut = greys[i];
      double light = 0;
      int white = 0;
      for (test::Rgb& p : cut.pixels) {
        light += p[0];
        p.fill(p[0] >= 128 ? 255 : 0);
      }
      for (const test::Rgb& p : bits[i].pixels) white += p[0] == 255;
      ASSERT_EQ(bits[i].pixels.size(), cut.pixels.size());
      const double pixels = static_cast<double>(cut.pixels.size());
      EXPECT_EQ(bits[i].pixels == cut.pixels, k.cut);
      if (!k.cut) {
        EXPECT_NEAR(white / pixels, light / 255 / pixels, 0.02);
      }
    }
  }
}

// A bitmap at the depth the renderer draws is written by the renderer itself, and is the very
// file the run writes of that page when it writes it (here for the smallest exact depth).
TEST(OutputFormatsRunTest, BitmapsTheRendererWritesAreTheFilesTheRunWould) {
  struct Case {
    const char* name;
    Method method;
    bool lossless, smooth;
    int depth;
    const char* batch;  // the method's batch, in the work folder
    const char* says;   // how it has the renderer write the bitmap
  };
  const Case cases[] = {
      {"colour, lossless", kMethods[0], true, false, kDepthAsItComes, "ps/pdf2tiff.bat", "-sDEVICE=bmp16m "},
      {"24 bits, lossless", kMethods[0], true, false, 24, "ps/pdf2tiff.bat", "-sDEVICE=bmp16m "},
      {"black and white, lossless", kMethods[1], true, false, kDepthAsItComes, "bw/convert.bat", "-sDEVICE=bmpmono "},
      {"1 bit, lossless", kMethods[1], true, false, 1, "bw/convert.bat", "-sDEVICE=bmpmono "},
      {"1 bit, lossless, smoothed", kMethods[1], true, true, 1, "bw/convert.bat", "threshold --lossless --bmp 1 "},
      {"grey", kMethods[1], false, false, kDepthAsItComes, "bw/convert.bat", "threshold --bmp 8 --resolution 37 "},
      {"8 bits", kMethods[1], false, false, 8, "bw/convert.bat", "threshold --bmp 8 --resolution 37 "},
  };
  for (const Case& k : cases) {
    Conversion c;
    c.pdf("report.pdf", 2);
    k.method.choose(c.f);
    c.f.conversion.output.resolution = 37;  // rows of an odd width, blocks cut short at the edges
    c.f.conversion.output.lossless = k.lossless;
    c.f.conversion.output.smooth = k.smooth;
    c.f.conversion.output.page.depth = k.depth;
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    const std::string batch = test::ReadFile(c.temp + "/" + k.batch);
    EXPECT_NE(batch.find(k.says), std::string::npos) << k.name << ": " << batch;
    const std::string kept[] = {test::ReadFile(c.out + "/report-001.bmp"), test::ReadFile(c.out + "/report-002.bmp")};
    if (k.lossless && k.method.blackAndWhite) {
      // The blue band across the top is darker than mid-grey: black all through, not dithered
      // (a smoothed edge of the page may be lighter).
      const test::Page page = test::ReadBmpPage(c.out + "/report-001.bmp");
      ASSERT_GT(page.height, 80) << k.name;
      const auto row = page.pixels.begin() + 75 * page.width;
      EXPECT_EQ(std::count(row + 1, row + page.width - 1, test::Rgb{0, 0, 0}), page.width - 2) << k.name;
    }

    c.f.conversion.output.page.depth = kSmallestDepth;
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    EXPECT_EQ(test::ReadFile(c.temp + "/" + k.batch).find("bmp"), std::string::npos) << "the run writes these";
    for (int page = 1; page <= 2; ++page) {
      const std::string written = test::ReadFile(c.out + "/report-00" + std::to_string(page) + ".bmp");
      ASSERT_GT(written.size(), 54u) << k.name;
      EXPECT_TRUE(written == kept[page - 1]) << k.name << ", page " << page << ": the renderer's bitmap differs";
    }
    EXPECT_EQ(c.names(c.temp), std::vector<std::string>{std::string(k.batch, 2)}) << "no page left behind";
  }
}

TEST(OutputFormatsRunTest, DepthsAndOneFilePerDocument) {
  Conversion c;
  c.pdf("report.pdf", 3);
  c.f.Option3.setValue(true);  // black and white: its pages come grey
  c.f.conversion.output.resolution = 40;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(test::ReadBmp(c.out + "/report-001.bmp").bits, 8) << "a grey page stays grey";

  c.f.conversion.output.page = {ImageFormat::Png, kSmallestDepth};
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(test::ReadPage(ImageFormat::Png, c.out + "/report-001.png").bits, 8) << "its JPEG has greys at the edges";
  c.f.conversion.output.lossless = true;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(test::ReadPage(ImageFormat::Png, c.out + "/report-001.png").bits, 1) << "black and white only";

  c.f.conversion.output.page = {ImageFormat::Tiff, kDepthAsItComes};
  c.f.conversion.output.multipage = true;
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  const std::vector<test::Page> book = test::ReadTiffPages(c.out + "/report.tif");
  ASSERT_EQ(book.size(), 3u);
  for (const test::Page& page : book) EXPECT_EQ(page.bits, 1) << "the page tool's lossless pages are bits";
  EXPECT_FALSE(fs::exists(c.out + "/report-001.tif"));
}

// The one change of the usual output: a bitmap says the resolution its page was drawn at.
TEST(OutputFormatsRunTest, EveryMethodsBitmapSaysTheResolutionItWasDrawnAt) {
  struct Case {
    Method method;
    int pixelsPerMetre;  // the method's own resolution
  };
  const Case cases[] = {{kMethods[0], 11811}, {kMethods[1], 11811}, {kMethods[2], 2835}, {kMethods[3], 5906}};
  for (const Case& k : cases) {
    Conversion c;
    c.pdf("report.pdf", 1);
    k.method.choose(c.f);
    c.f.Combo_Resolution.setText("72");
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    ASSERT_EQ(c.names(c.out).size(), 1u) << k.method.name;
    const test::BmpInfo bmp = test::ReadBmp(c.out + "/" + c.names(c.out)[0]);
    EXPECT_EQ(bmp.pixelsPerMetreX, k.pixelsPerMetre) << k.method.name;
    EXPECT_EQ(bmp.bits, k.method.blackAndWhite ? 8 : 24) << k.method.name;
  }
}

// Whether any process's command line holds the text: every local user can read them all.
bool OnSomeCommandLine(const std::string& text) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    if (e.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = test::ReadFile(e.path().string() + "/cmdline");
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

class PasswordTest : public testing::TestWithParam<Method> {};

TEST_P(PasswordTest, TheRightPasswordOpensTheDocumentAndNoCommandLineEverHoldsIt) {
  Conversion c;
  GetParam().choose(c.f);
  // A password of this test alone: no other test's command line holds it.
  const std::string password = "only-" + std::to_string(::getpid()) + "-" + GetParam().name;
  ASSERT_TRUE(test::MakeEncryptedPdf(c.dir.file("locked.pdf"), 2, password));
  c.f.ListView1.addItem(c.dir.file("locked.pdf"));
  c.f.conversion.password = password;
  bool seen = false;
  c.t.ui.onDoEvents = [&] { seen = seen || OnSomeCommandLine(password); };
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out).size(), GetParam().name == std::string("GflAx") ? 1u : 2u) << "GflAx: its count of one";
  EXPECT_FALSE(seen);
  std::error_code ec;
  for (auto e = fs::recursive_directory_iterator(c.temp, ec); !ec && e != fs::recursive_directory_iterator();
       e.increment(ec)) {
    if (!e->is_regular_file(ec)) continue;
    EXPECT_EQ(test::ReadFile(e->path().string()).find(password), std::string::npos) << e->path() << " keeps it";
  }
}

TEST_P(PasswordTest, AWrongPasswordIsSaidByNameAndTheRunGoesOn) {
  Conversion c;
  GetParam().choose(c.f);
  ASSERT_TRUE(test::MakeEncryptedPdf(c.dir.file("locked.pdf"), 1));
  c.f.ListView1.addItem(c.dir.file("locked.pdf"));
  c.pdf("open.pdf", 1);
  c.f.conversion.password = "guess";
  std::vector<std::string> reports;
  c.t.ctx.reportSink = [&](const Failure& f, std::string_view, int) { reports.push_back(f.description); };
  const bool acrobat = GetParam().name == std::string("Acrobat"), gflax = GetParam().name == std::string("GflAx");
  if (acrobat) c.t.ui.expectBox("locked.pdf: the password is wrong");
  if (!gflax) c.t.ui.expectBox("Could not create JPG on " + c.dir.file("locked.pdf"));
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(reports, acrobat ? std::vector<std::string>{} : std::vector<std::string>{"locked.pdf: the password is wrong"});
  EXPECT_EQ(c.names(c.out).size(), 1u) << "the open one";
}

// Without a password, the window shows its own box alone for a document Acrobat cannot open.
TEST(AcrobatPasswordTest, WithoutOneTheWindowShowsItsOwnBoxAlone) {
  Conversion c;
  c.f.Option1.setValue(true);
  ASSERT_TRUE(test::MakeEncryptedPdf(c.dir.file("locked.pdf"), 1));
  c.f.ListView1.addItem(c.dir.file("locked.pdf"));
  c.pdf("open.pdf", 1);
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("locked.pdf"));
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out).size(), 1u) << "the open one";
}

// The window asks for a password when a document does not open without one, keeps the one
// that works for the documents after it, and lets the user skip.
TEST(PasswordPromptTest, AskedOnceKeptForTheRunTriedThriceAndSkippable) {
  Conversion c;
  c.t.ui.asksPasswords = true;
  const std::string password = "prompted-" + std::to_string(::getpid());
  ASSERT_TRUE(test::MakeEncryptedPdf(c.dir.file("one.pdf"), 1, password));
  ASSERT_TRUE(test::MakeEncryptedPdf(c.dir.file("two.pdf"), 1, password));
  c.f.ListView1.addItem(c.dir.file("one.pdf"));
  c.f.ListView1.addItem(c.dir.file("two.pdf"));
  c.pdf("open.pdf", 1);
  c.t.ui.answerPassword("guess");
  c.t.ui.answerPassword(password);
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.t.ui.passwordPrompts,
            (std::vector<std::string>{"Password Required: one.pdf is protected by a password.",
                                      "Password Required: The password for one.pdf is wrong."}));
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"one-001.bmp", "open-001.bmp", "two-001.bmp"}));
  EXPECT_TRUE(c.f.conversion.password.empty()) << "kept for the run alone";
  // ... and, in memory, for a look at these documents before the next run.
  EXPECT_EQ(c.f.conversion.passwords().of(c.dir.file("one.pdf")), password);
  EXPECT_EQ(c.f.conversion.passwords().of(c.dir.file("two.pdf")), password);

  // The next run asks again; three wrong answers, or Skip, leave the file as one that gave no pages.
  fs::remove_all(c.out);
  fs::create_directories(c.out);
  c.t.ui.passwordPrompts.clear();
  for (const char* wrong : {"a", "b", "c"}) c.t.ui.answerPassword(wrong);
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("one.pdf"));
  c.t.ui.answerPassword(std::nullopt);
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("two.pdf"));
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.t.ui.passwordPrompts.size(), 4u);
  EXPECT_EQ(c.t.ui.passwordPrompts[3], "Password Required: two.pdf is protected by a password.");
  EXPECT_EQ(c.f.conversion.passwords().of(c.dir.file("one.pdf")), password) << "a wrong answer forgets nothing";
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"open-001.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Methods, PasswordTest, testing::ValuesIn(kMethods),
                         [](const testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rastelle
