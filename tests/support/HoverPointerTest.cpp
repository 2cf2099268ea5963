// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/Form1.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::TestServices;

// The pointer is checked after each hover in turn: a push button sets the custom pointer, a frame
// puts back the default, and a text field does the same even right after a button has set the
// custom one.
TEST(HoverPointerTest, HandOverButtonsArrowOverFramesAndFields) {
  TestServices t;
  Form1 f(t.ctx);
  f.PushButton2.mouseMove({});
  EXPECT_EQ(f.form.mousePointer(), pointer::kCustom);
  f.Frame6.mouseMove({});
  EXPECT_EQ(f.form.mousePointer(), pointer::kDefault);
  f.PushButton7.mouseMove({});
  f.Txt_Pages.mouseMove({});
  EXPECT_EQ(f.form.mousePointer(), pointer::kDefault);
}

TEST(HoverPointerTest, ControlsWithoutAHandlerLeaveTheHandAsItIs) {
  TestServices t;
  Form1 f(t.ctx);
  f.PushButton1.mouseMove({});
  // Only PushButton1 changes the pointer here; hovering the option, check box, slider, combo,
  // label and progress bar afterwards must keep the custom pointer it set.
  for (Control* c : std::initializer_list<Control*>{&f.Option1, &f.Check5, &f.Slider2, &f.Combo_Resolution,
                                                    &f.Label1, &f.ProgressBar1})
    c->mouseMove({});
  EXPECT_EQ(f.form.mousePointer(), pointer::kCustom);
}

TEST(HoverPointerTest, NothingReplacesTheHourglass) {
  TestServices t;
  Form1 f(t.ctx);
  f.form.setMousePointer(pointer::kHourglass);
  // Every control on the form is hovered while the hourglass shows, and none may replace it; once
  // the default is back, a button sets the custom pointer again.
  for (Control* c : f.allControls()) c->mouseMove({});
  EXPECT_EQ(f.form.mousePointer(), pointer::kHourglass);
  f.form.setMousePointer(pointer::kDefault);
  f.PushButton5.mouseMove({});
  EXPECT_EQ(f.form.mousePointer(), pointer::kCustom);
}

}  // namespace
}  // namespace rastelle
