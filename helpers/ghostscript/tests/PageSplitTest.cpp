// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/PageSplit.h"

#include <gtest/gtest.h>

namespace rastelle::ps {
namespace {

// OutputPattern::Parse accepts exactly one integer page field, with an optional zero-padded width,
// and "%%" for a literal percent sign; text() gives back the pattern as written.
TEST(OutputPatternTest, FormatsOnePageFieldAndRefusesAnythingElse) {
  auto p = OutputPattern::Parse("current-%03d.jpg");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->format(7), "current-007.jpg");
  // The width in %03d is only a minimum: 1234 is written out in full, not cut to three digits.
  EXPECT_EQ(p->format(1234), "current-1234.jpg");
  EXPECT_EQ(OutputPattern::Parse("dir/p-%d-100%%.pgm")->format(12), "dir/p-12-100%.pgm");
  for (const char* same : {"dir/p-%d-100%%.pgm", "current-%03d.jpg"}) EXPECT_EQ(OutputPattern::Parse(same)->text(), same);
  // Each one is refused: no field, a field that is not d, two fields, a lone percent at the end, a
  // left-justify flag, and %n.
  for (const char* bad : {"plain.jpg", "a-%s.jpg", "%d-%d.jpg", "a-%x.jpg", "a-%", "%-5d.jpg", "%n"})
    EXPECT_FALSE(OutputPattern::Parse(bad)) << bad;
}

// Five pages are split as 3 and 2, the first half getting the odd one.
TEST(PlanSplitTest, SharesThePagesAndSendsTheSecondHalfToTheScratchFolder) {
  const std::vector<std::string> args{"-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-dJPEGQ=85",
                                      "-sOutputFile=current-%03d.jpg", "-r300", "current.pdf"};
  auto plan = PlanSplit(args, 5, ".gs-x");
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->firstPages, 3);
  EXPECT_EQ(plan->secondPages, 2);
  // The page range goes just before the input file, which stays last.
  EXPECT_EQ(plan->first, (std::vector<std::string>{"-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-dJPEGQ=85",
                                                   "-sOutputFile=current-%03d.jpg", "-r300", "-dFirstPage=1",
                                                   "-dLastPage=3", "current.pdf"}));
  EXPECT_EQ(plan->second[4], "-sOutputFile=.gs-x/current-%03d.jpg");
  EXPECT_EQ(plan->second[6], "-dFirstPage=4");
  EXPECT_EQ(plan->second[7], "-dLastPage=5");
  // The second half numbers its files from 1, so its second file holds page 5.
  EXPECT_EQ(plan->secondOutput.format(2), ".gs-x/current-002.jpg");
  // That file's final name is output.format(firstPages + 2): 3 + 2 gives current-005.jpg.
  EXPECT_EQ(plan->output.format(plan->firstPages + 2), "current-005.jpg");
}

// WithSafer puts one -dSAFER first and drops -dNOSAFER and -dDELAYSAFER. ResolutionOf takes the
// larger of two axes (150x600 gives 600) and 72 when none is given.
TEST(GhostscriptArgumentsTest, FileAccessIsAlwaysRestrictedAndTheResolutionRead) {
  EXPECT_EQ(WithSafer({"-dBATCH", "-r300", "in.pdf"}), (std::vector<std::string>{"-dSAFER", "-dBATCH", "-r300", "in.pdf"}));
  EXPECT_EQ(WithSafer({"-dSAFER", "in.pdf"}), (std::vector<std::string>{"-dSAFER", "in.pdf"}));
  EXPECT_EQ(WithSafer({"-dNOSAFER", "-dDELAYSAFER", "in.pdf"}), (std::vector<std::string>{"-dSAFER", "in.pdf"}));
  EXPECT_EQ(ResolutionOf({"-r300", "in.pdf"}), 300);
  EXPECT_EQ(ResolutionOf({"-r150x600", "in.pdf"}), 600);
  EXPECT_EQ(ResolutionOf({"-dBATCH", "in.pdf"}), 72);
}

// No split for one page, no page field, a page choice already made, no input or no output.
TEST(PlanSplitTest, LeavesAloneWhatItCannotShare) {
  const std::vector<std::string> base{"-sOutputFile=current-%03d.jpg", "current.pdf"};
  EXPECT_FALSE(PlanSplit(base, 1, "s")) << "one page";
  EXPECT_FALSE(PlanSplit({"-sOutputFile=one.jpg", "current.pdf"}, 4, "s")) << "no page field";
  EXPECT_FALSE(PlanSplit({"-dFirstPage=2", "-sOutputFile=c-%d.jpg", "current.pdf"}, 4, "s"));
  EXPECT_FALSE(PlanSplit({"-sOutputFile=c-%d.jpg", "-q"}, 4, "s")) << "no input";
  EXPECT_FALSE(PlanSplit({"current.pdf"}, 4, "s")) << "no output";
}

TEST(GhostscriptArgumentsTest, CountsThePagesAChoiceOfPagesRenders) {
  struct Case {
    std::vector<std::string> args;
    int pages, rendered;
  } cases[] = {
      {{"in.pdf"}, 12, 12},
      {{"-sPageList=1-3,7,10-", "in.pdf"}, 12, 7},
      {{"-sPageList=2,2,3", "in.pdf"}, 12, 2},
      {{"-sPageList=5-9", "in.pdf"}, 3, 0},
      {{"-sPageList=odd", "in.pdf"}, 12, 1},  // Ghostscript's to count: at least one
      {{"-dFirstPage=3", "-dLastPage=20", "in.pdf"}, 12, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderedPages(c.args, c.pages), c.rendered) << c.args.front();
    // In these cases, every argument before the input chooses pages.
    EXPECT_EQ(SelectsPages(c.args), c.args.size() > 1) << c.args.front();
  }
}

}  // namespace
}  // namespace rastelle::ps
