// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/PreviewJobs.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "pages/Depths.h"
#include "sys/PathParts.h"

namespace rastelle {
namespace {

using namespace std::chrono_literals;

struct Drawings {
  test::TempDir dir;
  PreviewSetup setup{std::make_shared<RendererPool>(RENDER_PATH), BUILD_DIR "/ps/gswin32c", [this] {
                       std::filesystem::create_directories(dir.file("drawings"));
                       return dir.file("drawings");
                     }};
  // A request for the page of a one-page PDF at 30 dpi.
  PageDrawingRequest onePage() {
    PageDrawingRequest request;
    request.pdf = dir.file("text.pdf");
    EXPECT_TRUE(test::MakePdf(request.pdf, 1));
    request.dotsPerInch = 30;
    return request;
  }
};

// Steps the job as the window's timer would, until it ends.
void RunToEnd(PreviewJob& job) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!job.step()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
    std::this_thread::sleep_for(5ms);
  }
  job.deliver();
}

PageDrawing Draw(const PreviewSetup& setup, const PageDrawingRequest& request) {
  PageDrawing drawn;
  const auto job = MakePreviewJob(setup, request, [&](const PageDrawing& d) { drawn = d; });
  RunToEnd(*job);
  return drawn;
}

int MiddleGrey(const Bitmap& page) {
  const std::uint8_t* row = page.pixels + page.stride * static_cast<std::size_t>(page.height / 2);
  switch (page.bits) {
    case 24:
      return row[3 * (page.width / 2) + 1];
    case 8:
      return row[page.width / 2];
    default:
      return (row[page.width / 16] >> (7 - page.width / 2 % 8)) & 1 ? 255 : 0;
  }
}

// The share of a 1-bit page's pixels that are white.
double WhiteShare(const Bitmap& page) {
  int white = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      white += page.pixels[page.stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] >> (7 - x % 8) & 1;
  return double(white) / (double(page.width) * page.height);
}

std::set<int> GreyLevels(const Bitmap& page) {
  std::set<int> levels;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) levels.insert(page.pixels[page.stride * static_cast<std::size_t>(y) + x]);
  return levels;
}

struct Drawer {
  const char* what;
  PageDrawer drawer;
  bool blackAndWhite;
};
const Drawer kDrawers[] = {{"renderer", PageDrawer::Renderer, false},
                           {"Ghostscript", PageDrawer::Ghostscript, false},
                           {"Ghostscript in black and white", PageDrawer::Ghostscript, true}};

TEST(PreviewJobsTest, EachDrawerDrawsTheAskedPageAtTheDepthAskedAndMeasuresTheWrittenPage) {
  Drawings w;
  const std::string pdf = w.dir.file("grey.pdf");
  ASSERT_TRUE(test::MakeGreyPagesPdf(pdf, 3));
  struct Depth {
    int asked, bits;
    std::uint64_t bmpBytes;  // of the page at 300 dpi: 2550 × 3300 pixels
  };
  const Depth depths[] = {{24, 24, 54 + 7652ull * 3300}, {8, 8, 54 + 1024 + 2552ull * 3300}, {1, 1, 54 + 8 + 320ull * 3300}};
  for (const Drawer& d : kDrawers)
    for (const Depth& depth : depths) {
      SCOPED_TRACE(std::string(d.what) + " at " + std::to_string(depth.asked) + " bits");
      PageDrawingRequest request;
      request.pdf = pdf;
      request.page = 3;
      request.dotsPerInch = 20;
      request.outputDotsPerInch = 300;
      request.drawer = d.drawer;
      request.blackAndWhite = d.blackAndWhite;
      request.output.depth = depth.asked;
      const PageDrawing drawn = Draw(w.setup, request);
      ASSERT_EQ(drawn.failure, "");
      ASSERT_TRUE(drawn.picture);
      EXPECT_EQ(drawn.picture->bits, depth.bits);
      EXPECT_EQ(drawn.picture->width, 170);
      EXPECT_EQ(drawn.picture->height, 220);
      EXPECT_EQ(drawn.outputWidth, 2550);
      EXPECT_EQ(drawn.outputHeight, 3300);
      EXPECT_EQ(drawn.outputBytes, depth.bmpBytes);
      // Page 3 of 3 is lighter than the middle grey: black and white makes it white, 1 bit
      // dithers it into as many white pixels as it is light.
      const int grey = test::GreyOfPage(3, 3);
      if (depth.bits == 1 && !d.blackAndWhite) {
        EXPECT_NEAR(WhiteShare(*drawn.picture), grey / 255.0, 0.03);
      } else {
        EXPECT_NEAR(MiddleGrey(*drawn.picture), d.blackAndWhite ? 255 : grey, 3);
      }
      EXPECT_EQ(drawn.pages, d.drawer == PageDrawer::Renderer ? 3 : 0);
    }
}

TEST(PreviewJobsTest, BlackAndWhitePagesComeAsTheMethodWritesThem) {
  Drawings w;
  PageDrawingRequest request = w.onePage();
  request.drawer = PageDrawer::Ghostscript;
  request.blackAndWhite = true;
  const PageDrawing drawn = Draw(w.setup, request);
  ASSERT_TRUE(drawn.picture) << drawn.failure;
  EXPECT_EQ(drawn.picture->bits, 8) << "grey pages with a palette, as the method's bitmaps";
  EXPECT_EQ(GreyLevels(*drawn.picture), (std::set<int>{0, 255}));
}

TEST(PreviewJobsTest, CompressedFormatsAreEstimatedFromThePictureScaledToTheWrittenSize) {
  Drawings w;
  PageDrawingRequest request = w.onePage();
  request.outputDotsPerInch = 60;
  std::uint64_t bytes[3] = {};
  int i = 0;
  for (ImageFormat format : {ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Jpeg}) {
    request.output.format = format;
    const PageDrawing drawn = Draw(w.setup, request);
    ASSERT_TRUE(drawn.picture) << drawn.failure;
    bytes[i++] = drawn.outputBytes;
    const std::uint64_t bitmap = 54 + StrideFor(drawn.outputWidth, 24) * drawn.outputHeight;
    EXPECT_GT(drawn.outputBytes, 0u);
    EXPECT_LT(drawn.outputBytes, bitmap) << "a mostly white page compresses";
  }
  EXPECT_NE(bytes[0], bytes[2]);
  EXPECT_TRUE(std::filesystem::is_empty(w.dir.file("drawings"))) << "nothing left behind";
}

std::uint64_t Measure(const PreviewSetup& setup, const PageDrawingRequest& request) {
  std::uint64_t measured = 0;
  std::string failure = "unanswered";
  const auto job = MakeMeasuringJob(setup, request, [&](std::uint64_t bytes, const std::string& f) {
    measured = bytes;
    failure = f;
  });
  RunToEnd(*job);
  EXPECT_EQ(failure, "");
  return measured;
}

// A page measured has the bytes of the file a run writes of it, for each way a method hands
// its pages over (its own JPEG, exact pixels, the page tool's black and white), each
// compressed format, and at 1 bit (dithered, or cut for the black-and-white method, as the
// plan asks for it).
TEST(PreviewJobsTest, AMeasuredPageHasTheBytesOfTheFileTheRunWrites) {
  Drawings w;
  const std::string pdf = w.dir.file("text.pdf");
  ASSERT_TRUE(test::MakePdf(pdf, 2));
  test::ScopedEnv config{"XDG_CONFIG_HOME", w.dir.file("config").c_str()};
  test::ScopedEnv tmp{"TMPDIR", w.dir.file("tmp").c_str()};
  std::filesystem::create_directories(w.dir.file("tmp"));
  struct Method {
    const char* name;
    PageDrawer drawer;
    bool blackAndWhite, lossless;
  };
  const Method methods[] = {{"ghostscript", PageDrawer::Ghostscript, false, false},
                            {"ghostscript", PageDrawer::Ghostscript, false, true},
                            {"gflax", PageDrawer::Renderer, false, false},
                            {"acrobat", PageDrawer::Renderer, false, false},
                            {"bw", PageDrawer::Ghostscript, true, false},
                            {"bw", PageDrawer::Ghostscript, true, true}};
  const std::pair<const char*, ImageFormat> formats[] = {
      {"png", ImageFormat::Png}, {"tiff", ImageFormat::Tiff}, {"jpeg", ImageFormat::Jpeg}};
  int run = 0;
  for (const Method& m : methods)
    for (const auto& [formatName, format] : formats)
      for (const bool oneBit : {false, true}) {
        if (m.lossless && format == ImageFormat::Jpeg) continue;  // a kept JPEG is never lossless
        if (oneBit && format == ImageFormat::Jpeg) continue;      // nor has a depth of its own
        SCOPED_TRACE(std::string(m.name) + (m.lossless ? " lossless" : "") + " as " + formatName +
                     (oneBit ? " at 1 bit" : ""));
        const std::string out = w.dir.file("out" + std::to_string(++run));
        std::filesystem::create_directories(out);
        std::vector<std::string> args = {BUILD_DIR "/rastelle-studio", "--convert", "-q", "--ignore-settings", "--method",
                                         m.name, "--format", formatName, "--resolution", "40", "-o", out, pdf};
        if (m.lossless) args.push_back("--lossless");
        if (oneBit) args.insert(args.end() - 1, {"--depth", "1"});
        if (!m.blackAndWhite) args.insert(args.end() - 1, {"--quality", "70"});
        ASSERT_EQ(test::RunProgram(args), 0);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(out)) written.push_back(entry.path().string());
        ASSERT_FALSE(written.empty());
        std::sort(written.begin(), written.end());  // page 1 first

        PageDrawingRequest request;
        request.pdf = pdf;
        request.outputDotsPerInch = 40;
        request.drawer = m.drawer;
        request.blackAndWhite = m.blackAndWhite;
        request.lossless = m.lossless;
        request.output.format = format;
        if (oneBit) request.output.depth = 1;
        request.output.oneBit = m.blackAndWhite ? OneBit::Threshold : OneBit::Dither;
        request.quality = std::string(m.name) == "acrobat" ? 85 : 70;  // Acrobat's JPEGs are its own
        const std::uint64_t measured = Measure(w.setup, request);
        EXPECT_EQ(measured, std::filesystem::file_size(written.front())) << written.front();
      }
  for (const auto& left : std::filesystem::directory_iterator(w.dir.file("drawings")))
    if (left.path().filename() != ".gskeeper") ADD_FAILURE() << "left behind: " << left.path();
}

TEST(PreviewJobsTest, CountsAndFailuresSayWhatTheyFound) {
  Drawings w;
  const std::string pdf = w.dir.file("three.pdf");
  ASSERT_TRUE(test::MakePdf(pdf, 3));
  w.dir.write("broken.pdf", "not a PDF at all");
  ASSERT_TRUE(test::MakeEncryptedPdf(w.dir.file("locked.pdf"), 1));

  int pages = -1;
  std::string failure = "unset";
  auto count = MakeCountingJob(w.setup, pdf, "", [&](int p, const std::string& f) { pages = p, failure = f; });
  RunToEnd(*count);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(failure, "");

  for (const char* file : {"broken.pdf", "locked.pdf"}) {
    auto job =
        MakeCountingJob(w.setup, w.dir.file(file), "", [&](int p, const std::string& f) { pages = p, failure = f; });
    RunToEnd(*job);
    EXPECT_NE(failure, "") << file;
  }
  for (const Drawer& d : kDrawers) {
    PageDrawingRequest request;
    request.pdf = w.dir.file("broken.pdf");
    request.drawer = d.drawer;
    request.blackAndWhite = d.blackAndWhite;
    EXPECT_NE(Draw(w.setup, request).failure, "") << d.what;
  }
  PageDrawingRequest beyond;
  beyond.pdf = pdf;
  beyond.page = 4;
  EXPECT_EQ(Draw(w.setup, beyond).failure, "it has only 3 pages");
}

// The size a preview states is the size the run writes: what the drawer itself draws at the
// output resolution, whatever page box, rotation or fractional size rounds it. (A small
// drawing's size scaled up is off by a few pixels.)
TEST(PreviewJobsTest, ThePreviewStatesTheSizeTheDrawerWritesAtTheOutputResolution) {
  Drawings w;
  const std::string turned = w.dir.file("turned.pdf"), a4 = w.dir.file("a4.pdf");
  test::MakeTurnedPagesPdf(turned);
  test::MakeCroppedA4Pdf(a4);
  const std::pair<std::string, int> pages[] = {{a4, 1}, {turned, 2}, {turned, 3}};
  for (const Drawer& d : kDrawers)
    for (const auto& [pdf, page] : pages)
      for (int dpi : {137, 263}) {
        SCOPED_TRACE(std::string(d.what) + ", " + NameOf(pdf) + " page " + std::to_string(page) + " at " +
                     std::to_string(dpi) + " dpi");
        PageDrawingRequest request;
        request.pdf = pdf;
        request.page = page;
        request.drawer = d.drawer;
        request.blackAndWhite = d.blackAndWhite;
        request.dotsPerInch = dpi;
        const PageDrawing full = Draw(w.setup, request);
        ASSERT_TRUE(full.picture) << full.failure;
        request.dotsPerInch = 20;
        request.outputDotsPerInch = dpi;
        const PageDrawing preview = Draw(w.setup, request);
        ASSERT_TRUE(preview.picture) << preview.failure;
        EXPECT_EQ(preview.outputWidth, full.picture->width);
        EXPECT_EQ(preview.outputHeight, full.picture->height);
      }
}

// Each drawer draws the box asked on the ground asked, and states the size the run writes:
// the box at the output resolution, or fitted to the pixels asked.
TEST(PreviewJobsTest, EachDrawerDrawsTheBoxAndGroundAskedAndStatesTheFittedSize) {
  Drawings w;
  const std::string boxes = w.dir.file("boxes.pdf");
  test::MakePageBoxesPdf(boxes);
  const std::string absent = w.dir.file("absent.pdf");
  test::MakeAbsentBoxesPdf(absent);
  for (const Drawer& d : kDrawers) {
    if (d.blackAndWhite) continue;  // black on white paper: no transparent ground
    SCOPED_TRACE(d.what);
    PageDrawingRequest request;
    request.pdf = boxes;
    request.page = 3;  // every box, shown turned
    request.drawer = d.drawer;
    request.dotsPerInch = 36;
    request.outputDotsPerInch = 72;
    request.look = {PageBox::Media, true};
    const PageDrawing media = Draw(w.setup, request);
    ASSERT_TRUE(media.picture) << media.failure;
    EXPECT_EQ(media.picture->bits, 32);
    EXPECT_EQ(media.picture->width, 200);
    EXPECT_EQ(media.picture->height, 150);
    EXPECT_EQ(media.outputWidth, 400);
    EXPECT_EQ(media.outputHeight, 300);
    // The whole sheet: the band outside the crop box is painted too; in the middle the art box
    // is black and opaque.
    const auto alphaAt = [](const Bitmap& page, int x, int y) {
      return page.pixels[page.stride * static_cast<std::size_t>(page.height - 1 - y) + 4 * static_cast<std::size_t>(x) + 3];
    };
    EXPECT_EQ(alphaAt(*media.picture, 2, 2), 255);
    EXPECT_EQ(alphaAt(*media.picture, 100, 75), 255);

    request.look = {PageBox::Trim, false};
    request.fitWidth = request.fitHeight = 100;
    const PageDrawing trim = Draw(w.setup, request);
    ASSERT_TRUE(trim.picture) << trim.failure;
    EXPECT_EQ(trim.picture->bits, 24);
    EXPECT_EQ(trim.picture->width, 160);  // 320 × 220 points at 36 dpi
    EXPECT_EQ(trim.outputWidth, 100);
    EXPECT_EQ(trim.outputHeight, 69);

    // A trim box of no area counts as absent: the crop box is drawn in its place.
    request.pdf = absent;
    request.page = 1;
    request.fitWidth = request.fitHeight = 0;
    const PageDrawing none = Draw(w.setup, request);
    ASSERT_TRUE(none.picture) << none.failure;
    EXPECT_EQ(none.picture->width, 130);  // 260 × 360 points at 36 dpi
    EXPECT_EQ(none.picture->height, 180);
    EXPECT_EQ(none.outputWidth, 260);
    EXPECT_EQ(none.outputHeight, 360);
  }
}

// A document that needs a password is counted and drawn by each drawer with the password the
// user gave, and still refused without it.
TEST(PreviewJobsTest, ALockedDocumentOpensWithItsPassword) {
  Drawings w;
  const std::string locked = w.dir.file("locked.pdf");
  ASSERT_TRUE(test::MakeEncryptedPdf(locked, 2, "s3cret \"quoted\""));
  for (const std::string& password : {std::string("s3cret \"quoted\""), std::string()}) {
    const bool opens = !password.empty();
    int pages = -1;
    std::string failure;
    auto count = MakeCountingJob(w.setup, locked, password, [&](int p, const std::string& f) { pages = p, failure = f; });
    RunToEnd(*count);
    EXPECT_EQ(pages, opens ? 2 : 0) << failure;
    for (const Drawer& d : kDrawers) {
      PageDrawingRequest request;
      request.pdf = locked;
      request.page = 2;
      request.dotsPerInch = 20;
      request.drawer = d.drawer;
      request.blackAndWhite = d.blackAndWhite;
      request.password = password;
      const PageDrawing drawn = Draw(w.setup, request);
      EXPECT_EQ(drawn.picture != nullptr, opens) << d.what << ": " << drawn.failure;
    }
  }
}

// A page that never ends drawing ends at the page time limit, and a drawing dropped halfway
// leaves no child behind.
TEST(PreviewJobsTest, DrawingsAreBoundedByTheRenderersLimitsAndDroppingOneStopsItsChild) {
  test::ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "1");
  test::ScopedEnv memory("RASTELLE_MEMORY_MB", "100000000");  // no room for a spare renderer
  Drawings w;
  const std::string endless = w.dir.file("endless.pdf");
  test::MakeNestedFormsPdf(endless);
  for (const Drawer& d : kDrawers) {
    SCOPED_TRACE(d.what);
    PageDrawingRequest request;
    request.pdf = endless;
    request.dotsPerInch = 30;
    request.drawer = d.drawer;
    request.blackAndWhite = d.blackAndWhite;
    const auto started = std::chrono::steady_clock::now();
    const PageDrawing drawn = Draw(w.setup, request);
    EXPECT_NE(drawn.failure, "");
    EXPECT_FALSE(drawn.picture);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  }

  for (const Drawer& d : kDrawers) {
    SCOPED_TRACE(d.what);
    const char* program = d.drawer == PageDrawer::Renderer ? "rastelle-render" : "gswin32c";
    test::ScopedEnv longer("RASTELLE_PAGE_SECONDS", "60");
    PageDrawingRequest request;
    request.pdf = endless;
    request.dotsPerInch = 30;
    request.drawer = d.drawer;
    request.blackAndWhite = d.blackAndWhite;
    bool answered = false;
    auto job = MakePreviewJob(w.setup, request, [&](const PageDrawing&) { answered = true; });
    for (int i = 0; i < 100; ++i) {
      ASSERT_FALSE(job->step());
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(test::ChildrenRunning(program), 1);
    job.reset();
    EXPECT_EQ(test::ChildrenRunning(program), 0);
    EXPECT_FALSE(answered);
  }
}

}  // namespace
}  // namespace rastelle
