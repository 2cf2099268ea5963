// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "fakes/StartedForm.h"
#include "fakes/TestEnvironment.h"
#include "options/OutputSettings.h"

namespace rastelle {
namespace {

// Writes straight into the output section of the settings store, the way a saved settings file
// would hold the value, without going through SaveOutputChoices.
void Store(test::TestServices& t, const std::string& key, const std::string& value) {
  t.store.write(kSettingsApp, kOutputSection, key, value);
}

TEST(OutputSettingsTest, NothingStoredIsEveryDefaultAndTheProgramsOwnSectionIsNotTouched) {
  test::TestServices t;
  std::vector<std::string> problems;
  // An empty store must load as a default-constructed OutputChoices with no problems reported.
  EXPECT_EQ(LoadOutputChoices(t.ctx, problems), OutputChoices{});
  EXPECT_TRUE(problems.empty());
  // Loading reads only: no write reaches the store, even to fill in defaults.
  EXPECT_EQ(t.store.writes, 0);
}

TEST(OutputSettingsTest, EveryChoiceSurvivesBeingStoredAndReadBack) {
  test::TestServices t;
  OutputChoices choices;
  // The depth given here is stored as "auto" and the threshold flag as "True", as the reads below
  // check.
  choices.page = {ImageFormat::Tiff, kSmallestDepth, OneBit::Threshold};
  choices.multipage = true;
  choices.lossless = choices.smooth = choices.mirrorFolders = true;
  choices.resolution = 600;
  choices.pageRange = "1-3,7,10-";
  choices.nameTemplate = "{name}";
  choices.existing = ExistingFiles::Skip;
  SaveOutputChoices(t.ctx, choices);
  EXPECT_EQ(t.store.read(kSettingsApp, kOutputSection, "Format", ""), "tiff");
  EXPECT_EQ(t.store.read(kSettingsApp, kOutputSection, "Depth", ""), "auto");
  EXPECT_EQ(t.store.read(kSettingsApp, kOutputSection, "Threshold", ""), "True");
  EXPECT_EQ(t.store.read(kSettingsApp, kOutputSection, "Multipage", ""), "True");
  EXPECT_EQ(t.store.read(kSettingsApp, kOutputSection, "Existing", ""), "skip");
  // Saving writes only the output section, so the key under the program's own section is never
  // created.
  EXPECT_FALSE(t.store.has(key::kOption)) << "the program's own section stays as it is";
  std::vector<std::string> problems;
  // Reading back what was saved must give an equal struct, so every field has to survive its text
  // form.
  EXPECT_EQ(LoadOutputChoices(t.ctx, problems), choices);
  EXPECT_TRUE(problems.empty());
}

TEST(OutputSettingsTest, AValueThatMakesNoSenseIsNamedOnceAndItsDefaultUsed) {
  test::TestServices t;
  Store(t, "Format", "gif");
  Store(t, "Depth", "16");
  Store(t, "Resolution", "5");
  Store(t, "PageRange", "5-3");
  Store(t, "NameTemplate", "{nope}");
  Store(t, "Smooth", "yes");
  Store(t, "Existing", "skip");  // a good one among them stays
  std::vector<std::string> problems;
  OutputChoices expected;
  expected.existing = ExistingFiles::Skip;
  EXPECT_EQ(LoadOutputChoices(t.ctx, problems), expected);
  // Each bad value gives one "Key: value" entry, in the loader's own order rather than the order
  // stored: Smooth was stored after NameTemplate but is reported before Resolution.
  EXPECT_EQ(problems, (std::vector<std::string>{"Format: gif", "Depth: 16", "Smooth: yes", "Resolution: 5",
                                                "PageRange: 5-3", "NameTemplate: {nope}"}));

  // Choices that cannot go together fall back as a whole.
  test::TestServices u;
  // Each value is fine on its own, but png with multipage is rejected as a pair: the whole struct
  // falls back to default and one problem is reported.
  Store(u, "Format", "png");
  Store(u, "Multipage", "True");
  problems.clear();
  EXPECT_EQ(LoadOutputChoices(u.ctx, problems), OutputChoices{});
  EXPECT_EQ(problems.size(), 1u);
}

TEST(OutputSettingsTest, TheWindowSaysOnceAtStartWhatItLeftAtTheDefault) {
  test::StartedForm s;
  Store(s.t, "Format", "gif");
  s.f.Form_Load();
  // The box lists the problems after a heading, separated by "\r\n".
  s.t.ui.expectBox("These output settings make no sense and are left at their defaults:\r\nFormat: gif");
  // Calling this again after Form_Load checks that the problems are told only once, and the
  // conversion still holds the defaults.
  s.f.TellOutputSettingProblems();
  EXPECT_EQ(s.f.conversion.output, OutputChoices{});
}

}  // namespace
}  // namespace rastelle
