// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/posix/PosixFiles.h"

namespace rastelle {
namespace {

// One row of the table: a file name, a pattern, and whether MatchesPattern must accept the name.
struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

class PatternTest : public testing::TestWithParam<MatchCase> {};

// Taken together, the rows require that case is ignored ("A.PDF" ~ "*.pdf"), that "*.*" also
// matches a name with no dot, that '?' takes exactly one character ("a.txt" fails "a?.txt"), that
// an empty pattern matches nothing, and that '*' can give characters back ("abcbc" ~ "a*bc").
TEST_P(PatternTest, FollowsTheWindowsRules) {
  const MatchCase& c = GetParam();
  // Streaming the name and pattern makes a failure show which row broke.
  EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatternTest,
    testing::Values(MatchCase{"a.pdf", "*.pdf", true}, MatchCase{"A.PDF", "*.pdf", true},
                    MatchCase{"a.pdf.bak", "*.pdf", false}, MatchCase{"noext", "*.*", true},
                    MatchCase{".hidden", "*.*", true}, MatchCase{"a.pdf", "*..pdf", false},
                    MatchCase{"current-001.jpg", "current*.jpg", true}, MatchCase{"current.pdf", "current*.jpg", false},
                    MatchCase{"a1.txt", "a?.txt", true}, MatchCase{"a.txt", "a?.txt", false},
                    MatchCase{"abc", "a*c", true}, MatchCase{"abcbc", "a*bc", true}, MatchCase{"ab", "a*c", false},
                    MatchCase{"current.PDF", "current.pdf", true}, MatchCase{"x", "", false},
                    MatchCase{"report.pdf", "*", true}, MatchCase{"caf\xc3\xa9.pdf", "*.pdf", true},
                    // Stars and question marks are ordinary characters of a name here.
                    MatchCase{"*star?.pdf", "*.pdf", true}, MatchCase{"*star?-001.jpg", "*.jpg", true},
                    MatchCase{"a*b.pdf", "a*.pdf", true}, MatchCase{"**.pdf", "*.pdf", true}));

// Digit runs compare by value: "current-002" sorts before "current-010" (2 < 10), and
// "current-1000" after "current-999" (1000 > 999), even though '1' < '9' as characters.
TEST(NaturalOrderTest, NumbersSortByValueAndLettersWithoutCase) {
  std::vector<std::string> names = {"current-1000.jpg", "current-101.jpg", "b.pdf", "current-002.jpg",
                                    "A.pdf", "current-999.jpg", "current-010.jpg", "a.pdf"};
  // std::sort needs NaturalLess to be a strict weak ordering. Because std::sort is not stable, the
  // expected "A.pdf" before "a.pdf" only holds if NaturalLess itself orders those two names.
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"A.pdf", "a.pdf", "b.pdf", "current-002.jpg", "current-010.jpg",
                                             "current-101.jpg", "current-999.jpg", "current-1000.jpg"}));
}

}  // namespace
}  // namespace rastelle
