// SPDX-License-Identifier: GPL-3.0-or-later
// Pages of a size in pixels, drawn in the page box asked, on a transparent ground: the same
// pages whichever method draws them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "fakes/Fixtures.h"
#include "fakes/PageFiles.h"

namespace rastelle {
namespace {

using test::Outcome;
using test::Terminal;

const char* const kMethods[] = {"ghostscript", "bw", "acrobat", "gflax"};

// Runs the program on `pdf` into a fresh out/ and reads back every page written, in order.
// `pages`: how many gflax converts, the document's; `said` gets what the run printed.
std::vector<test::Page> Convert(Terminal& t, const std::string& method, std::vector<std::string> options,
                                const std::string& pdf, ImageFormat format, int pages = 3, Outcome* said = nullptr) {
  std::filesystem::remove_all(t.dir.file("out"));
  std::filesystem::create_directories(t.dir.file("out"));
  std::vector<std::string> args = {"--convert", "--method", method, "--page-count", std::to_string(pages), "--output",
                                   "out"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(pdf);
  const Outcome o = t.run(args);
  EXPECT_EQ(o.status, 0) << method << ": " << o.err;
  if (said) *said = o;
  std::vector<test::Page> written;
  for (const std::string& name : t.outputs()) {
    if (format == ImageFormat::Tiff) {
      for (test::Page& page : test::ReadTiffPages(t.dir.file("out/" + name))) written.push_back(std::move(page));
    } else {
      written.push_back(test::ReadPage(format, t.dir.file("out/" + name)));
    }
  }
  return written;
}

TEST(PageGeometryTest, EveryMethodFitsEachPageToThePixelsAsked) {
  Terminal t;
  test::MakeTwoShapesPdf(t.dir.file("shapes.pdf"));
  struct Case {
    std::vector<std::string> options;
    ImageFormat format;
    int sizes[2][2];  // each page's width and height
  } const cases[] = {
      // 300 × 400 and 400 × 100 points: the longer side 120 pixels.
      {{"--scale-to", "120", "--format", "png"}, ImageFormat::Png, {{90, 120}, {120, 30}}},
      // Within 100 × 50, turned a quarter first: 400 × 300 and 100 × 400.
      {{"--size", "100x50", "--rotate", "90", "--format", "jpeg"}, ImageFormat::Jpeg, {{67, 50}, {13, 50}}},
      // Smaller than any renderer draws a page, and larger.
      {{"--scale-to", "8", "--format", "bmp"}, ImageFormat::Bmp, {{6, 8}, {8, 2}}},
      {{"--size", "1200x1200", "--format", "tiff", "--multipage"}, ImageFormat::Tiff, {{900, 1200}, {1200, 300}}},
  };
  for (const char* method : kMethods)
    for (const Case& c : cases) {
      const std::vector<test::Page> pages = Convert(t, method, c.options, "shapes.pdf", c.format, 2);
      ASSERT_EQ(pages.size(), 2u) << method << " " << c.options[0];
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pages[i].width, c.sizes[i][0]) << method << " " << c.options[1] << ", page " << i + 1;
        EXPECT_EQ(pages[i].height, c.sizes[i][1]) << method << " " << c.options[1] << ", page " << i + 1;
      }
    }

  struct Refused {
    std::vector<std::string> options;
    const char* says;
  } const refused[] = {
      {{"--scale-to", "0"}, "--scale-to takes a whole number of pixels from 1 to 10000"},
      {{"--scale-to", "10001"}, "--scale-to takes a whole number of pixels from 1 to 10000"},
      {{"--scale-to", "80x60"}, "--scale-to takes a whole number of pixels"},
      {{"--size", "800"}, "--size takes WxH"},
      {{"--size", "0x600"}, "--size takes WxH"},
      {{"--size", "800x"}, "--size takes WxH"},
      {{"--scale-to", "100", "--size", "80x60"}, "--scale-to and --size cannot be used together"},
      {{"--scale-to", "100", "--resolution", "150"}, "--resolution cannot be used with --scale-to or --size"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> args = {"--convert", "--output", "out"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back("shapes.pdf");
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 2) << r.options[1];
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
}

// The colour of the band a pixel lies in on the boxes' page.
std::string Band(const test::Rgb& pixel) {
  const auto on = [](std::uint8_t level) { return level >= 128; };
  const bool r = on(pixel[0]), g = on(pixel[1]), b = on(pixel[2]);
  if (r && g && b) return "white";
  if (r && g) return "yellow";
  if (r) return "red";
  if (g) return "green";
  if (b) return "blue";
  return "black";
}

TEST(PageGeometryTest, EveryMethodDrawsThePageBoxAsked) {
  Terminal t;
  test::MakePageBoxesPdf(t.dir.file("boxes.pdf"));
  struct Case {
    const char* box;     // "" for none asked
    int sizes[3][2];     // page 1 (every box), page 2 (only a crop box), page 3 (page 1 turned)
    const char* corner;  // the band in the top left corner of pages 1 and 3
  } const cases[] = {
      // The whole sheet: what lies outside the crop box (crop marks, slug) too.
      {"media", {{300, 400}, {300, 400}, {400, 300}}, "red"},
      {"crop", {{260, 360}, {260, 360}, {360, 260}}, "green"},
      {"bleed", {{240, 340}, {260, 360}, {340, 240}}, "blue"},
      {"trim", {{220, 320}, {260, 360}, {320, 220}}, "yellow"},
      {"art", {{180, 280}, {260, 360}, {280, 180}}, "black"},
  };
  for (const char* method : kMethods) {
    const bool colour = std::string(method) != "bw";
    for (const Case& c : cases) {
      const std::string what = std::string(method) + " --box " + c.box;
      const std::vector<test::Page> pages =
          Convert(t, method, {"--box", c.box, "--resolution", "72", "--format", "png"}, "boxes.pdf", ImageFormat::Png);
      ASSERT_EQ(pages.size(), 3u) << what;
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].width, c.sizes[i][0]) << what << ", page " << i + 1;
        EXPECT_EQ(pages[i].height, c.sizes[i][1]) << what << ", page " << i + 1;
      }
      if (!colour) continue;
      EXPECT_EQ(Band(pages[0].pixels[3 * pages[0].width + 3]), c.corner) << what;
      EXPECT_EQ(Band(pages[2].pixels[3 * pages[2].width + 3]), c.corner) << what << ", turned";
    }
    // Without --box each method draws the box it always drew, the media box without what lies
    // outside the crop box.
    const bool ghostscript = std::string(method) == "ghostscript" || std::string(method) == "bw";
    const std::vector<test::Page> own =
        Convert(t, method, {"--resolution", "72", "--format", "png"}, "boxes.pdf", ImageFormat::Png);
    ASSERT_EQ(own.size(), 3u) << method;
    EXPECT_EQ(own[0].width, ghostscript ? 300 : 260) << method;
    if (colour && ghostscript) {
      EXPECT_EQ(Band(own[0].pixels[3 * own[0].width + 3]), "white") << method;
    }
  }
  const Outcome o = t.run({"--convert", "--box", "paper", "boxes.pdf"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--box takes media, crop, trim, bleed or art"), std::string::npos) << o.err;
}

TEST(PageGeometryTest, ABoxOfNoAreaCountsAsAbsentAndEveryMethodDrawsTheBoxInItsPlace) {
  Terminal t;
  test::MakeAbsentBoxesPdf(t.dir.file("absent.pdf"));
  constexpr int kCrop[2] = {260, 360}, kMedia[2] = {300, 400};
  struct Case {
    std::vector<std::string> box;
    bool ownBoxIsMedia;  // the case holds for the methods that draw the media box by themselves
    int sizes[4][2];     // pages 1 to 4 (see MakeAbsentBoxesPdf)
    const char* warned;  // a page the terminal and the report name; "" for none
  } const cases[] = {
      // A trim box of no area, one outside the media box: the crop box; one partly outside the
      // crop box: what lies inside it. Page 4 has no trim box, and its crop box no area.
      {{"--box", "trim"}, false, {{kCrop[0], kCrop[1]}, {kCrop[0], kCrop[1]}, {80, 130}, {kMedia[0], kMedia[1]}},
       "page 1: its trim box has no area inside its crop box and counts as absent: the crop box is drawn"},
      {{"--box", "crop"},
       false,
       {{kCrop[0], kCrop[1]}, {kCrop[0], kCrop[1]}, {kCrop[0], kCrop[1]}, {kMedia[0], kMedia[1]}},
       "page 4: its crop box has no area inside its media box and counts as absent: the media box is drawn"},
      // The methods' own boxes: the crop box of the page renderer's, the media box of Ghostscript's.
      {{}, false, {{kCrop[0], kCrop[1]}, {kCrop[0], kCrop[1]}, {kCrop[0], kCrop[1]}, {kMedia[0], kMedia[1]}}, ""},
      {{}, true, {{kMedia[0], kMedia[1]}, {kMedia[0], kMedia[1]}, {kMedia[0], kMedia[1]}, {kMedia[0], kMedia[1]}}, ""},
      {{"--box", "media"},
       false,
       {{kMedia[0], kMedia[1]}, {kMedia[0], kMedia[1]}, {kMedia[0], kMedia[1]}, {kMedia[0], kMedia[1]}},
       ""},
  };
  for (const char* method : kMethods) {
    const bool ownMedia = std::string(method) == "ghostscript" || std::string(method) == "bw";
    for (const Case& c : cases) {
      if (c.box.empty() && c.ownBoxIsMedia != ownMedia) continue;
      const std::string what = std::string(method) + (c.box.empty() ? " with its own box" : " --box " + c.box[1]);
      std::vector<std::string> options = {"--resolution", "72", "--format", "png", "--report", "run.jsonl"};
      options.insert(options.end(), c.box.begin(), c.box.end());
      std::filesystem::remove(t.dir.file("run.jsonl"));
      Outcome said;
      const std::vector<test::Page> pages = Convert(t, method, options, "absent.pdf", ImageFormat::Png, 4, &said);
      ASSERT_EQ(pages.size(), 4u) << what;
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i].width, c.sizes[i][0]) << what << ", page " << i + 1;
        EXPECT_EQ(pages[i].height, c.sizes[i][1]) << what << ", page " << i + 1;
        // Nothing blank: every page shows what it paints.
        const test::Page& page = pages[i];
        EXPECT_NE(Band(page.pixels[page.height / 2 * page.width + page.width / 2]), "white") << what << ", page " << i + 1;
      }
      // A crop box of no area cuts nothing away: the media box is drawn whole; and so is the
      // media box asked, around a crop box that has an area.
      EXPECT_NE(Band(pages[3].pixels[3 * pages[3].width + 3]), "white") << what << ", page 4";
      if (c.box.size() == 2 && c.box[1] == "media") {
        EXPECT_NE(Band(pages[0].pixels[3 * pages[0].width + 3]), "white") << what << ", page 1";
      }
      const std::string report = test::ReadFile(t.dir.file("run.jsonl"));
      if (*c.warned) {
        EXPECT_NE(said.err.find("absent.pdf, " + std::string(c.warned)), std::string::npos)
            << what << ": " << said.err;
        EXPECT_NE(report.find("\"warnings\":[\"" + std::string(c.warned)), std::string::npos) << what << ": " << report;
      } else {
        EXPECT_EQ(said.err.find("counts as absent"), std::string::npos) << what << ": " << said.err;
        EXPECT_EQ(report.find("warnings"), std::string::npos) << what << ": " << report;
      }
    }
  }
}

TEST(PageGeometryTest, WhatThePageLeavesUnpaintedIsTransparent) {
  Terminal t;
  test::MakeCentreSquarePdf(t.dir.file("square.pdf"));
  struct Case {
    const char* method;
    std::vector<std::string> options;
    ImageFormat format;
    int side;  // of the square page written
  } const cases[] = {
      {"ghostscript", {"--format", "png", "-r", "72"}, ImageFormat::Png, 300},
      {"ghostscript", {"--format", "tiff", "--multipage", "-r", "72"}, ImageFormat::Tiff, 300},
      {"acrobat", {"--format", "png", "-r", "72"}, ImageFormat::Png, 300},
      {"gflax", {"--format", "tiff", "-r", "72"}, ImageFormat::Tiff, 300},
      // Resized and turned, the alpha channel goes along.
      {"acrobat", {"--format", "png", "--scale-to", "150", "--rotate", "180"}, ImageFormat::Png, 150},
      {"ghostscript", {"--format", "png", "--box", "crop", "--size", "60x60"}, ImageFormat::Png, 60},
  };
  for (const Case& c : cases) {
    std::string what = c.method;
    for (const std::string& option : c.options) what += " " + option;
    std::vector<std::string> options = {"--transparent"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const std::vector<test::Page> pages = Convert(t, c.method, options, "square.pdf", c.format, 1);
    ASSERT_EQ(pages.size(), 1u) << what;
    const test::Page& page = pages[0];
    ASSERT_EQ(page.width, c.side) << what;
    ASSERT_EQ(page.alpha.size(), page.pixels.size()) << what << ": no alpha channel";
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * page.width + x; };
    EXPECT_EQ(page.alpha[at(2, 2)], 0) << what << ": the corner";
    EXPECT_EQ(page.alpha[at(c.side - 3, c.side - 3)], 0) << what << ": the far corner";
    EXPECT_EQ(page.alpha[at(c.side / 2, c.side / 2)], 255) << what << ": the square";
    EXPECT_EQ(Band(page.pixels[at(c.side / 2, c.side / 2)]), "blue") << what;
  }

  struct Refused {
    std::vector<std::string> options;
    const char* says;
  } const refused[] = {
      {{"--format", "bmp"}, "a transparent ground needs the PNG or TIFF format"},
      {{"--format", "jpeg"}, "a transparent ground needs the PNG or TIFF format"},
      {{"--format", "png", "--depth", "8"}, "its depth cannot be chosen"},
      {{"--format", "png", "--method", "bw"}, "a transparent ground needs another method"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> args = {"--convert", "--transparent", "--output", "out"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back("square.pdf");
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 2) << r.options[1];
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace rastelle
