// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunReport.h"

#include <gtest/gtest.h>

namespace rastelle {
namespace {

TEST(HoldsReportLinesTest, TellsAReportFromOtherFilesByItsLinesAlone) {
  const std::string line =
      "{\"input\":\"/a.pdf\",\"status\":\"converted\",\"pages\":[],\"error\":\"\",\"seconds\":1}\n";
  struct Case {
    std::string start;
    bool whole;
    bool report;
  };
  const Case cases[] = {
      {"", true, true},
      {line, true, true},
      {line + line, true, true},
      {line + line.substr(0, 30), true, true},  // a last line cut short where the disk was full
      // The bytes looked at end inside a line: what is there must begin a report's line.
      {line + "{\"in", false, true},
      {line + line.substr(0, 30), false, true},
      {line + "{\"ot", false, false},
      {line + "{\"in", true, false},
      {"%PDF-1.4\n", true, false},
      {"%PDF-1.4\n%\xe2\xe3\xcf\xd3", false, false},
      {"shopping list\n", true, false},
      {line + "shopping list\n", true, false},
      {"\n", true, false},
      {line + "\n" + line, true, false},
      {"{\"file\":\"/a.pdf\"}\n", true, false},
      {" " + line, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsReportLines(c.start, c.whole), c.report) << c.start << " " << c.whole;
}

}  // namespace
}  // namespace rastelle
