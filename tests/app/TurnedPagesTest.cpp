// SPDX-License-Identifier: GPL-3.0-or-later
// A page set to show turned (/Rotate) comes out as a viewer shows it, whichever method draws it.

#include <gtest/gtest.h>

#include <algorithm>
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

// Which quarter of the page holds most of its dark pixels: 0 top left, 1 top right,
// 2 bottom right, 3 bottom left.
int DarkQuarter(const test::Page& page) {
  int dark[4] = {};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      if (page.pixels[static_cast<std::size_t>(y) * page.width + x][0] >= 128) continue;
      const bool right = 2 * x >= page.width, bottom = 2 * y >= page.height;
      ++dark[bottom ? (right ? 2 : 3) : (right ? 1 : 0)];
    }
  return static_cast<int>(std::max_element(dark, dark + 4) - dark);
}

TEST(TurnedPagesTest, EveryMethodShowsEachQuarterTurnAsAViewerDoes) {
  Terminal t;
  test::MakeFourTurnsPdf(t.dir.file("turns.pdf"));
  // Turned clockwise by a quarter at a time, the top left corner goes round the page.
  struct Expected {
    int width, height, quarter;
  } const expected[] = {{300, 200, 0}, {200, 300, 1}, {300, 200, 2}, {200, 300, 3}};
  for (const char* method : {"ghostscript", "bw", "acrobat", "gflax"}) {
    std::filesystem::remove_all(t.dir.file("out"));
    std::filesystem::create_directories(t.dir.file("out"));
    const Outcome o = t.run({"--convert", "--method", method, "--page-count", "4", "--resolution", "72", "--format",
                             "png", "--output", "out", "turns.pdf"});
    ASSERT_EQ(o.status, 0) << method << ": " << o.err;
    const std::vector<std::string> pages = t.outputs();
    ASSERT_EQ(pages.size(), 4u) << method;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const test::Page page = test::ReadPngPage(t.dir.file("out/" + pages[i]));
      EXPECT_EQ(page.width, expected[i].width) << method << " " << pages[i];
      EXPECT_EQ(page.height, expected[i].height) << method << " " << pages[i];
      EXPECT_EQ(DarkQuarter(page), expected[i].quarter) << method << " " << pages[i];
    }
  }
}

// --rotate turns pages further, clockwise, with every method and on every path a page takes:
// decoded from a JPEG, a bitmap the renderer would have written itself, a book of pages, a
// JPEG written again.
TEST(TurnedPagesTest, RotateTurnsThePagesFurtherWithEveryMethod) {
  Terminal t;
  test::MakeFourTurnsPdf(t.dir.file("turns.pdf"));
  struct Case {
    const char* method;
    std::vector<std::string> options;
    int degrees;
    ImageFormat format;
  } const cases[] = {
      {"ghostscript", {"--format", "png"}, 90, ImageFormat::Png},
      {"ghostscript", {"--lossless"}, 180, ImageFormat::Bmp},
      {"bw", {"--lossless", "--depth", "1"}, 270, ImageFormat::Bmp},
      {"bw", {}, 90, ImageFormat::Bmp},
      {"acrobat", {"--format", "png", "--depth", "8"}, 180, ImageFormat::Png},
      {"gflax", {"--format", "tiff", "--multipage"}, 270, ImageFormat::Tiff},
      // A JPEG page turned is written again, not kept as the renderer wrote it.
      {"ghostscript", {"--format", "jpeg"}, 270, ImageFormat::Jpeg},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.method) + " --rotate " + std::to_string(c.degrees);
    std::filesystem::remove_all(t.dir.file("out"));
    std::filesystem::create_directories(t.dir.file("out"));
    std::vector<std::string> args = {"--convert", "--method", c.method, "--page-count", "4", "--resolution", "72",
                                     "--rotate", std::to_string(c.degrees), "--output", "out"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("turns.pdf");
    const Outcome o = t.run(args);
    ASSERT_EQ(o.status, 0) << what << ": " << o.err;
    std::vector<test::Page> pages;
    for (const std::string& name : t.outputs()) {
      if (c.format == ImageFormat::Tiff) {
        pages = test::ReadTiffPages(t.dir.file("out/" + name));
      } else {
        pages.push_back(test::ReadPage(c.format, t.dir.file("out/" + name)));
      }
    }
    ASSERT_EQ(pages.size(), 4u) << what;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const int shown = (static_cast<int>(i) * 90 + c.degrees) % 360;  // the PDF's own turn, then ours
      EXPECT_EQ(pages[i].width, shown % 180 == 0 ? 300 : 200) << what << ", page " << i + 1;
      EXPECT_EQ(pages[i].height, shown % 180 == 0 ? 200 : 300) << what << ", page " << i + 1;
      EXPECT_EQ(DarkQuarter(pages[i]), shown / 90) << what << ", page " << i + 1;
    }
  }
  const Outcome odd = t.run({"--convert", "--rotate", "45", "turns.pdf"});
  EXPECT_EQ(odd.status, 2);
  EXPECT_NE(odd.err.find("--rotate takes 90, 180 or 270"), std::string::npos) << odd.err;
}

}  // namespace
}  // namespace rastelle
