// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/NameGroups.h"

#include <gtest/gtest.h>

namespace rastelle {
namespace {

TEST(NameGroupsTest, DocumentsThatMayShareAPageNameGoTogether) {
  const std::string longStem(300, 'x');
  struct Case {
    std::vector<std::string> stems;
    std::vector<int> groups;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {0, 1, 2}},
      {{"report", "other", "report"}, {0, 1, 0}},
      {{"scan1", "scan", "scan12", "scanner"}, {0, 0, 0, 1}},  // scan + 11 = scan1 + 1 = scan11
      {{"scan0001", "scan0002", "scan0003"}, {0, 1, 2}},       // numbered archives stay apart
      {{"a-1", "a"}, {0, 1}},
      {{longStem + "1", "b", longStem + "2"}, {0, 1, 0}},      // cut to fit, they meet
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupsSharingNames(c.stems), c.groups) << testing::PrintToString(c.stems);
}

}  // namespace
}  // namespace rastelle
