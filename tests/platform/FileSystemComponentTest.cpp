// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/FileSystemComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "platform/posix/PosixFiles.h"

namespace rastelle {
namespace {

using test::TempDir;
using test::TestServices;
namespace fs = std::filesystem;

// Collects the names in the order SubFolders() returns them, so a test can check the whole order
// with one comparison.
std::vector<std::string> SubFolderNames(FolderObject& folder) {
  std::vector<std::string> names;
  for (const auto& sub : folder.SubFolders()) names.push_back(sub->name());
  return names;
}

TEST(FileSystemObjectTest, IsCreatedByItsProgIdAndUnknownOnesFail) {
  TestServices t;
  EXPECT_TRUE(CreateObject<FileSystemObject>(t.components, "Scripting.FileSystemObject"));
  // An unregistered name fails with 429, and Use on an empty shared_ptr fails with 91, so
  // GetFolder never runs on null.
  EXPECT_EQ(test::FailureNumber([&] { t.components.create("No.Such.Thing"); }), 429);
  std::shared_ptr<FileSystemObject> never;
  EXPECT_EQ(test::FailureNumber([&] { Use(never).GetFolder("/"); }), 91);
}

TEST(FileSystemObjectTest, FoldersHaveTheirAttributesNamesAndSubfoldersInOrder) {
  TestServices t;
  TempDir dir;
  // The mix of names checks the listing's order: digit runs compare by value, so c9 comes before
  // c10, and the dot name comes first; the regular file written next must not appear among the
  // subfolders.
  for (const char* name : {"b", "A", "c10", "c9", ".hidden"}) fs::create_directory(dir.file(name));
  dir.write("file.txt", "x");
  // A folder link pointing back at the temp folder itself; it must be listed like a folder and
  // reported with its own attributes.
  fs::create_directory_symlink(dir.path(), dir.file("loop"));
  auto fso = CreateObject<FileSystemObject>(t.components, FileSystemObject::kProgId);
  auto root = fso->GetFolder(dir.path() + "/");
  EXPECT_EQ(root->Attributes(), 16);
  EXPECT_FALSE(root->IsRootFolder());
  EXPECT_EQ(SubFolderNames(*root), (std::vector<std::string>{".hidden", "A", "b", "c9", "c10", "loop"}));
  // 18 is a plain folder's 16 plus 2 for a name starting with a dot.
  EXPECT_EQ(fso->GetFolder(dir.file(".hidden/"))->Attributes(), 18);
  EXPECT_EQ(fso->GetFolder(dir.file("loop/"))->Attributes(), 1040) << "a link is a reparse point";
  EXPECT_EQ(fso->GetFolder(dir.file("A"))->name(), "A");
  EXPECT_TRUE(fso->GetFolder("/")->IsRootFolder());
  // A missing path and a path to a regular file both fail with the same 76.
  EXPECT_EQ(test::FailureNumber([&] { fso->GetFolder(dir.file("missing/")); }), 76);
  EXPECT_EQ(test::FailureNumber([&] { fso->GetFolder(dir.file("file.txt")); }), 76);
}

TEST(FileSystemObjectTest, ListingAnUnreadableFolderFailsWith70AndAVanishedOneWith76) {
  TestServices t;
  TempDir dir;
  // The temp folder is opened to all so the unprivileged run can reach the folders inside it; only
  // "locked" is closed to others afterwards.
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directories(dir.file("locked/inner"));
  fs::create_directories(dir.file("gone/inner"));
  auto fso = CreateObject<FileSystemObject>(t.components, FileSystemObject::kProgId);
  // Both Folder objects are got while their folders still exist, and the failures come later from
  // SubFolders, so a listing is read when asked for, not when the folder is got.
  auto locked = fso->GetFolder(dir.file("locked/"));
  auto gone = fso->GetFolder(dir.file("gone/"));
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
  fs::remove_all(dir.file("gone"));
  // Run unprivileged because root could read the folder whatever its mode.
  test::AsUnprivileged([&] { EXPECT_EQ(test::FailureNumber([&] { locked->SubFolders(); }), 70); });
  EXPECT_EQ(test::FailureNumber([&] { gone->SubFolders(); }), 76);
}

TEST(FileSystemObjectTest, CopyFolderRefreshesADestinationAndKeepsItsOtherFiles) {
  TestServices t;
  TempDir dir;
  // The source file gets owner execute, so the copy can be checked for keeping that bit.
  dir.write("src/gswin32c", "#!/bin/sh\n");
  fs::permissions(dir.file("src/gswin32c"), fs::perms::owner_all);
  dir.write("src/lib/init.ps", "new");
  // The old file is longer than the new one, so the expected "new" shows the copy replaces it
  // whole instead of writing over its start.
  dir.write("dst/lib/init.ps", "old and longer");
  dir.write("dst/current.pdf", "keep me");
  auto fso = CreateObject<FileSystemObject>(t.components, FileSystemObject::kProgId);
  fso->CopyFolder(dir.file("src"), dir.file("dst"));
  std::ifstream in(dir.file("dst/lib/init.ps"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  EXPECT_TRUE(fs::exists(dir.file("dst/current.pdf")));
  EXPECT_NE(fs::status(dir.file("dst/gswin32c")).permissions() & fs::perms::owner_exec, fs::perms::none)
      << "programs stay runnable";
  // A destination that does not yet exist is made, subfolders included.
  fso->CopyFolder(dir.file("src"), dir.file("fresh"));
  EXPECT_TRUE(fs::exists(dir.file("fresh/lib/init.ps")));
  EXPECT_EQ(test::FailureNumber([&] { fso->CopyFolder(dir.file("missing"), dir.file("dst")); }), 76);
}

// A copied file has the source's bytes and rights and replaces the old one whole, whether the
// kernel copies it (one file system) or the program does (another one: a memory file system,
// where there is one): empty, small, and larger than any one read.
TEST(PosixFilesTest, ACopyHasTheSourcesBytesAndRightsWhereverItComesFrom) {
  TempDir dir;
  std::vector<std::string> folders{dir.path()};
  // mkdtemp fills in the XXXXXX in place; without /dev/shm or if mkdtemp fails, only the temp
  // folder is tried.
  char elsewhere[] = "/dev/shm/rastelle-copy-test-XXXXXX";
  if (fs::is_directory("/dev/shm") && ::mkdtemp(elsewhere)) folders.push_back(elsewhere);
  // 3 MiB plus 7 bytes, so the length is no multiple of a power-of-two buffer; the i * 131 % 251
  // pattern repeats every 251 bytes, so a block copied to the wrong place changes the content.
  std::string large(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 % 251);
  PosixFiles files;
  for (const std::string& from : folders)
    for (const std::string& bytes : {std::string(), std::string("small"), large}) {
      SCOPED_TRACE(from + ", " + std::to_string(bytes.size()) + " bytes");
      const std::string source = from + "/source.bin", copy = dir.file("copy.bin");
      std::ofstream(source, std::ios::binary) << bytes;
      fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
      // The old copy is longer than the empty and small sources, so any bytes left over from it
      // would fail the comparison.
      std::ofstream(copy, std::ios::binary) << "an old copy, longer than the small one";
      files.copyFile(source, copy);
      std::ifstream in(copy, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
      EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);
      // The source is removed each round so the next size starts from a new file.
      fs::remove(source);
    }
  // Starts at 1: only the /dev/shm folder is removed here, the first entry being the TempDir's own
  // folder.
  for (std::size_t i = 1; i < folders.size(); ++i) fs::remove_all(folders[i]);
}

}  // namespace
}  // namespace rastelle
