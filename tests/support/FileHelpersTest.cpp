// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FileHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/Failure.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "platform/posix/PosixFiles.h"

namespace rastelle {
namespace {

using test::TempDir;
using test::TestServices;
namespace fs = std::filesystem;

// Three checks per path. HasFile is true for files and folders, GetAttrQuiet only for folders, and
// FileExistsAny only for plain files. Wildcards are never expanded, so "*.pdf" matches nothing
// although a.pdf exists, and an empty path is false for all three.
TEST(FileTestsTest, TellFilesFoldersAndNothingApart) {
  TestServices t;
  TempDir dir;
  dir.write("a.pdf", "x");
  dir.write("st*r?.pdf", "x");  // '*' and '?' are ordinary characters of a name here
  fs::create_directory(dir.file("folder"));
  struct Case {
    std::string path;
    bool hasFile, isFolder, opens;
  };
  const Case cases[] = {
      {dir.file("a.pdf"), true, false, true},
      {dir.file("folder"), true, true, false},
      {dir.file("missing.pdf"), false, false, false},
      {dir.file("*.pdf"), false, false, false},
      {dir.file("a.p?f"), false, false, false},
      {dir.file("st*r?.pdf"), true, false, true},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasFile(t.ctx, c.path), c.hasFile) << c.path;
    EXPECT_EQ(GetAttrQuiet(t.ctx, c.path), c.isFolder) << c.path;
    EXPECT_EQ(FileExistsAny(t.ctx, c.path), c.opens) << c.path;
  }
}

// Existence is judged without reading the file: with every permission bit cleared, an unprivileged
// user still sees it.
TEST(FileTestsTest, AFileWithoutReadRightsStillExists) {
  TestServices t;
  TempDir dir;
  // The temporary folder is opened to everyone, so the unprivileged user inside AsUnprivileged can
  // look into it.
  fs::permissions(dir.path(), fs::perms::all);
  dir.write("secret.pdf", "x");
  fs::permissions(dir.file("secret.pdf"), fs::perms::none);
  test::AsUnprivileged([&] { EXPECT_TRUE(FileExistsAny(t.ctx, dir.file("secret.pdf"))); });
}

// Matching ignores case ("B.PDF" fits "*.pdf") and includes dot files. It skips a folder whose
// name matches (c.pdf), returns bare names in the order shown, and works with or without a
// trailing slash. "*.*" gives 4, the plain files only.
TEST(ListFolderFilesTest, ListsMatchingFilesOnlyWithOrWithoutTheSeparator) {
  TestServices t;
  TempDir dir;
  dir.write("a.pdf", "x");
  dir.write("b.txt", "x");
  dir.write(".hidden.pdf", "x");
  dir.write("B.PDF", "x");
  fs::create_directory(dir.file("c.pdf"));
  const std::vector<std::string> expected{".hidden.pdf", "a.pdf", "B.PDF"};
  EXPECT_EQ(ListFolderFiles(t.ctx, dir.path(), "*.pdf"), expected);
  EXPECT_EQ(ListFolderFiles(t.ctx, dir.path() + "/", "*.pdf"), expected);
  EXPECT_EQ(ListFolderFiles(t.ctx, dir.path(), "*.*").size(), 4u);
  // A missing folder yields an empty list rather than a failure.
  EXPECT_TRUE(ListFolderFiles(t.ctx, dir.file("missing"), "*.*").empty());
  // "*..pdf" needs two dots before pdf, which no name has.
  EXPECT_TRUE(ListFolderFiles(t.ctx, dir.path(), "*..pdf").empty());
}

// Patterns with "..", a slash or an absolute root give empty lists, even though outside.pdf sits
// one level up.
TEST(ListFolderFilesTest, NoPatternReachesOutsideTheFolder) {
  TestServices t;
  TempDir dir;
  dir.write("inner/a.pdf", "x");
  dir.write("outside.pdf", "x");
  for (const char* pattern : {"../*", "../outside.pdf", "*/../*.pdf", "/*"})
    EXPECT_TRUE(ListFolderFiles(t.ctx, dir.file("inner"), pattern).empty()) << pattern;
}

TEST(ListFolderFilesTest, AnUnreadableFolderFailsToTheCaller) {
  TestServices t;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directory(dir.file("locked"));
  fs::permissions(dir.file("locked"), fs::perms::none);
  // Unlike a missing folder, a folder without read rights raises failure 70 to the caller.
  test::AsUnprivileged([&] { EXPECT_EQ(test::FailureNumber([&] { ListFolderFiles(t.ctx, dir.file("locked"), "*.*"); }), 70); });
}

TEST(DeleteFilesQuietlyTest, DeletesTheMatchesAndSwallowsEveryFailure) {
  TestServices t;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  // "~d.jpg" shows that a leading tilde is an ordinary name character for the pattern.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "keep.pdf", "~d.jpg"}) {
    dir.write(name, "x");
    fs::permissions(dir.file(name), fs::perms::all);
  }
  // b.jpg keeps no write bit while its folder stays writable. Its survival shows the delete
  // respects the file's own read-only state.
  fs::permissions(dir.file("b.jpg"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The pump count is taken first, so the comparison below shows events were handled during the
  // delete.
  const int pumps = t.ui.eventPumps;
  test::AsUnprivileged([&] { DeleteFilesQuietly(t.ctx, dir.file("*.jpg")); });
  EXPECT_GT(t.ui.eventPumps, pumps) << "events are handled first";
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_TRUE(fs::exists(dir.file("b.jpg"))) << "read-only stays";
  EXPECT_FALSE(fs::exists(dir.file("c.jpg"))) << "the one after the failure goes";
  EXPECT_FALSE(fs::exists(dir.file("~d.jpg")));
  EXPECT_TRUE(fs::exists(dir.file("keep.pdf")));

  // A pattern with no match, a missing folder and a plain name without wildcards all pass
  // silently. The plain name deletes just that file, and no box is shown.
  DeleteFilesQuietly(t.ctx, dir.file("nothing-*.xyz"));
  DeleteFilesQuietly(t.ctx, dir.file("missing/*.jpg"));
  DeleteFilesQuietly(t.ctx, dir.file("keep.pdf"));
  EXPECT_FALSE(fs::exists(dir.file("keep.pdf")));
  EXPECT_TRUE(t.ui.boxes.empty());
}

TEST(DeleteFilesQuietlyTest, APageNamedLikeAPatternIsDeletedAloneAndEveryNameIsListed) {
  TestServices t;
  TempDir dir;
  // The names with '?' and '*' each have a twin that the wildcard would match. The others hold
  // bytes that are not valid text, and a newline.
  const std::vector<std::string> names{"Why?-001.jpg", "Whyx-001.jpg", "st*r-001.jpg", "star-001.jpg",
                                       "\xff\xfe-001.jpg", "new\nline-001.jpg"};
  for (const std::string& name : names) dir.write(name, "x");
  std::vector<std::string> sorted = names;
  // ListFolderFiles is expected to return names in NaturalLess order.
  std::sort(sorted.begin(), sorted.end(), NaturalLess);
  EXPECT_EQ(ListFolderFiles(t.ctx, dir.path(), "*.jpg"), sorted) << "the file system's own bytes, each one opening";
  // DeleteFileQuietly takes the name literally, so deleting "Why?-001.jpg" must not take
  // "Whyx-001.jpg".
  DeleteFileQuietly(t.ctx, dir.file("Why?-001.jpg"));
  DeleteFileQuietly(t.ctx, dir.file("st*r-001.jpg"));
  DeleteFileQuietly(t.ctx, dir.file("\xff\xfe-001.jpg"));
  EXPECT_EQ(ListFolderFiles(t.ctx, dir.path(), "*.jpg"),
            (std::vector<std::string>{"new\nline-001.jpg", "star-001.jpg", "Whyx-001.jpg"}));
  DeleteFileQuietly(t.ctx, dir.file("Why?-001.jpg"));  // gone already: nothing else goes instead
  EXPECT_TRUE(fs::exists(dir.file("Whyx-001.jpg")));
  EXPECT_TRUE(t.ui.boxes.empty());
}

// WriteTextFile appends CR LF and truncates the old, longer content. An empty text still yields
// one CR LF. The odd name shows the path is used as given, with no shell involved.
TEST(WriteTextFileTest, WritesTheTextWithALineEndAndReplacesOldContent) {
  TestServices t;
  TempDir dir;
  dir.write("pdf2tiff.bat", "an old and much longer batch file");
  WriteTextFile(t.ctx, dir.file("pdf2tiff.bat"), "line 1\r\ndel current.PDF");
  EXPECT_EQ(test::ReadFile(dir.file("pdf2tiff.bat")), "line 1\r\ndel current.PDF\r\n");
  const std::string odd = dir.file("name with spaces $HOME;`x` \xc3\xa9.bat");
  WriteTextFile(t.ctx, odd, "");
  EXPECT_EQ(test::ReadFile(odd), "\r\n");
}

TEST(WriteTextFileTest, AMissingOrReadOnlyFolderFailsToTheCaller) {
  TestServices t;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directory(dir.file("ro"));
  fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  // A missing folder gives 76. A read-only folder gives 70, and it is checked as an unprivileged
  // user, since root would not be stopped by the missing write bits.
  EXPECT_EQ(test::FailureNumber([&] { WriteTextFile(t.ctx, dir.file("missing/x.bat"), "x"); }), 76);
  test::AsUnprivileged([&] { EXPECT_EQ(test::FailureNumber([&] { WriteTextFile(t.ctx, dir.file("ro/x.bat"), "x"); }), 70); });
}

// Matching is on whole strings and is case-sensitive, so a prefix ("/docs/a.pd") or a case change
// does not match, and an empty list finds nothing.
TEST(FindInListTest, ComparesWholePathsExactly) {
  Form form{"F", {}, "F"};
  ListView list{"L", &form, {}, 0};
  EXPECT_FALSE(FindInList(list, "/a.pdf"));
  list.addItem("/docs/a.pdf");
  list.addItem("/docs/b.pdf");
  EXPECT_TRUE(FindInList(list, "/docs/b.pdf"));
  EXPECT_FALSE(FindInList(list, "/docs/A.pdf"));
  EXPECT_FALSE(FindInList(list, "/docs/a.pd"));
}

}  // namespace
}  // namespace rastelle
