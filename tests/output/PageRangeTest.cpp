// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "output/PageRange.h"

namespace rastelle {
namespace {

// A range text, the page count it is applied to, and the pages it must give.
struct PagesCase {
  const char* text;
  int pageCount;
  std::vector<int> pages;
};

class PageRangePagesTest : public testing::TestWithParam<PagesCase> {};

// pagesOf gives the named pages that exist, ascending and each once.
TEST_P(PageRangePagesTest, NamesThesePagesAscendingEachOnce) {
  const PagesCase& c = GetParam();
  std::string error;
  const auto range = PageRange::Parse(c.text, error);
  ASSERT_TRUE(range) << c.text << ": " << error;
  EXPECT_EQ(range->pagesOf(c.pageCount), c.pages) << c.text << " of " << c.pageCount;
}

// Overlaps and repeats merge, and an open end runs to the last page. Pages past the count drop
// out, so 3- of 2 pages is empty. Blanks around items and dashes are allowed. With no pages, every
// range names none. The largest page accepted is 1,000,000.
INSTANTIATE_TEST_SUITE_P(
    Table, PageRangePagesTest,
    testing::Values(PagesCase{"1-3,7,10-", 12, {1, 2, 3, 7, 10, 11, 12}}, PagesCase{"last", 12, {12}},
                    PagesCase{"odd", 7, {1, 3, 5, 7}}, PagesCase{"even", 7, {2, 4, 6}},
                    PagesCase{"odd,even", 4, {1, 2, 3, 4}}, PagesCase{"1-3,2", 12, {1, 2, 3}},
                    PagesCase{"7,3,7,1-2", 12, {1, 2, 3, 7}}, PagesCase{"2-6,4-9", 12, {2, 3, 4, 5, 6, 7, 8, 9}},
                    PagesCase{"last,12", 12, {12}}, PagesCase{"even,1-3", 8, {1, 2, 3, 4, 6, 8}},
                    PagesCase{"odd,4-5,last", 10, {1, 3, 4, 5, 7, 9, 10}}, PagesCase{"3-", 2, {}},
                    PagesCase{"1 - 3 , 5", 12, {1, 2, 3, 5}}, PagesCase{"\t2 ,last ", 3, {2, 3}},
                    PagesCase{"5-9", 3, {}}, PagesCase{"2-9", 3, {2, 3}}, PagesCase{"0300", 400, {300}},
                    PagesCase{"1000000", 1'000'000, {1'000'000}}, PagesCase{"1-,last", 3, {1, 2, 3}},
                    PagesCase{"last", 0, {}}, PagesCase{"odd", 0, {}}, PagesCase{"1-", 0, {}}));

// A refused text and the part of its one-line error that must quote the bad item.
struct RefusedCase {
  const char* text;
  const char* names;  // the error quotes this much of the text
};

class PageRangeRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(PageRangeRefusedTest, SaysWhatIsWrongInOneLineNamingTheItem) {
  const RefusedCase& c = GetParam();
  std::string error;
  EXPECT_FALSE(PageRange::Parse(c.text, error)) << c.text;
  EXPECT_NE(error.find(c.names), std::string::npos) << c.text << " -> " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Each refusal names the single bad item, as 5-3 inside 1,5-3,8 shows. An empty item, a missing
// first page, a number past 1,000,000, last used as a range end, signs, decimals and other
// separators are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PageRangeRefusedTest,
    testing::Values(RefusedCase{"5-3", "\"5-3\" runs backwards"}, RefusedCase{"1,5-3,8", "\"5-3\""},
                    RefusedCase{"abc", "\"abc\""}, RefusedCase{"0", "\"0\""}, RefusedCase{"2-0", "\"2-0\""},
                    RefusedCase{"-3", "\"-3\" has no first page"}, RefusedCase{"", "no pages"},
                    RefusedCase{"  ", "no pages"}, RefusedCase{",", "empty item"}, RefusedCase{"1,,2", "empty item"},
                    RefusedCase{"1,", "empty item"}, RefusedCase{"3-x", "\"3-x\""},
                    RefusedCase{"99999999999", "\"99999999999\" is past the largest page"},
                    RefusedCase{"1000001", "\"1000001\""}, RefusedCase{"2-99999999999", "\"99999999999\""},
                    RefusedCase{"last-2", "\"last-2\""}, RefusedCase{"1 2", "\"1 2\""}, RefusedCase{"+3", "\"+3\""},
                    RefusedCase{"1.5", "\"1.5\""}, RefusedCase{"1-2-3", "\"1-2-3\""}, RefusedCase{"Last", "\"Last\""},
                    RefusedCase{"1;2", "\"1;2\""}));

// atMostOnePage judges the text alone: 2,2 and 4-4 name one page, but 1,last counts as more, even
// though on a one-page document it names one.
TEST(PageRangeTest, KnowsWhenItNeverNamesMoreThanOnePage) {
  for (const char* one : {"3", "last", "2,2", "4-4", " last , last"}) {
    std::string error;
    // Parse is dereferenced unchecked, so every text in these lists must parse.
    EXPECT_TRUE(PageRange::Parse(one, error)->atMostOnePage()) << one;
  }
  for (const char* more : {"1-2", "3-", "odd", "even", "1,last", "2,3"}) {
    std::string error;
    EXPECT_FALSE(PageRange::Parse(more, error)->atMostOnePage()) << more;
  }
}

}  // namespace
}  // namespace rastelle
