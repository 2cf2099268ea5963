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

}  // namespace
}  // namespace rastelle
