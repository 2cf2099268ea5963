// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "app/Form1.h"
#include "app/HelpBoxes.h"
#include "fakes/Conversion.h"
#include "fakes/RecordingShell.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::Conversion;

// The started window over a shell that only records what it is asked to open.
struct MenuWindow {
  test::TestServices t;
  test::RecordingShell shell;
  // The context takes every service from the test fakes except the shell, which is the recording
  // one, so folder openings are only recorded. Members initialise in declaration order, so t and
  // shell must stay declared above ctx, and ctx above f.
  Context ctx{Services{t.ui, t.store, t.files, t.env, t.pictures, shell, t.components}};
  Form1 f{ctx};
  // Form_Load runs in the constructor so each test starts from a loaded window.
  MenuWindow() { f.Form_Load(); }
};

// Each case clicks one menu item on a fresh window. before queues the answer or box the fake UI
// should meet, and after checks what was asked or changed.
TEST(MenuTest, ItemsDoWhatTheirButtonsDoWithTheSameQuestions) {
  struct Case {
    // Pointer to member, applied with .* to whichever window the loop has just built.
    MenuItem Form1::*item;
    std::function<void(MenuWindow&)> before, after;
  };
  const Case cases[] = {
      {&Form1::mnuAddFiles, [](MenuWindow& w) { w.t.ui.answerOpen(""); },
       [](MenuWindow& w) {
         // The empty answer to the open dialog only ends the click; the check is that exactly one
         // request was made, with the expected title.
         ASSERT_EQ(w.t.ui.openRequests.size(), 1u);
         EXPECT_EQ(w.t.ui.openRequests[0].title, "Add File(s) - Use Ctrl & Shift to select multiple files");
       }},
      {&Form1::mnuAddFolder, [](MenuWindow& w) { w.t.ui.answerInput(""); },
       [](MenuWindow& w) { EXPECT_EQ(w.t.ui.inputs.size(), 1u); }},
      {&Form1::mnuAddSamples,
       [](MenuWindow& w) {
         // Answering No to the sample-folder question keeps the click from opening anything
         // through the shell.
         w.t.ui.expectBox(
             "Would you like this software to open the folder where these sample files are stored (so that you can "
             "view them before working with them)?",
             MsgResult::No);
       },
       nullptr},
      {&Form1::mnuClearList, [](MenuWindow& w) { w.f.ListView1.addItem("/a.pdf"); },
       [](MenuWindow& w) { EXPECT_EQ(w.f.ListView1.count(), 0); }},
      {&Form1::mnuStart, [](MenuWindow& w) { w.t.ui.expectBox("No files added."); }, nullptr},
      {&Form1::mnuQuit, nullptr, [](MenuWindow& w) { EXPECT_EQ(w.t.env.endRequests, 1); }},
  };
  // A new MenuWindow per case keeps queued answers and list items from one case out of the next.
  for (const Case& c : cases) {
    MenuWindow w;
    // Tags any failure with the item's name, since the table has no names of its own.
    SCOPED_TRACE((w.f.*c.item).name());
    // A null before or after is skipped.
    if (c.before) c.before(w);
    (w.f.*c.item).click();
    if (c.after) c.after(w);
  }
}

// A folder scan shows the hourglass: nothing that changes the list or the options, and no run.
TEST(MenuTest, TheHourglassDisablesWhatWouldChangeTheListOrStartARun) {
  MenuWindow w;
  int opened = 0;
  // The counting handler shows whether Output Options actually ran.
  w.f.SetOutputOptionsHandler([&] { ++opened; });
  // One item in the list gives Clear List something to remove, so a count still at 1 proves its
  // disabled click did nothing.
  w.f.ListView1.addItem("/a.pdf");
  const std::vector<MenuItem*> changing{&w.f.mnuAddFiles, &w.f.mnuAddFolder, &w.f.mnuAddSamples,
                                        &w.f.mnuClearList, &w.f.mnuStart,     &w.f.mnuOutputOptions};
  const std::vector<MenuItem*> always{&w.f.mnuOpenOutputFolder, &w.f.mnuQuit, &w.f.mnuShortcuts, &w.f.mnuAbout};

  // The hourglass pointer alone is what disables the changing items here; no scan is running.
  w.f.form.setMousePointer(pointer::kHourglass);
  for (MenuItem* item : changing) {
    EXPECT_FALSE(item->enabled()) << item->name();
    item->click();  // a disabled item does nothing, whichever way it is chosen
  }
  for (MenuItem* item : always) EXPECT_TRUE(item->enabled()) << item->name();
  EXPECT_FALSE(w.f.mnuStop.enabled()) << "no run to stop";
  EXPECT_EQ(w.f.ListView1.count(), 1);
  // Zero opens proves the click on the disabled Output Options was ignored.
  EXPECT_EQ(opened, 0);

  // Restoring the default pointer must enable every changing item again.
  w.f.form.setMousePointer(pointer::kDefault);
  for (MenuItem* item : changing) EXPECT_TRUE(item->enabled()) << item->name();
  w.f.mnuOutputOptions.click();
  EXPECT_EQ(opened, 1);
}

// During a run: the items that change the list or start a run are disabled, Stop asks as
// Escape does, and everything comes back when the run has ended.
TEST(MenuTest, DuringARunOnlyStopAndTheHarmlessItemsWork) {
  Conversion c;
  c.pdf("a.pdf", 1);
  c.pdf("b.pdf", 1);
  // The handler fails the test if Output Options opens while the run is going.
  c.f.SetOutputOptionsHandler([] { ADD_FAILURE() << "the options opened during a run"; });
  EXPECT_FALSE(c.f.mnuStop.enabled());
  bool seen = false;
  // The fake UI calls this hook on each DoEvents. The seen guard runs the checks only once, on the
  // first call made while a conversion is running.
  c.t.ui.onDoEvents = [&] {
    if (seen || !c.f.conversion.running()) return;
    seen = true;
    for (MenuItem* item : {&c.f.mnuAddFiles, &c.f.mnuAddFolder, &c.f.mnuAddSamples, &c.f.mnuClearList,
                           &c.f.mnuStart, &c.f.mnuOutputOptions}) {
      EXPECT_FALSE(item->enabled()) << item->name();
      item->click();
    }
    EXPECT_TRUE(c.f.mnuStop.enabled());
    EXPECT_TRUE(c.f.mnuAbout.enabled());
    // Stop asks the same question Escape does. The queued No answers it, so the run continues.
    c.f.mnuStop.click();
  };
  // Boxes are expected in order: first the stop question, then the end-of-run message.
  c.t.ui.expectBox("Stop converting after the current page?", MsgResult::No);
  c.t.ui.expectBox("Done.");
  c.f.mnuStart.click();
  ASSERT_TRUE(seen);
  // Both files remain because the Clear List click during the run was ignored.
  EXPECT_EQ(c.f.ListView1.count(), 2);
  // The second document was converted, which shows the No answer left the run going.
  EXPECT_TRUE(std::filesystem::exists(c.out + "/b-001.bmp"));
  EXPECT_TRUE(c.f.mnuClearList.enabled());
  EXPECT_TRUE(c.f.mnuStart.enabled());
  EXPECT_FALSE(c.f.mnuStop.enabled());
  c.f.mnuStop.click();  // nothing to ask
}

TEST(MenuTest, OutputOptionsIsDisabledWithoutItsDialog) {
  MenuWindow w;
  EXPECT_TRUE(w.f.mnuOutputOptions.enabled()) << "the window's own dialog";
  // An empty handler disables the item. The click that follows has nothing to call.
  w.f.SetOutputOptionsHandler({});
  EXPECT_FALSE(w.f.mnuOutputOptions.enabled());
  w.f.mnuOutputOptions.click();
  int opened = 0;
  // Setting a handler again enables the item.
  w.f.SetOutputOptionsHandler([&] { ++opened; });
  EXPECT_TRUE(w.f.mnuOutputOptions.enabled());
  w.f.mnuOutputOptions.click();
  EXPECT_EQ(opened, 1);
}

TEST(MenuTest, OpenOutputFolderShowsTheFieldsFolderOrSaysWhyNot) {
  test::TempDir dir;
  struct Case {
    std::string folder;
    long shellAnswer;
    // An empty box field means no message is queued and the case expects the folder to open.
    std::string box;  // empty: none, the folder opens
  };
  const Case cases[] = {
      {"", 42, "No output folder is chosen."},
      {dir.file("gone/"), 42, "The output folder does not exist:\r\n" + dir.file("gone/")},
      {dir.path() + "/", 42, ""},
      {dir.path(), 31, "The output folder could not be opened: No application is associated with this file type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    MenuWindow w;
    w.f.Text1.setText(c.folder);
    // The first value of the pair is what the recording shell returns for the call.
    w.shell.answer = {c.shellAnswer, 0};
    if (!c.box.empty()) w.t.ui.expectBox(c.box);
    w.f.mnuOpenOutputFolder.click();
    // An empty or missing folder is reported before the shell is ever called.
    if (c.folder.empty() || c.folder.find("gone") != std::string::npos) {
      EXPECT_TRUE(w.shell.calls.empty());
      continue;
    }
    ASSERT_EQ(w.shell.calls.size(), 1u);
    EXPECT_EQ(w.shell.calls[0].verb, "open");
    // The folder reaches the shell wrapped in double quotes, exactly as typed, including any
    // trailing slash.
    EXPECT_EQ(w.shell.calls[0].file, "\"" + c.folder + "\"");
  }
}

// Results beside the PDFs: there is no output folder to open, as the field is unreachable.
TEST(MenuTest, OpenOutputFolderFollowsTheSaveOption) {
  MenuWindow w;
  EXPECT_TRUE(w.f.mnuOpenOutputFolder.enabled());
  // With Option6 chosen the item is disabled, and its click records no shell call.
  w.f.Option6.setValue(true);
  EXPECT_FALSE(w.f.mnuOpenOutputFolder.enabled());
  w.f.mnuOpenOutputFolder.click();
  EXPECT_TRUE(w.shell.calls.empty());
  // Choosing Option5 enables it again.
  w.f.Option5.setValue(true);
  EXPECT_TRUE(w.f.mnuOpenOutputFolder.enabled());
}

// The letters and keys that choose the menus and items from the keyboard: every one has a
// letter, none twice where they would clash, and no shortcut twice.
TEST(MenuTest, EveryMenuAndItemHasALetterOfItsOwnAndNoShortcutIsTaken) {
  test::TestServices t;
  // The form is built on the shared context without Form_Load, because only the menu structure is
  // read.
  Form1 f(t.ctx);
  ASSERT_EQ(f.form.menuBar(), &f.menuBar);
  std::set<char> menuLetters;
  std::set<std::string> shortcuts;
  for (const Control* menu : f.menuBar.children()) {
    // MnemonicOf gives 0 for a caption with no letter, which fails the check below.
    const char letter = MnemonicOf(menu->caption());
    EXPECT_NE(letter, 0) << menu->caption();
    // set::insert reports false for a letter already taken by another menu.
    EXPECT_TRUE(menuLetters.insert(letter).second) << menu->caption();
    // Item letters start over for each menu, so they may repeat across menus but not within one.
    std::set<char> itemLetters;
    for (const Control* child : menu->children()) {
      // Assumes every child of a top-level menu is a MenuItem.
      const auto* item = static_cast<const MenuItem*>(child);
      EXPECT_NE(MnemonicOf(item->caption()), 0) << item->caption();
      EXPECT_TRUE(itemLetters.insert(MnemonicOf(item->caption())).second) << item->caption();
      // An empty shortcut means the item has none; only the non-empty ones must be unique.
      if (!item->shortcut().empty()) {
        EXPECT_TRUE(shortcuts.insert(item->shortcut()).second) << item->shortcut();
      }
    }
  }
  // A set comparison, so only the four letters matter, not the order of the menus.
  EXPECT_EQ(menuLetters, (std::set<char>{'f', 'c', 'o', 'h'}));
  EXPECT_EQ(f.mnuStart.shortcut(), "F5");
}

TEST(MenuTest, AboutNamesVersionLicenceAndLibrariesAndShortcutsListsEveryKey) {
  MenuWindow w;
  // Ghostscript is given an empty version, which the About text must show as not found.
  w.t.env.libraries = {{"Qt", "6.4.2"}, {"poppler", "22.12.0"}, {"Ghostscript", ""}};
  // The expected box is built by AboutText itself, so the checks below pin its wording
  // independently.
  w.t.ui.expectBox(AboutText("Rastelle Studio", w.t.env.libraries));
  w.f.mnuAbout.click();
  w.t.ui.expectBox(ShortcutsText(w.f.menuBar));
  w.f.mnuShortcuts.click();
  // The boxes are recorded in click order: About first, then Shortcuts.
  ASSERT_EQ(w.t.ui.boxes.size(), 2u);
  const std::string about = w.t.ui.boxes[0].text;
  EXPECT_EQ(w.t.ui.boxes[0].title, "About Rastelle Studio");
  EXPECT_EQ(w.t.ui.boxes[0].icon, MsgIcon::Information);
  EXPECT_TRUE(about.starts_with("Rastelle Studio ")) << about;
  for (const char* part : {"GPL-3.0-or-later", "\r\nQt 6.4.2", "\r\npoppler 22.12.0", "\r\nGhostscript: not found"})
    EXPECT_NE(about.find(part), std::string::npos) << part << " in\n" << about;

  // The Shortcuts text is generated from menuBar, so these parts also confirm the captions and
  // keys it reads.
  const std::string keys = w.t.ui.boxes[1].text;
  EXPECT_EQ(w.t.ui.boxes[1].title, "Keyboard Shortcuts");
  for (const char* part : {"Add Files…: Ctrl+O", "Add Folder…: Ctrl+Shift+O", "Quit: Ctrl+Q", "Start Converting: F5",
                           "Stop: Esc", "Output Options…: Ctrl+,", "Alt+F File, Alt+C Convert, Alt+O Options, Alt+H Help",
                           "Delete: removes the selected file from the list"})
    EXPECT_NE(keys.find(part), std::string::npos) << part << " in\n" << keys;
}

}  // namespace
}  // namespace rastelle
