// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/WorkFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// lstat does not follow a link, so a link reports its own mode. Only permission bits are kept, and
// a failed call leaves st zeroed, giving 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The path must start with the folder plus "/". The folder itself, or a sibling such as "abc" next
// to "ab", does not count.
bool Inside(const std::string& path, const std::string& folder) { return path.rfind(folder + "/", 0) == 0; }

TEST(WorkFolderTest, EachRunningProgramHasAPrivateFolderOfItsOwnGoneWhenItEnds) {
  TempDir tmp, users;
  ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  const std::string parent = tmp.file("rastelle-studio-" + std::to_string(::geteuid()));
  // TEMP points at a folder the test checks stays empty, so only TMPDIR decides where work folders
  // go.
  ScopedEnv temp("TEMP", users.path().c_str());  // may name a folder of the user's own files
  std::string first;
  {
    // Two work folders in one process must differ, yet both sit under the same per-user parent,
    // and the folders and that parent are all mode 0700.
    WorkFolder a;
    WorkFolder b;
    first = a.path();
    EXPECT_NE(a.path(), b.path());
    for (const WorkFolder* w : {&a, &b}) {
      EXPECT_TRUE(Inside(w->path(), parent)) << w->path();
      EXPECT_TRUE(fs::is_directory(w->path()));
      EXPECT_EQ(ModeOf(w->path()), 0700u);
    }
    EXPECT_EQ(ModeOf(parent), 0700u);
    WorkFolder c;  // a third start removes neither of the running two
    EXPECT_TRUE(fs::exists(a.path()) && fs::exists(b.path()));
  }
  // Leaving the scope destroys a, b and c; each removes its own folder, leaving the parent empty.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::is_empty(parent));
  EXPECT_TRUE(fs::is_empty(users.path())) << "$TEMP is not used";
}

// The runtime folder is memory, sized for sockets and locks: a long document's pages do not
// go there. Folders that killed copies left there before still go at the next start.
TEST(WorkFolderTest, PagesLiveOnTheTemporaryDiskNotInTheRuntimeFolder) {
  TempDir tmp, runtime;
  ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
  // An owner-only folder with a run subfolder under XDG_RUNTIME_DIR, as an earlier copy may have
  // left, has to be removed at the next start while the new folder goes under TMPDIR.
  const std::string old = runtime.file("rastelle-studio");
  fs::create_directories(old + "/run-abc123/ps");
  fs::permissions(old, fs::perms::owner_all, fs::perm_options::replace);
  WorkFolder w;
  EXPECT_TRUE(Inside(w.path(), tmp.file("rastelle-studio-" + std::to_string(::geteuid())))) << w.path();
  EXPECT_FALSE(fs::exists(old)) << "the abandoned folder of an earlier copy is gone";
  EXPECT_TRUE(fs::is_empty(runtime.path()));
}

// A program killed while it ran: a child process stands in for it.
TEST(WorkFolderTest, TheFolderOfAKilledProgramGoesAtTheNextStartWithoutFollowingItsLinks) {
  TempDir parent, outside;
  outside.write("precious.txt", "keep");
  // The child holds a work folder under parent. It contains a link to the outside folder and,
  // deeper down, a link to precious.txt, so the later removal would harm them if it followed
  // links.
  const test::HeldFolder killed = test::ProgramHoldingAFolder(parent.path(), [&](const std::string& path) {
    fs::create_directories(path + "/ps/current");
    fs::create_symlink(outside.path(), path + "/ps/link");
    fs::create_symlink(outside.file("precious.txt"), path + "/ps/current/page.jpg");
  });
  const pid_t child = killed.program;
  const std::string& killedFolder = killed.path;
  // This start happens while the child is alive, so it must leave the child's folder in place.
  WorkFolder running(parent.path());
  ASSERT_TRUE(fs::exists(killedFolder)) << "a running program's folder stays";
  EXPECT_FALSE(WorkFolderAbandoned(killedFolder + "/ps/current"));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(fs::exists(killedFolder)) << "nothing removes it at the kill";
  // Once the child is killed and reaped, a path inside its instance folder reports abandoned,
  // while one inside a live program's folder does not.
  EXPECT_TRUE(WorkFolderAbandoned(killedFolder + "/ps/current")) << "what lives on in it can tell";
  EXPECT_FALSE(WorkFolderAbandoned(running.path() + "/ps"));
  EXPECT_FALSE(WorkFolderAbandoned(outside.path())) << "no instance folder: nobody to outlive";
  // The next start removes the killed program's folder. Its links are deleted rather than
  // followed, so precious.txt still reads "keep".
  WorkFolder next(parent.path());
  EXPECT_FALSE(fs::exists(killedFolder));
  EXPECT_TRUE(fs::exists(running.path()));
  EXPECT_EQ(test::ReadFile(outside.file("precious.txt")), "keep");
}

// Someone else (or something odd) holds the usual place: it is neither used nor changed, and
// the program works in a fresh private folder.
TEST(WorkFolderTest, AUsualPlaceThatIsNotPrivateIsLeftAloneAndAnotherFolderIsUsed) {
  const std::string name = "rastelle-studio-" + std::to_string(::geteuid());
  struct Case {
    const char* what;
    std::function<void(const TempDir&, const std::string&)> plant;
  };
  // Four unfit occupants of the usual place: a directory open to all, a link to an owner-only
  // directory, a plain file, and a directory given another owner, which chown allows only when run
  // as root.
  const Case cases[] = {
      {"open to others", [](const TempDir& d, const std::string& p) {
         fs::create_directory(d.file(p));
         fs::permissions(d.file(p), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
       }},
      {"a link to another folder", [](const TempDir& d, const std::string& p) {
         fs::create_directory(d.file("elsewhere"));
         fs::permissions(d.file("elsewhere"), fs::perms::owner_all);
         fs::create_directory_symlink(d.file("elsewhere"), d.file(p));
       }},
      {"a file", [](const TempDir& d, const std::string& p) { d.write(p, "x"); }},
      {"another user's", [](const TempDir& d, const std::string& p) {
         fs::create_directory(d.file(p));
         fs::permissions(d.file(p), fs::perms::owner_all);
         if (::geteuid() == 0) (void)!::chown(d.file(p).c_str(), 65534, 65534);
       }},
  };
  for (const Case& c : cases) {
    // Without root the last case cannot be planted, so it is skipped.
    if (std::string(c.what) == "another user's" && ::geteuid() != 0) continue;
    TempDir tmp;
    // Unsetting XDG_RUNTIME_DIR leaves TMPDIR as the only place considered.
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    c.plant(tmp, name);
    // The planted entry's permissions are taken without following a link, to check afterwards that
    // nothing changed them.
    const auto before = fs::symlink_status(tmp.file(name)).permissions();
    std::string used;
    {
      WorkFolder w;
      used = w.path();
      EXPECT_TRUE(fs::is_directory(used)) << c.what;
      // The folder used must lie under tmp but not under the planted entry, and its parent must be
      // a fresh folder with mode 0700.
      EXPECT_FALSE(Inside(used, tmp.file(name))) << c.what;
      EXPECT_TRUE(Inside(used, tmp.path())) << c.what;
      EXPECT_EQ(ModeOf(fs::path(used).parent_path()), 0700u) << c.what;
    }
    EXPECT_FALSE(fs::exists(fs::path(used).parent_path())) << c.what << ": its own folder goes with it";
    EXPECT_EQ(fs::symlink_status(tmp.file(name)).permissions(), before) << c.what;
    // "elsewhere" exists only in the link case. It has to stay empty, showing nothing was written
    // through the link.
    if (fs::exists(tmp.file("elsewhere"))) {
      EXPECT_TRUE(fs::is_empty(tmp.file("elsewhere"))) << c.what;
    }
  }
}

}  // namespace
}  // namespace rastelle
