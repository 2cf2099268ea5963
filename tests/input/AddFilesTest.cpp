// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/AddFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/Fixtures.h"
#include "fakes/StartedForm.h"

namespace rastelle {
namespace {

using test::StartedForm;
using test::TempDir;
namespace fs = std::filesystem;

// Joins the parts with NUL characters, the shape of a multi-file dialog answer: the folder first,
// then the names. For example, Selection({"/docs", "a.pdf"}) gives "/docs", a NUL, then "a.pdf".
std::string Selection(std::initializer_list<std::string> parts) {
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : std::string(1, '\0')) + p;
  return text;
}

TEST(AddByDialogTest, SetsUpTheDialogAndAddsOneFileUnchanged) {
  StartedForm s;
  // A single file comes back as its full path and is added as is, space included.
  s.t.ui.answerOpen("/docs/my report.pdf");
  s.f.PushButton1.click();
  EXPECT_EQ(s.f.ListView1.items(), (std::vector<std::string>{"/docs/my report.pdf"}));
  ASSERT_EQ(s.t.ui.openRequests.size(), 1u);
  const OpenFileRequest& r = s.t.ui.openRequests[0];
  EXPECT_EQ(r.fileName, "");
  // The open request must carry exactly these flags, title, filter and buffer size.
  EXPECT_EQ(r.flags, 2621953);
  EXPECT_EQ(r.title, "Add File(s) - Use Ctrl & Shift to select multiple files");
  EXPECT_EQ(r.filter, "PDF Files (*.pdf)|*.pdf|");
  EXPECT_EQ(r.maxFileSize, 30000);
}

TEST(AddByDialogTest, SeveralFilesComeAsFolderAndNames) {
  StartedForm s;
  s.t.ui.answerOpen(Selection({"/docs", "a.pdf", "b.pdf", "c.pdf"}));
  // With "/" as the folder, the names join as "/x.pdf", with no doubled slash.
  s.t.ui.answerOpen(Selection({"/", "x.pdf", "y.pdf"}));
  // A name given twice is added twice: the list keeps duplicates.
  s.t.ui.answerOpen(Selection({"/docs", "a.pdf"}) + std::string(1, '\0') + "a.pdf");
  for (int i = 0; i < 3; ++i) s.f.PushButton1.click();
  EXPECT_EQ(s.f.ListView1.items(), (std::vector<std::string>{"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf", "/x.pdf",
                                                             "/y.pdf", "/docs/a.pdf", "/docs/a.pdf"}));
}

TEST(AddByDialogTest, CancellingAddsNothingAndSaysNothing) {
  StartedForm s;
  // An empty answer is a cancel: no item is added and no message box appears.
  s.t.ui.answerOpen("");
  s.f.PushButton1.click();
  EXPECT_EQ(s.f.ListView1.count(), 0);
  EXPECT_TRUE(s.t.ui.boxes.empty());
}

TEST(AddByDialogTest, TooManyNamesGetTheirOwnBoxAndAddNothing) {
  StartedForm s;
  // The scripted failure code 20476 must give its own message, not the standard error report.
  s.t.ui.answerOpen("", 20476);
  s.t.ui.expectBox("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
  s.f.PushButton1.click();
  EXPECT_EQ(s.f.ListView1.count(), 0);
  ASSERT_EQ(s.t.ui.boxes.size(), 1u);
  EXPECT_EQ(s.t.ui.boxes[0].title, "Rastelle");
  EXPECT_EQ(s.t.ui.boxes[0].icon, MsgIcon::None);
}

TEST(AddByDialogTest, OtherDialogFailuresGetTheStandardReport) {
  StartedForm s;
  // Any other failure code, such as 32755, goes to the standard error report.
  s.t.ui.answerOpen("", 32755);
  s.t.ui.expectBox(ErrorReportText("The buffer for the selected file names is too small",
                                   "Rastelle2021/08/31.Form1.PushButton1_Click", 112));
  s.f.PushButton1.click();
  EXPECT_EQ(s.f.ListView1.count(), 0);
}

struct DropTree {
  TempDir dir;
  DropTree() {
    // Opens the temporary folder to all users, so the drops run through AsUnprivileged can still
    // reach it.
    fs::permissions(dir.path(), fs::perms::all);
    dir.write("one/report.pdf", "x");
    dir.write("one/notes.txt", "x");
    dir.write("one/~lock.pdf", "x");
    dir.write("one/.hidden.pdf", "x");
    dir.write("one/sub/deep.pdf", "x");
    dir.write("two/b.pdf", "x");
    dir.write("loose.txt", "x");
  }
};

TEST(AddByDropTest, FilesAsDroppedFoldersWithEverythingBelowInDropOrder) {
  StartedForm s;
  DropTree t;
  const std::string missing = t.dir.file("gone.pdf");
  int effect = dropeffect::kCopy;
  // Drop order is kept: the loose file, then folder two, then folder one, then a path that does
  // not exist, which is added without a check.
  s.f.ListView1.dragDrop(DataObject{true, {t.dir.file("loose.txt"), t.dir.file("two"), t.dir.file("one"), missing}},
                         effect, {});
  EXPECT_EQ(s.f.ListView1.items(),
            (std::vector<std::string>{t.dir.file("loose.txt"), t.dir.file("two/b.pdf"), t.dir.file("one/notes.txt"),
                                      t.dir.file("one/report.pdf"), t.dir.file("one/~lock.pdf"),
                                      t.dir.file("one/sub/deep.pdf"), missing}))
      << "no hidden + archive files; a dropped file is added as it is";
  EXPECT_TRUE(s.t.ui.boxes.empty());
}

TEST(AddByDropTest, AHiddenFileThatIsNotMarkedForArchivingIsAdded) {
  StartedForm s;
  DropTree t;
  // With only read permission the dot file is added. itemText(1) holds it because '.' sorts before
  // 'n'.
  fs::permissions(t.dir.file("one/.hidden.pdf"), fs::perms::owner_read | fs::perms::others_read);
  int effect = dropeffect::kCopy;
  test::AsUnprivileged([&] { s.f.ListView1.dragDrop(DataObject{true, {t.dir.file("one")}}, effect, {}); });
  EXPECT_EQ(s.f.ListView1.count(), 5);
  EXPECT_EQ(s.f.ListView1.itemText(1), t.dir.file("one/.hidden.pdf")) << "read-only makes it 35, not 34";
}

TEST(AddByDropTest, ADropDuringAConversionIsNotRefused) {
  StartedForm s;
  DropTree t;
  // The hourglass pointer is set, as during a conversion, and the drop must still add the files.
  s.f.form.setMousePointer(pointer::kHourglass);
  int effect = dropeffect::kCopy;
  s.f.ListView1.dragDrop(DataObject{true, {t.dir.file("two")}}, effect, {});
  EXPECT_EQ(s.f.ListView1.items(), (std::vector<std::string>{t.dir.file("two/b.pdf")}));
}

}  // namespace
}  // namespace rastelle
