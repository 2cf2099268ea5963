// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's word on a watched tree: a file is told once its writer closed it or it was
// moved in, folders made later are watched, a flood of changes is told as lost with every
// folder still watched, and the watched folder going away is told.

#include "platform/posix/InotifyFolderWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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
    EXPECT_TRUE(watch.beingWritten(in + "/slow.pdf"));
    const std::vector<FolderWatch::Change> told = watch.next(std::chrono::milliseconds(300));
    EXPECT_TRUE(told.empty()) << told.front().path;
    slow << "%%EOF\n";
  }
  EXPECT_TRUE(heard.Until(Kind::Written, in + "/slow.pdf"));
  EXPECT_FALSE(watch.beingWritten(in + "/slow.pdf"));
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

}  // namespace
}  // namespace rastelle
