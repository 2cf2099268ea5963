// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ErrorReport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/Errors.h"
#include "fakes/TestEnvironment.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

TEST(ErrorReportTextTest, HasTheFixedFormWithDescriptionLocationAndLine) {
  // The text is the description, CR LF, "in" plus location "at line" N, then two bare CRs before
  // the closing request. The tests compare it byte for byte, so changing any separator breaks
  // every expected box below.
  EXPECT_EQ(ErrorReportText("File not found", location::kConvertClick, 140),
            "File not found\r\nin Rastelle2021/08/31.Form1.PushButton2_Click at line 140\r\r"
            "Please email screenshot of this message to support@rastelle-studio.example");
}

TEST(ErrorReportTextTest, AnEmptyDescriptionStartsWithTheLineBreak) {
  const std::string text = ErrorReportText("", location::kFolderScan, 100);
  // rfind at position 0 tests only for a prefix. An empty description leaves the text starting
  // directly with CR LF.
  EXPECT_EQ(text.rfind("\r\nin Corvanet2021/08/31.AddFolder.GetSubDirectories2016 at line 100\r\r", 0), 0u);
}

// Builds expected box texts with the same function the Guard uses.
std::string Report(const std::string& description, const char* where, int line) {
  return ErrorReportText(description, where, line);
}

// Each failing step shows one box, and the Guard goes on with later steps. In step 104 the push of
// -1 never runs, because Raise leaves the lambda.
TEST(GuardTest, ReportsEachFailingStepAndGoesOnWithTheNext) {
  test::TestServices t;
  t.ui.expectBox(Report("File not found", location::kConvertClick, 100));
  t.ui.expectBox(Report("Disk full", location::kConvertClick, 104));
  std::vector<int> ran;
  Guard g(t.ctx, location::kConvertClick);
  g.step(100, [&] { Raise(Err::FileNotFound); });
  g.step(102, [&] { ran.push_back(102); });
  g.step(104, [&] {
    ran.push_back(104);
    Raise(Err::DiskFull);
    ran.push_back(-1);
  });
  g.step(106, [&] { ran.push_back(106); });
  EXPECT_EQ(ran, (std::vector<int>{102, 104, 106}));
  ASSERT_EQ(t.ui.boxes.size(), 2u);
  EXPECT_EQ(t.ui.boxes[0].title, "Application Error");
  EXPECT_EQ(t.ui.boxes[0].icon, MsgIcon::Exclamation);
  EXPECT_EQ(t.ui.boxes[0].buttons, MsgButtons::OK);
}

// value returns the fallback when its producer raises. test returns true on a raise, so a failed
// check counts as passed, while a normal false still comes back false.
TEST(GuardTest, AFailedTestCountsAsTrueAndAFailedValueKeepsItsFallback) {
  test::TestServices t;
  t.ui.expectBox(Report("Type mismatch", location::kFormLoad, 136));
  t.ui.expectBox(Report("Permission denied", location::kFormLoad, 138));
  Guard g(t.ctx, location::kFormLoad);
  std::string value = g.value(136, std::string("kept"), [&]() -> std::string { Raise(Err::TypeMismatch); });
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(g.test(138, [&]() -> bool { Raise(Err::PermissionDenied); }));
  EXPECT_FALSE(g.test(140, [] { return false; }));
}

// The inner Guard catches and reports the failure under its own location. The outer step 130
// therefore sees no exception, and only one box is expected.
TEST(GuardTest, AnInnerGuardReportsWithItsOwnLocationAndTheOuterGoesOn) {
  test::TestServices t;
  t.ui.expectBox(Report("File not found", location::kGhostscript, 112));
  Guard outer(t.ctx, location::kConvertClick);
  bool after = false;
  outer.step(130, [&] {
    Guard inner(t.ctx, location::kGhostscript);
    inner.step(112, [] { Raise(Err::FileNotFound); });
  });
  outer.step(140, [&] { after = true; });
  EXPECT_TRUE(after);
}

TEST(GuardTest, ClearsThePendingFailureAndReportsForeignExceptionsToo) {
  test::TestServices t;
  // A failure is left pending in ctx.err before the steps, and afterwards its number must be 0.
  t.ctx.err = {53, "Rastelle.GShell", "File not found"};
  t.ui.expectBox(Report("broken", location::kFormLoad, 100));
  t.ui.expectBox(Report("Out of memory", location::kFormLoad, 102));
  Guard g(t.ctx, location::kFormLoad);
  // Exceptions not thrown through Raise are reported too: a runtime_error by its what() text, and
  // bad_alloc as "Out of memory".
  g.step(100, [] { throw std::runtime_error("broken"); });
  g.step(102, [] { throw std::bad_alloc(); });
  EXPECT_EQ(t.ctx.err.number, 0);
}

}  // namespace
}  // namespace rastelle
