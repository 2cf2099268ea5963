// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "app/Form1.h"
#include "fakes/TestEnvironment.h"
#include "support/Locations.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

using test::MemorySettings;
using test::TempDir;
using test::TestServices;

std::string LoadReport(const std::string& description, int line) {
  return ErrorReportText(description, location::kFormLoad, line);
}

struct StartupCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> stored;
  const char* selected;  // the selected method button
  bool frame2;
  OleColor label3, label1;
  bool frame5;
  bool option1Enabled;
  const char* storedOption;  // after start-up
  bool option5;
  bool frame4;
};

class StartupTest : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, RestoresTheOptionsAndTheirEnablingRules) {
  const StartupCase& c = GetParam();
  TestServices t;
  for (const auto& [key, value] : c.stored) t.store.set(key, value);
  Form1 f(t.ctx);
  f.Form_Load();

  const OptionButton* methods[] = {&f.Option1, &f.Option2, &f.Option3, &f.Option4};
  for (const OptionButton* b : methods) EXPECT_EQ(b->value(), b->name() == c.selected) << b->name();
  EXPECT_EQ(f.Frame2.enabled(), c.frame2);
  EXPECT_EQ(f.Label3.foreColor(), c.label3);
  EXPECT_EQ(f.Label1.foreColor(), c.label1);
  EXPECT_EQ(f.Frame5.enabled(), c.frame5);
  EXPECT_EQ(f.Option1.enabled(), c.option1Enabled);
  EXPECT_EQ(t.store.get(key::kOption), c.storedOption);
  EXPECT_EQ(f.Option5.value(), c.option5);
  EXPECT_EQ(f.Option6.value(), !c.option5);
  EXPECT_EQ(f.Frame4.enabled(), c.frame4);
}

constexpr OleColor kGrey = kColorGrayText, kBlack = kColorBlack, kDesign1 = kColorButtonText;

INSTANTIATE_TEST_SUITE_P(
    Table, StartupTest,
    testing::Values(
        StartupCase{"FirstStart", {}, "Option2", false, kGrey, kGrey, true, true, "<absent>", true, true},
        StartupCase{"GflAx", {{"Option", "4"}}, "Option4", true, kBlack, kBlack, true, true, "4", true, true},
        StartupCase{"BlackWhite", {{"Option", "2"}}, "Option3", false, kGrey, kGrey, false, true, "2", true, true},
        StartupCase{"Acrobat", {{"Option", "3"}}, "Option1", false, kGrey, kGrey, false, true, "3", true, true},
        StartupCase{"UnknownCode", {{"Option", "7"}}, "Option2", false, kBlack, kDesign1, true, true, "7", true,
                    true},
        StartupCase{"EmptyCode", {{"Option", ""}}, "Option2", false, kBlack, kDesign1, true, true, "", true, true},
        StartupCase{"AcrobatWithFirstPageOnly",
                    {{"Option", "3"}, {"Check5", "1"}},
                    "Option2", false, kGrey, kGrey, true, false, "1", true, true},
        StartupCase{"SaveNextToOriginal",
                    {{"Option5", "False"}, {"Option6", "True"}},
                    "Option2", false, kGrey, kGrey, true, true, "<absent>", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupDetailsTest, FirstStartShowsTheDefaults) {
  TestServices t;
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.form.caption(), "Rastelle Studio");
  EXPECT_EQ(t.ctx.app.title, "Rastelle");
  EXPECT_TRUE(f.form.icon());
  EXPECT_EQ(f.Combo_Resolution.text(), "144");
  EXPECT_EQ(f.Combo_Resolution.items(), (std::vector<std::string>{"72", "144", "288", "576", "1152"}));
  EXPECT_EQ(f.Txt_Pages.text(), "1");
  EXPECT_EQ(f.Check5.value(), 0);
  EXPECT_EQ(f.Text1.text(), "/home/ann/Desktop/");
  EXPECT_EQ(f.Slider2.value(), 85);
  EXPECT_EQ(f.Frame5.caption(), "Output Quality: 85%");
  ASSERT_EQ(f.ListView1.columns().size(), 1u);
  EXPECT_EQ(f.ListView1.columns()[0], (ListView::Column{"PDF File(s)", 7000}));
  EXPECT_FALSE(f.form.mouseIcon()) << "no HAND-M.CUR in the program folder";
  // Restoring a changed field stores it again, as a user's change would.
  EXPECT_EQ(t.store.get(key::kPages), "1");
  EXPECT_EQ(t.store.get(key::kOutputFolder), "/home/ann/Desktop/");
  EXPECT_EQ(t.store.get(key::kQuality), "<absent>") << "85 is the design value: no change, no store";
}

TEST(StartupDetailsTest, AStoredEmptyOutputFolderStaysEmpty) {
  TestServices t;
  t.store.set(key::kOutputFolder, "");
  t.store.set(key::kResolution, "300");
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.Text1.text(), "");
  EXPECT_EQ(f.Combo_Resolution.text(), "300");
}

TEST(StartupDetailsTest, UnreadableStoredValuesAreReportedAndLeftAlone) {
  TestServices t;
  t.store.set(key::kQuality, "abc");
  t.store.set(key::kFirstPageOnly, "x");
  t.store.set(key::kIntoOutputFolder, "maybe");
  t.ui.expectBox(LoadReport("Type mismatch", 186));
  t.ui.expectBox(LoadReport("Type mismatch", 190));
  t.ui.expectBox(LoadReport("Type mismatch", 200));
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.Slider2.value(), 85);
  EXPECT_EQ(f.Check5.value(), 0);
  EXPECT_TRUE(f.Option5.value());
  EXPECT_TRUE(f.Frame4.enabled());
  EXPECT_EQ(f.Frame5.caption(), "Output Quality: 85%");
  EXPECT_EQ(t.store.get(key::kQuality), "abc");
  EXPECT_EQ(t.store.get(key::kFirstPageOnly), "x");
  EXPECT_EQ(t.store.get(key::kIntoOutputFolder), "maybe");
}

TEST(StartupDetailsTest, AStoredSliderValueOutsideItsRangeIsReported) {
  TestServices t;
  t.store.set(key::kQuality, "150");
  t.ui.expectBox(LoadReport("Invalid property value", 190));
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.Slider2.value(), 85);
  EXPECT_EQ(t.store.get(key::kQuality), "150");
}

TEST(StartupDetailsTest, WithoutADesktopFolderTheOutputFieldStaysEmpty) {
  TestServices t;
  t.env.desktop.reset();
  t.store.set(key::kOutputFolder, "/data/out/");
  t.ui.expectBox(LoadReport("Invalid procedure call or argument", 188));
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.Text1.text(), "");
}

TEST(StartupDetailsTest, LoadsTheHandCursorFromTheProgramFolder) {
  TempDir program;
  std::filesystem::copy_file(RUNTIME_DIR "/HAND-M.CUR", program.file("HAND-M.CUR"));
  TestServices t;
  t.env.programDir = program.path();
  Form1 f(t.ctx);
  f.Form_Load();
  ASSERT_TRUE(f.form.mouseIcon());
  EXPECT_EQ(f.form.mouseIcon()->hotX, 9);
}

TEST(StartupDetailsTest, AHandCursorThatIsNoCursorIsReportedAtLine104) {
  TempDir program;
  program.write("HAND-M.CUR", "this is not a cursor");
  TestServices t;
  t.env.programDir = program.path();
  t.ui.expectBox(LoadReport("Invalid picture", 104));
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_FALSE(f.form.mouseIcon());
  EXPECT_EQ(f.form.caption(), "Rastelle Studio") << "start-up went on";
}

TEST(StartupDetailsTest, ASkinFileRecoloursThePlainControlsAndAppliesTheSheet) {
  TempDir program;
  program.write("x/o.cjs", "QPushButton { font-weight: bold; }");
  TestServices t;
  t.env.programDir = program.path();
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.form.backColor(), kColorButtonFace);
  for (const Control* c : std::initializer_list<const Control*>{&f.Frame1, &f.Frame4, &f.Option2, &f.Check5,
                                                                &f.Label1, &f.Label3})
    EXPECT_EQ(c->backColor(), kColorButtonFace) << c->name();
  EXPECT_EQ(f.Text1.backColor(), kColorWindow);
  EXPECT_EQ(f.Combo_Resolution.backColor(), kColorWindow);
  EXPECT_TRUE(f.SkinFramework1.applied());
  EXPECT_EQ(f.SkinFramework1.styleSheet(), "QPushButton { font-weight: bold; }");
  EXPECT_EQ(f.SkinFramework1.applyOptions() & 1, 1);
}

TEST(StartupDetailsTest, WithoutASkinTheDesignColoursStay) {
  TestServices t;
  Form1 f(t.ctx);
  f.Form_Load();
  EXPECT_EQ(f.form.backColor(), kColorWhite);
  EXPECT_EQ(f.Frame1.backColor(), kColorWhite);
  EXPECT_FALSE(f.SkinFramework1.applied());
}

TEST(StartupDetailsTest, ClosingTheWindowEndsTheProgram) {
  TestServices t;
  Form1 f(t.ctx);
  f.form.unload();
  EXPECT_EQ(t.env.endRequests, 1);
}

TEST(AppTitleTest, DropsTheLastWordThenMoreUntilItFits) {
  EXPECT_EQ(AppTitleFor("Rastelle Studio"), "Rastelle");
  EXPECT_EQ(AppTitleFor("Rastelle Studio Pro"), "Rastelle Studio");
  EXPECT_EQ(AppTitleFor("An extremely long product name that goes on and on forever"),
            "An extremely long product name that goes") << "exactly 40 characters fit";
  EXPECT_EQ(AppTitleFor("Rastelle"), "Rastelle") << "one word stays whole";
  EXPECT_EQ(AppTitleFor(""), "");
}

TEST(DesktopFolderTest, IsTheDesktopPathWithASeparator) {
  TestServices t;
  EXPECT_EQ(SpecialFolderPath(t.ctx, 0).size(), 512u);
  EXPECT_EQ(SpecialFolderPath(t.ctx, 0).substr(0, 18), std::string("/home/ann/Desktop") + '\0');
  EXPECT_EQ(SpecialFolderPath(t.ctx, 5), "");
  EXPECT_EQ(DesktopFolder(t.ctx), "/home/ann/Desktop/");
}

TEST(Form1TableTest, EveryControlHasItsPlaceAndTheTabOrderIsComplete) {
  TestServices t;
  Form1 f(t.ctx);
  EXPECT_EQ(f.allControls().size(), 32u);
  EXPECT_EQ(f.Txt_Pages.container(), &f.Frame2);
  EXPECT_EQ(f.Frame2.container(), &f.Frame1);
  EXPECT_EQ(f.PushButton7.container(), &f.Frame4);
  EXPECT_EQ(f.PushButton2.geometry().top, 8835);
  EXPECT_EQ(f.PushButton2.font().pointSize, 11.25);
  EXPECT_EQ(f.ListView1.font().pointSize, 9);
  std::vector<int> tabs;
  for (const Control* c : f.allControls())
    if (c->tabIndex()) tabs.push_back(*c->tabIndex());
  std::sort(tabs.begin(), tabs.end());
  std::vector<int> expected(28);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(tabs, expected);
}

}  // namespace
}  // namespace rastelle
