// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "controls/Controls.h"

namespace rastelle {
namespace {

// A form holds a frame with two option buttons, a (selected) and b, and a third button placed
// directly on the form (also selected). Members are constructed in declaration order, so each
// parent exists before a child is given a pointer to it.
struct Group {
  Form form{"F", {0, 0, 1000, 1000}, "F"};
  Frame frame{"Frame", &form, {}, 0, "Frame"};
  OptionButton a{"A", &frame, {}, 1, "A", true};
  OptionButton b{"B", &frame, {}, 2, "B"};
  OptionButton outside{"Outside", &form, {}, 3, "Outside", true};
  // Each Click handler adds to its own counter, so a test can see which buttons fired.
  int aClicks = 0, bClicks = 0, outsideClicks = 0;
  Group() {
    a.Click = [this] { ++aClicks; };
    b.Click = [this] { ++bClicks; };
    outside.Click = [this] { ++outsideClicks; };
  }
};

// Selecting b must clear a, because they share the frame. It must leave outside alone, because
// outside sits in another container.
TEST(OptionButtonTest, SelectingOneClearsItsContainerSiblingsAndFiresOnlyOnChange) {
  Group g;
  g.b.setValue(true);
  EXPECT_TRUE(g.b.value());
  EXPECT_FALSE(g.a.value());
  EXPECT_TRUE(g.outside.value()) << "another container's group is untouched";
  EXPECT_EQ(g.bClicks, 1);
  EXPECT_EQ(g.aClicks, 0) << "the cleared button fires nothing";

  // Setting a value that is already set is not a change.
  g.b.setValue(true);
  EXPECT_EQ(g.bClicks, 1) << "no change, no event";

  g.b.setValue(false);
  EXPECT_FALSE(g.b.value());
  EXPECT_EQ(g.bClicks, 1) << "clearing a button fires nothing";
  EXPECT_FALSE(g.a.value()) << "clearing does not select another";
}

// The first four calls set each control to the value it was built with: empty text, "144", 0 and
// 85. They must fire nothing. The next four each change one value, so each fires exactly one
// event.
TEST(ControlEventsTest, ValuesSetFromCodeFireExactlyWhenTheyChange) {
  Form form{"F", {0, 0, 1000, 1000}, "F"};
  TextBox text{"T", &form, {}, 0};
  ComboBox combo{"C", &form, {}, 1, "144"};
  CheckBox check{"K", &form, {}, 2, "K"};
  Slider slider{"S", &form, {}, 3, 0, 100, 85};
  int changes = 0;
  // The assignments run from right to left, so all four events get a copy of one lambda. Every
  // copy adds to the same counter.
  text.Change = combo.Change = check.Click = slider.Change = [&] { ++changes; };

  text.setText("");
  combo.setText("144");
  check.setValue(0);
  slider.setValue(85);
  EXPECT_EQ(changes, 0);

  text.setText("a");
  combo.setText("300");
  check.setValue(1);
  slider.setValue(40);
  EXPECT_EQ(changes, 4);
}

// A value outside a control's range throws Failure number 380 and does not change the control.
TEST(ControlEventsTest, OutOfRangeValuesAreRefusedAndKeepTheOldValue) {
  Form form{"F", {0, 0, 1000, 1000}, "F"};
  CheckBox check{"K", &form, {}, 0, "K"};
  Slider slider{"S", &form, {}, 1, 0, 100, 85};
  ProgressBar bar{"P", &form, {}, 2, "Progress Bar"};
  // Wrapping each bad call in a std::function lets a single try/catch loop check all four.
  for (auto set : std::initializer_list<std::function<void()>>{[&] { check.setValue(3); },
                                                                [&] { check.setValue(-1); },
                                                                [&] { slider.setValue(101); },
                                                                [&] { bar.setValue(100.5); }}) {
    try {
      set();
      // This line is reached only if set() returned without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, 380);
    }
  }
  // The values match the ones the controls were built with. The bar starts at 0.
  EXPECT_EQ(check.value(), 0);
  EXPECT_EQ(slider.value(), 85);
  EXPECT_EQ(bar.value(), 0);
}

// reachable() looks at every enclosing container. enabled() reports only the control's own flag.
TEST(ControlTest, ReachableOnlyWhenEveryContainerIsEnabled) {
  Form form{"F", {0, 0, 1000, 1000}, "F"};
  Frame outer{"Outer", &form, {}, 0, "Outer"};
  Frame inner{"Inner", &outer, {}, 1, "Inner"};
  TextBox field{"T", &inner, {}, 2};
  EXPECT_TRUE(field.reachable());
  inner.setEnabled(false);
  EXPECT_FALSE(field.reachable());
  EXPECT_TRUE(field.enabled()) << "its own state is unchanged";
}

// Positions count from 1, and the list allows duplicate entries.
TEST(ListViewTest, PositionsCountFromOneAndBadPositionsFail) {
  Form form{"F", {0, 0, 1000, 1000}, "F"};
  ListView list{"L", &form, {}, 0};
  list.addItem("/a.pdf");
  list.addItem("/b.pdf");
  list.addItem("/a.pdf");
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.itemText(3), "/a.pdf");
  list.setSelectedIndex(3);
  // Removing item 1 moves the selection from 3 to 2, so it still points at the same entry.
  list.removeItem(1);
  EXPECT_EQ(list.itemText(1), "/b.pdf");
  EXPECT_EQ(list.selectedIndex(), 2);
  // Position 0 and positions past the count, which is now 2, both throw.
  EXPECT_THROW(list.itemText(0), Failure);
  EXPECT_THROW(list.itemText(3), Failure);
  EXPECT_THROW(list.setColumnWidth(1, 7000), Failure) << "no column yet";
  list.clear();
  EXPECT_EQ(list.count(), 0);
  // After clear(), a selected index of 0 means nothing is selected.
  EXPECT_EQ(list.selectedIndex(), 0);
}

// Setting the same colour a second time sends no notification. Only real changes reach the
// observer.
TEST(ControlTest, ObserversHearEachChangeOnce) {
  Form form{"F", {0, 0, 1000, 1000}, "F"};
  Label label{"L", &form, {}, 0, "x"};
  std::vector<Prop> heard;
  label.observe([&](Prop p) { heard.push_back(p); });
  label.setForeColor(kColorGrayText);
  label.setForeColor(kColorGrayText);
  label.setEnabled(false);
  EXPECT_EQ(heard, (std::vector<Prop>{Prop::ForeColor, Prop::Enabled}));
}

// A click fires only while the item, its menu and the bar are all enabled. Disabling the menu or
// the bar does not notify the item's own observers.
TEST(MenuItemTest, AChosenItemFiresOnlyWhileItsMenuAndTheBarAreEnabled) {
  MenuBar bar{"Bar"};
  Menu menu{"Menu", &bar, "&File"};
  MenuItem item{"Item", &menu, "&Quit", "Ctrl+Q", true};
  int clicks = 0;
  item.Click = [&] { ++clicks; };
  std::vector<Prop> heard;
  item.observe([&](Prop p) { heard.push_back(p); });
  item.click();
  EXPECT_EQ(clicks, 1);
  // Each pass disables one link of the chain, checks that the click is ignored, then re-enables it
  // before the next pass.
  for (Control* off : std::initializer_list<Control*>{&item, &menu, &bar}) {
    off->setEnabled(false);
    item.click();
    EXPECT_EQ(clicks, 1) << off->name() << " disabled";
    off->setEnabled(true);
  }
  item.click();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(heard, (std::vector<Prop>{Prop::Enabled, Prop::Enabled})) << "only the item's own state is heard";
  EXPECT_EQ(item.shortcut(), "Ctrl+Q");
  EXPECT_TRUE(item.beginsGroup());
  EXPECT_EQ(bar.children(), (std::vector<Control*>{&menu}));
}

// A single '&' marks the next letter, and MnemonicOf returns that letter in lower case. "&&"
// stands for a literal '&'. A trailing '&', or no marker at all, gives 0.
TEST(MenuCaptionTest, TheMarkedLetterAndTheCaptionAsItReads) {
  struct Case {
    const char* caption;
    const char* plain;
    char letter;
  };
  const Case cases[] = {
      {"&File", "File", 'f'},
      {"Add &Folder…", "Add Folder…", 'f'},
      {"S&top", "Stop", 't'},
      {"Fish && Chips", "Fish & Chips", 0},
      {"&&A &B", "&A B", 'b'},
      {"No letter", "No letter", 0},
      {"Ends in &", "Ends in &", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainCaption(c.caption), c.plain) << c.caption;
    EXPECT_EQ(MnemonicOf(c.caption), c.letter) << c.caption;
  }
}

}  // namespace
}  // namespace rastelle
