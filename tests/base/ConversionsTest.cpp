// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/Conversions.h"
#include "base/Failure.h"

namespace rastelle {
namespace {

long FailureNumber(auto&& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.number;
  }
  return 0;
}

struct IntCase {
  const char* text;
  long expected;  // the value, or the failure number when fails is set
  bool fails;
};

class ToInt16Test : public testing::TestWithParam<IntCase> {};

TEST_P(ToInt16Test, ConvertsOrFails) {
  const IntCase& c = GetParam();
  if (c.fails)
    EXPECT_EQ(FailureNumber([&] { ToInt16(c.text); }), c.expected) << c.text;
  else
    EXPECT_EQ(ToInt16(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ToInt16Test,
                         testing::Values(IntCase{"0", 0, false}, IntCase{"1", 1, false}, IntCase{" 1 ", 1, false},
                                         IntCase{"-7", -7, false}, IntCase{"+3", 3, false},
                                         IntCase{"2.5", 2, false}, IntCase{"3.5", 4, false},
                                         IntCase{"-2.5", -2, false}, IntCase{"0.49", 0, false},
                                         IntCase{".5", 0, false}, IntCase{"1e2", 100, false},
                                         IntCase{"32767", 32767, false}, IntCase{"-32768", -32768, false},
                                         IntCase{"32767.5", 6, true}, IntCase{"32768", 6, true},
                                         IntCase{"-32769", 6, true}, IntCase{"1e400", 6, true},
                                         IntCase{"", 13, true}, IntCase{"x", 13, true},
                                         IntCase{"abc", 13, true}, IntCase{"1x", 13, true},
                                         IntCase{"1 2", 13, true}, IntCase{".", 13, true},
                                         IntCase{"-", 13, true}));

TEST(ToInt32Test, CoversTheWiderRangeAndTheSameRules) {
  EXPECT_EQ(ToInt32("85"), 85);
  EXPECT_EQ(ToInt32("2147483647"), 2147483647);
  EXPECT_EQ(ToInt32("40.5"), 40);
  EXPECT_EQ(FailureNumber([] { ToInt32("2147483648"); }), 6);
  EXPECT_EQ(FailureNumber([] { ToInt32("abc"); }), 13);
}

struct BoolCase {
  const char* text;
  int expected;  // 0 false, 1 true, -1 fails with 13
};

class ToBoolTest : public testing::TestWithParam<BoolCase> {};

TEST_P(ToBoolTest, ConvertsOrFails) {
  const BoolCase& c = GetParam();
  if (c.expected < 0)
    EXPECT_EQ(FailureNumber([&] { ToBool(c.text); }), 13) << c.text;
  else
    EXPECT_EQ(ToBool(c.text), c.expected == 1) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ToBoolTest,
                         testing::Values(BoolCase{"True", 1}, BoolCase{"False", 0}, BoolCase{"TRUE", 1},
                                         BoolCase{"false", 0}, BoolCase{" True ", 1}, BoolCase{"0", 0},
                                         BoolCase{"1", 1}, BoolCase{"-1", 1}, BoolCase{"0.0", 0},
                                         BoolCase{"2.5", 1}, BoolCase{"maybe", -1}, BoolCase{"", -1},
                                         BoolCase{"Truee", -1}, BoolCase{"yes", -1}));

TEST(LeadingNumberTest, ReadsTheLeadingNumericPart) {
  EXPECT_DOUBLE_EQ(LeadingNumber("3"), 3);
  EXPECT_DOUBLE_EQ(LeadingNumber("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(LeadingNumber("  12 pages"), 12);
  EXPECT_DOUBLE_EQ(LeadingNumber("144dpi"), 144);
  EXPECT_DOUBLE_EQ(LeadingNumber("-1"), -1);
  EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber(""), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber("1e3x"), 1000);
  EXPECT_DOUBLE_EQ(LeadingNumber("7e"), 7);
}

TEST(RoundToInt16Test, HalvesGoToTheEvenNeighbourAndTheRangeHolds) {
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(99999 - 67232), 32767);
  EXPECT_EQ(FailureNumber([] { RoundToInt16(99999); }), 6);
  EXPECT_EQ(FailureNumber([] { RoundToInt16(-32768.6); }), 6);
}

TEST(FormatDash000Test, DashAndAtLeastThreeDigits) {
  EXPECT_EQ(FormatDash000(1), "-001");
  EXPECT_EQ(FormatDash000(42), "-042");
  EXPECT_EQ(FormatDash000(999), "-999");
  EXPECT_EQ(FormatDash000(1000), "-1000");
  EXPECT_EQ(FormatDash000(0), "-000");
}

}  // namespace
}  // namespace rastelle
