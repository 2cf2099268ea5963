// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/Form1.h"
#include "fakes/StartedForm.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

using Started = test::StartedForm;

// An empty answer from the folder picker counts as a cancel. The picker opens at the stored last
// folder, and neither that key nor the output field nor its key changes.
TEST(OutputFolderButtonTest, CancellingChangesNothing) {
  Started s;
  s.t.store.set(key::kLastFolderDot, "/data/last");
  s.t.ui.answerFolder("");
  s.f.PushButton7.click();
  // pickerStarts records the folder each picker opened at.
  EXPECT_EQ(s.t.ui.pickerStarts, (std::vector<std::string>{"/data/last"}));
  EXPECT_EQ(s.f.Text1.text(), "/home/ann/Desktop/");
  EXPECT_EQ(s.t.store.get(key::kLastFolderDot), "/data/last");
  EXPECT_EQ(s.t.store.get(key::kOutputFolder), "/home/ann/Desktop/");
}

// The chosen folder is remembered without a trailing separator. The output field and its key get
// it with one separator added.
TEST(OutputFolderButtonTest, AChosenFolderIsRememberedAndShownWithASeparator) {
  Started s;
  s.t.ui.answerFolder("/data/out");
  s.f.PushButton7.click();
  EXPECT_EQ(s.t.store.get(key::kLastFolderDot), "/data/out");
  EXPECT_EQ(s.f.Text1.text(), "/data/out/");
  EXPECT_EQ(s.t.store.get(key::kOutputFolder), "/data/out/");

  s.t.ui.answerFolder("");
  s.f.PushButton7.click();
  EXPECT_EQ(s.t.ui.pickerStarts.back(), "/data/out") << "the next picker opens where the last one ended";
}

// The root "/" is kept as it is, with no second separator added.
TEST(OutputFolderButtonTest, TheRootStaysAsItIsAndTrailingSeparatorsGo) {
  Started s;
  s.t.ui.answerFolder("/");
  s.f.PushButton7.click();
  EXPECT_EQ(s.f.Text1.text(), "/");
  EXPECT_EQ(s.t.store.get(key::kLastFolderDot), "/");

  // "/data/out//" loses both trailing separators before it is remembered, and then gains exactly
  // one for the field.
  s.t.ui.answerFolder("/data/out//");
  s.f.PushButton7.click();
  EXPECT_EQ(s.t.store.get(key::kLastFolderDot), "/data/out");
  EXPECT_EQ(s.f.Text1.text(), "/data/out/");
}

// Option6 stores "False" and "True" together, disables Frame4 and leaves PushButton7 out of reach.
// Option5 stores the opposite pair and makes Text1 reachable again.
TEST(SaveOptionTest, BothKeysAreStoredTogetherAndTheFieldFollows) {
  Started s;
  s.f.Option6.setValue(true);
  EXPECT_EQ(s.t.store.get(key::kIntoOutputFolder), "False");
  EXPECT_EQ(s.t.store.get(key::kBesideSource), "True");
  EXPECT_FALSE(s.f.Frame4.enabled());
  EXPECT_FALSE(s.f.PushButton7.reachable());

  s.f.Option5.setValue(true);
  EXPECT_EQ(s.t.store.get(key::kIntoOutputFolder), "True");
  EXPECT_EQ(s.t.store.get(key::kBesideSource), "False");
  EXPECT_TRUE(s.f.Text1.reachable());
}

// Each text set is stored straight away, including the empty one.
TEST(OutputFieldTest, EveryTextTypedIsStoredIncludingTheEmptyOne) {
  Started s;
  for (const char* text : {"/d", "/da", ""}) {
    s.f.Text1.setText(text);
    EXPECT_EQ(s.t.store.get(key::kOutputFolder), text);
  }
}

}  // namespace
}  // namespace rastelle
