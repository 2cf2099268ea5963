// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/Form1.h"
#include "fakes/StartedForm.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

using Started = test::StartedForm;

// One row per method button. It holds the button as a member pointer, the code it stores, whether
// the GflAx fields (Frame2 and both labels) are enabled, and whether the quality frame is enabled.
struct MethodCase {
  OptionButton Form1::*button;
  const char* code;
  bool gflaxFields;
  bool quality;
};

class MethodButtonTest : public testing::TestWithParam<MethodCase> {};

// Each row's button is switched on after Option4, so every enabling rule has to change for the
// other three.
TEST_P(MethodButtonTest, StoresItsCodeAndAppliesTheEnablingRules) {
  const MethodCase& c = GetParam();
  Started s;
  // Start from GflAx so that every rule has something to change.
  s.f.Option4.setValue(true);
  (s.f.*c.button).setValue(true);
  EXPECT_EQ(s.t.store.get(key::kOption), c.code);
  EXPECT_EQ(s.f.Frame2.enabled(), c.gflaxFields);
  EXPECT_EQ(s.f.Label3.foreColor(), c.gflaxFields ? kColorBlack : kColorGrayText);
  EXPECT_EQ(s.f.Label1.foreColor(), c.gflaxFields ? kColorBlack : kColorGrayText);
  EXPECT_EQ(s.f.Frame5.enabled(), c.quality);
}

// Only Option4 enables the GflAx fields. Option2 and Option4 enable the quality frame.
INSTANTIATE_TEST_SUITE_P(Table, MethodButtonTest,
                         testing::Values(MethodCase{&Form1::Option2, "1", false, true},
                                         MethodCase{&Form1::Option3, "2", false, false},
                                         MethodCase{&Form1::Option1, "3", false, false},
                                         MethodCase{&Form1::Option4, "4", true, true}));

// Ticking Check5 while Option1 is selected moves the choice to Option2, stores "1" as the option
// and disables Option1. Unticking only enables Option1 again.
TEST(FirstPageOnlyTest, TickingItWithAcrobatSelectedFallsBackToGhostscript) {
  Started s;
  s.f.Option1.setValue(true);
  s.f.Check5.setValue(1);
  EXPECT_TRUE(s.f.Option2.value());
  EXPECT_FALSE(s.f.Option1.value());
  EXPECT_FALSE(s.f.Option1.enabled());
  EXPECT_EQ(s.t.store.get(key::kOption), "1");
  EXPECT_EQ(s.t.store.get(key::kFirstPageOnly), "1");
  EXPECT_TRUE(s.f.Frame5.enabled());

  s.f.Check5.setValue(0);
  EXPECT_TRUE(s.f.Option1.enabled());
  EXPECT_TRUE(s.f.Option2.value()) << "the earlier method is not restored";
  EXPECT_EQ(s.t.store.get(key::kFirstPageOnly), "0");
}

// With Option4 selected, ticking Check5 keeps Option4 and stores "4", and only Option1 is
// disabled.
TEST(FirstPageOnlyTest, TickingItWithGflAxOnlyDisablesAcrobat) {
  Started s;
  s.f.Option4.setValue(true);
  s.f.Check5.setValue(1);
  EXPECT_TRUE(s.f.Option4.value());
  EXPECT_FALSE(s.f.Option1.enabled());
  EXPECT_EQ(s.t.store.get(key::kOption), "4");
}

// Both ends, 0 and 100, appear in the caption and are stored as plain numbers.
TEST(QualitySliderTest, TheFrameShowsAndTheStoreKeepsEveryValue) {
  Started s;
  for (int value : {40, 0, 100}) {
    s.f.Slider2.setValue(value);
    EXPECT_EQ(s.f.Frame5.caption(), "Output Quality: " + std::to_string(value) + "%");
    EXPECT_EQ(s.t.store.get(key::kQuality), std::to_string(value));
  }
  // A click stores the slider's current value, 100 after the loop, over whatever the store held.
  s.t.store.set(key::kQuality, "stale");
  s.f.Slider2.click();
  EXPECT_EQ(s.t.store.get(key::kQuality), "100") << "a click stores the value too";
}

// Both fields are stored as typed, with no check, so "abc" and an empty text are kept.
TEST(GflAxFieldsTest, WhateverIsTypedIsStored) {
  Started s;
  s.f.Combo_Resolution.setText("300");
  s.f.Txt_Pages.setText("abc");
  EXPECT_EQ(s.t.store.get(key::kResolution), "300");
  EXPECT_EQ(s.t.store.get(key::kPages), "abc");
  s.f.Txt_Pages.setText("");
  EXPECT_EQ(s.t.store.get(key::kPages), "");
}

TEST(QualityNoteTest, ShowsTheSameNoteWhicheverMethodIsSelected) {
  Started s;
  const std::string note =
      "This output quality control works with the Ghostscript Method and GflAx Method features.";
  // PushButton3 shows the same note once for each method, giving two boxes, each with OK, no icon
  // and the program's title.
  for (OptionButton* method : {&s.f.Option2, &s.f.Option3}) {
    method->setValue(true);
    s.t.ui.expectBox(note);
    s.f.PushButton3.click();
  }
  ASSERT_EQ(s.t.ui.boxes.size(), 2u);
  EXPECT_EQ(s.t.ui.boxes[0].title, "Rastelle");
  EXPECT_EQ(s.t.ui.boxes[0].icon, MsgIcon::None);
  EXPECT_EQ(s.t.ui.boxes[0].buttons, MsgButtons::OK);
}

}  // namespace
}  // namespace rastelle
