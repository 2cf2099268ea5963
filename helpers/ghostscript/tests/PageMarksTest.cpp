// SPDX-License-Identifier: GPL-3.0-or-later
// Which pages of a render that stopped short were drawn whole, and which files hold them,
// from what Ghostscript printed among the page marks; and what is said of the others.

#include <gtest/gtest.h>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "ghostscript/GhostscriptJob.h"

namespace rastelle::ps {
namespace {

TEST(PageMarksTest, APageIsWholeOnceTheNextBeginsAndItsFileIsTheOneItWentOutAs) {
  const PageMarks marks = PageMarks::New();
  const std::string out = marks.end + "\n", begins = marks.begin + "\n";
  const std::string notFound = "   **** Error: Couldn't get page info.\n   **** Error: page not found.\n";
  const std::string missing =
      "   **** Error: Page drawing error occurred.\n"
      "               Could not draw this page at all, page will be missing in the output.\n";
  struct Case {
    const char* what;
    std::string printed;
    std::vector<int> files;
  } cases[] = {
      {"every page", begins + begins + out + begins + "Page 2\n" + out + begins, {1, 2}},
      {"stopped while the second page went out", begins + out + begins + out, {1, 0}},
      {"stopped while the second page was drawn", begins + out + begins + begins, {1}},
      {"an error after the first page", begins + out + begins + "Error: /undefined in --runpdf--\n", {1}},
      {"a page left out, and the next one in its file", out + begins + notFound + out + begins, {1, 0, 2}},
      {"no page at all", notFound + notFound, {0, 0}},
      // A page that failed may or may not have taken a file number.
      {"a page that could not be put out", out + begins + out + missing + begins + out + begins, {1, 0, 0}},
      {"one that failed before it went out", out + begins + missing + out + begins, {1, 0, 0}},
      {"marks within a line", "Page 1" + out + "Page 2" + begins, {1}},
      {"another render's marks", PageMarks::New().end + "\n" + PageMarks::New().begin + "\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PagesDrawnWhole(c.printed, marks), c.files) << c.what;
  EXPECT_EQ(marks.without("GPL Ghostscript\n" + begins + out + "Page 2\n" + begins + notFound),
            "GPL Ghostscript\nPage 2\n" + notFound);
}

TEST(PageMarksTest, ThePagesNotKeptAreNamedOnceByNumber) {
  const PageOrder all = OrderOf({"in.pdf"}, 12);
  struct Case {
    std::vector<bool> kept;
    int asked;
    PageOrder order;
    int pages;
    std::string text;
    int lost;
  } cases[] = {
      {{true}, 3, all, 3, "pages 2-3 of 3 were not converted", 2},
      {{true, false, true}, 3, all, 3, "page 2 of 3 was not converted", 1},
      {{false, true, false, false, true, true, false}, 9, all, 9, "pages 1,3-4,7-9 of 9 were not converted", 6},
      {{true, true}, 0, all, 0, "pages 3- were not converted", 2},  // how many the document has is not known
      {{true, false, true}, 4, OrderOf({"-sPageList=2,5-7", "in.pdf"}, 12), 12, "pages 5,7 of 12 were not converted", 2},
      {{true}, 3, OrderOf({"-dFirstPage=4", "-dLastPage=6", "in.pdf"}, 12), 12, "pages 5-6 of 12 were not converted", 2},
      {{true}, 2, OrderOf({"-sPageList=even", "in.pdf"}, 12), 12, "some of the pages asked for were not converted", 2},
  };
  for (const Case& c : cases) {
    const Lost lost = LostPages(c.kept, c.asked, c.order, c.pages);
    EXPECT_EQ(lost.text, c.text);
    EXPECT_EQ(lost.pages, c.lost) << c.text;
  }
}

// Ghostscript does not notice every write that failed: a page file cut short is no page.
TEST(PageMarksTest, APageFileIsFinishedOnlyWithAllOfItThere) {
  test::TempDir dir;
  const std::string bitmap(6, '\0');  // 12 x 3 pixels of black and white: two bytes a row
  struct Case {
    const char* name;
    std::string bytes;
    bool finished;
  } cases[] = {
      {"a.jpg", "\xFF\xD8 pixels \xFF\xD9", true},
      {"b.jpg", "\xFF\xD8 pixels", false},
      {"a.pgm", "P5\n# made by a test\n3 2\n255\n" + std::string(6, 'x'), true},
      {"b.pgm", "P5\n3 2\n255\n" + std::string(5, 'x'), false},
      {"a.ppm", "P6 2 1 255\n" + std::string(6, 'x'), true},
      {"b.ppm", "P6 2 1 255\n" + std::string(3, 'x'), false},
      {"a.pbm", "P4\n12 3\n" + bitmap, true},
      {"b.pbm", "P4\n12 3\n" + bitmap.substr(1), false},
      {"a.bmp", std::string("BM\x0A\0\0\0", 6) + "xxxx", true},
      {"b.bmp", std::string("BM\x0B\0\0\0", 6) + "xxxx", false},
  };
  for (const Case& c : cases) {
    dir.write(c.name, c.bytes);
    EXPECT_EQ(Finished(dir.file(c.name)), c.finished) << c.name;
  }
}

}  // namespace
}  // namespace rastelle::ps
