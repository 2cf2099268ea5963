// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's word on a watched tree: a file is told once its writer closed it or it was
// moved in, folders made later are watched, a flood of changes is told as lost with every
// folder still watched, and the watched folder going away is told.

#include "platform/posix/InotifyFolderWatch.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;
using Kind = FolderWatch::Change::Kind;

// The changes told until one of `kind` about `path` comes (at most a few seconds).
struct Heard {
  InotifyFolderWatch& watch;
  std::vector<FolderWatch::Change> told;
  bool Until(Kind kind, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Has(kind, path)) return true;
      for (FolderWatch::Change& change : watch.next(std::chrono::milliseconds(200))) told.push_back(std::move(change));
    }
    return Has(kind, path);
  }
  bool Has(Kind kind, const std::string& path) const {
    return std::any_of(told.begin(), told.end(), [&](const auto& c) { return c.kind == kind && c.path == path; });
  }
};

TEST(InotifyFolderWatchTest, TellsFilesWhenClosedOrMovedInAndWatchesFoldersMadeLater) {
  TempDir dir;
  const std::string in = dir.file("in");
  fs::create_directories(in);
  InotifyFolderWatch watch;
  watch.watch(in + "/");
  Heard heard{watch, {}};

  {
    std::ofstream slow(in + "/slow.pdf", std::ios::binary);
    slow << "%PDF-1.4\n";
    slow.flush();
    EXPECT_EQ(watch.beingWritten(in + "/slow.pdf"), Writing::Yes);
    const std::vector<FolderWatch::Change> told = watch.next(std::chrono::milliseconds(300));
    EXPECT_TRUE(told.empty()) << told.front().path;
    slow << "%%EOF\n";
  }
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/slow.pdf"));
  EXPECT_EQ(watch.beingWritten(in + "/slow.pdf"), Writing::No);
  EXPECT_EQ(watch.version(in + "/slow.pdf")->size, 15u);
  EXPECT_FALSE(watch.version(in + "/missing.pdf"));

  // Folders made one inside the other at once: the deeper one may come before its parent is
  // watched, and is watched all the same.
  fs::create_directories(in + "/sub/deeper");
  EXPECT_TRUE(heard.Until(Kind::FolderMade, in + "/sub"));
  dir.write("in/sub/deeper/x.pdf", "%PDF");
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/sub/deeper/x.pdf"));

  // Written elsewhere, moved in; a folder moved out is no longer watched, one moved in is.
  dir.write("outside.pdf", "%PDF");
  fs::rename(dir.file("outside.pdf"), in + "/sub/moved.pdf");
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/sub/moved.pdf"));
  fs::rename(in + "/sub/deeper", dir.file("away"));
  fs::create_directories(dir.file("coming/inner"));
  fs::rename(dir.file("coming"), in + "/came");
  EXPECT_TRUE(heard.Until(Kind::FolderMade, in + "/came"));
  dir.write("away/y.pdf", "%PDF");
  dir.write("in/came/inner/z.pdf", "%PDF");
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/came/inner/z.pdf"));
  EXPECT_FALSE(heard.Has(Kind::Written, in + "/sub/deeper/y.pdf"));
  EXPECT_FALSE(heard.Has(Kind::Written, dir.file("away/y.pdf")));

  fs::rename(in, dir.file("in-moved"));
  EXPECT_TRUE(heard.Until(Kind::Gone, in));
}

// More changes at once than the kernel holds: told as lost, and a folder made while they were
// lost is watched all the same.
TEST(InotifyFolderWatchTest, AFloodIsToldAsLostAndFoldersMadeMeanwhileAreWatched) {
  const std::string limit = test::ReadFile("/proc/sys/fs/inotify/max_queued_events");
  const int held = limit.empty() ? 0 : std::stoi(limit);
  if (held <= 0 || held > 100000) GTEST_SKIP() << "the kernel holds " << held << " changes";
  TempDir dir;
  const std::string in = dir.file("in");
  fs::create_directories(in + "/flood");
  InotifyFolderWatch watch;
  watch.watch(in);
  for (int i = 0; i < held; ++i) std::ofstream(in + "/flood/f" + std::to_string(i) + ".txt");  // made and closed: two each
  fs::create_directories(in + "/made-while-lost");
  Heard heard{watch, {}};
  EXPECT_TRUE(heard.Until(Kind::Overflowed, in));
  dir.write("in/made-while-lost/x.pdf", "%PDF");
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/made-while-lost/x.pdf"));
}

TEST(InotifyFolderWatchTest, AFolderThatIsNoFolderCannotBeWatched) {
  TempDir dir;
  dir.write("file.pdf", "%PDF");
  InotifyFolderWatch watch;
  EXPECT_NE(test::FailureNumber([&] { watch.watch(dir.file("missing")); }), 0);
  EXPECT_NE(test::FailureNumber([&] { watch.watch(dir.file("file.pdf")); }), 0);
}

// Runs `body` in a child process as a user who is not root, when the tests run as root, so
// that permissions and leases hold as for any user; what it found wrong comes back.
constexpr uid_t kNobody = 65534;
std::string AsAUser(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    std::string said = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
                           ? body()
                           : std::string("cannot become another user");
    if (::write(ends[1], said.data(), said.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(ends[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

// A folder the user of AsAUser may write in.
std::string FolderOfTheUser(const TempDir& dir) {
  const std::string folder = dir.file("user");
  fs::create_directories(folder);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  if (::geteuid() == 0 && ::chown(folder.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown";
  return folder;
}

// A folder below the watched one that cannot be read is told as such, its files are not;
// once its mode lets it be read, it is watched, and its files are told as found.
TEST(InotifyFolderWatchTest, AFolderThatCannotBeReadIsToldAndWatchedOnceItCanBe) {
  TempDir dir;
  const std::string in = FolderOfTheUser(dir) + "/in";
  EXPECT_EQ(AsAUser([&] {
              fs::create_directories(in + "/locked");
              std::ofstream(in + "/locked/l.pdf") << "%PDF";
              fs::permissions(in + "/locked", fs::perms::none);
              InotifyFolderWatch watch;
              watch.watch(in);
              Heard heard{watch, {}};
              if (!heard.Until(Kind::Unreadable, in + "/locked")) return std::string("unreadable not told");
              if (heard.Has(Kind::Found, in + "/locked/l.pdf")) return std::string("read what cannot be read");
              fs::permissions(in + "/locked", fs::perms::owner_all);
              if (!heard.Until(Kind::FolderMade, in + "/locked")) return std::string("not watched once readable");
              if (!heard.Until(Kind::Found, in + "/locked/l.pdf")) return std::string("its file not found");
              std::ofstream(in + "/locked/later.pdf") << "%PDF";
              if (!heard.Until(Kind::Written, in + "/locked/later.pdf")) return std::string("not watched");
              return std::string();
            }),
            "");
}

// A lease is granted only to a file's owner: for another user's file, whether it is still
// being written is not known, never "no".
TEST(InotifyFolderWatchTest, WhetherAnotherUsersFileIsBeingWrittenIsNotKnown) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  TempDir dir;
  const std::string in = FolderOfTheUser(dir);
  fs::permissions(in, fs::perms::all);
  const std::string theirs = in + "/theirs.pdf";
  std::ofstream(theirs) << "%PDF";  // root's, readable by all
  EXPECT_EQ(AsAUser([&] {
              InotifyFolderWatch watch;
              watch.watch(in);
              return watch.beingWritten(theirs) == Writing::Unknown ? std::string() : std::string("told as known");
            }),
            "");
}

// A link never leads the watch out of its tree: a link to a file is found as an entry, never
// read; a link to a folder is not walked into nor watched; a pipe is never opened; what is
// copied is the regular file that was checked.
TEST(InotifyFolderWatchTest, TakesOnlyRegularFilesOfTheTreeAndFollowsNoLink) {
  TempDir dir;
  const std::string in = dir.file("in");
  fs::create_directories(in + "/sub");
  fs::create_directories(dir.file("private"));
  dir.write("private/secret.pdf", "%PDF secret");
  dir.write("in/sub/own.pdf", "%PDF own\n%%EOF\n");
  fs::create_symlink(dir.file("private/secret.pdf"), in + "/m.pdf");
  fs::create_symlink(dir.file("private"), in + "/linked");
  ASSERT_EQ(::mkfifo((in + "/f.pdf").c_str(), 0644), 0);
  InotifyFolderWatch watch;
  watch.watch(in);
  Heard heard{watch, {}};
  EXPECT_TRUE(heard.Until(Kind::Found, in + "/m.pdf"));
  EXPECT_TRUE(heard.Has(Kind::Found, in + "/linked"));
  EXPECT_TRUE(heard.Has(Kind::Found, in + "/sub/own.pdf"));

  const std::string copy = dir.file("copy.pdf");
  const std::pair<std::string, EntryKind> cases[] = {
      {in + "/m.pdf", EntryKind::Link},        {in + "/linked", EntryKind::LinkToFolder},
      {in + "/f.pdf", EntryKind::Pipe},        {in + "/linked/secret.pdf", EntryKind::Link},
      {in + "/missing.pdf", EntryKind::Missing}, {in + "/sub/own.pdf", EntryKind::Regular},
  };
  for (const auto& [path, kind] : cases) {
    const FolderWatch::Taken taken = watch.take(path, copy);
    EXPECT_EQ(taken.kind, kind) << path;
    EXPECT_EQ(watch.kind(path), kind) << path;
    EXPECT_EQ(taken.version.has_value(), kind == EntryKind::Regular) << path;
  }
  EXPECT_EQ(test::ReadFile(copy), "%PDF own\n%%EOF\n");
  EXPECT_EQ(watch.take(in + "/sub/own.pdf", copy).tail, "%PDF own\n%%EOF\n");

  // A PDF written later into the folder the link leads to is never told.
  dir.write("private/later.pdf", "%PDF");
  dir.write("in/marker.pdf", "%PDF");
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/marker.pdf"));
  EXPECT_FALSE(heard.Has(Kind::Written, in + "/linked/later.pdf"));
  EXPECT_FALSE(heard.Has(Kind::Found, in + "/linked/secret.pdf"));
}

}  // namespace
}  // namespace rastelle
