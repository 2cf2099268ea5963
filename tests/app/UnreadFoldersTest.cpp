// SPDX-License-Identifier: GPL-3.0-or-later
// Folders of a --convert run that the user cannot read: each is named on the terminal and in
// the report, the documents of the others convert, and the run fails.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/Terminal.h"

namespace rastelle {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Terminal;

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kOtherUser = 65534;  // nobody

// The program run by a user who cannot read the locked folders. Root reads every folder, so
// as root the run is made by nobody (through setpriv), in a test folder given to nobody;
// anyone else runs it as themselves.
struct OtherUsersTerminal : Terminal {
  const bool root = ::geteuid() == 0;

  // Why the run cannot be made as another user here; empty when it can.
  std::string unavailable() {
    if (!root) return {};
    if (::access(kSetpriv, X_OK) != 0) return "setpriv is not installed";
    GiveAway();
    const Outcome o = run({"--version"});
    return o.status == 0 ? std::string() : "nobody cannot start the program from the build folder: " + o.err;
  }

  Outcome run(const std::vector<std::string>& args) {
    if (!root) return Terminal::run(args);
    GiveAway();
    std::vector<std::string> argv{kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                  BUILD_DIR "/rastelle-studio"};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnRequest request{argv, dir.path()};
    request.environment = {"HOME=" + dir.path()};
    const int out = ::open(dir.file("run.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(dir.file("run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    request.stdoutFd = out;
    request.stderrFd = err;
    const pid_t pid = Spawn(request);
    ::close(out);
    ::close(err);
    return finish(pid);
  }

  // Locks a folder for whoever runs the program: no reading, no looking in.
  void lock(const std::string& name, fs::perms perms = fs::perms::none) {
    GiveAway();
    fs::permissions(dir.file(name), perms, fs::perm_options::replace);
  }

 private:
  // The whole test folder belongs to the other user, who then writes its pages, report and
  // runtime files there as the folder's owner would.
  void GiveAway() {
    if (!root) return;
    ASSERT_EQ(::chown(dir.path().c_str(), kOtherUser, kOtherUser), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path(), fs::directory_options::skip_permission_denied))
      ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
  }
};

// A tree as a user's documents are: a folder locked away, another that can be listed but not
// looked into, one deeper down; and the whole tree locked.
TEST(UnreadFoldersTest, EachFolderThatCannotBeReadIsNamedTheOthersConvertAndTheRunFails) {
  OtherUsersTerminal t;
  if (const std::string why = t.unavailable(); !why.empty()) GTEST_SKIP() << why;
  t.pdf("in/a.pdf", 1);
  t.pdf("in/locked/l.pdf", 1);
  t.pdf("in/listed/m.pdf", 1);
  t.pdf("in/open/b.pdf", 1);
  t.pdf("in/open/deeper/n.pdf", 1);
  t.lock("in/locked");
  t.lock("in/listed", fs::perms::owner_read | fs::perms::others_read | fs::perms::group_read);
  t.lock("in/open/deeper");
  const std::string cannot = ": this folder cannot be read (Permission denied); its documents are left out";

  const Outcome o = t.run({"--convert", "-m", "gflax", "--resolution", "10", "-o", "out", "--report", "r.jsonl", "in"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"a1.bmp", "b1.bmp"}));
  const std::string report = test::ReadFile(t.dir.file("r.jsonl"));
  for (const char* folder : {"in/listed", "in/locked", "in/open/deeper"}) {
    EXPECT_NE(o.err.find(t.dir.file(folder) + cannot + "\n"), std::string::npos) << folder << " in " << o.err;
    const std::string line = "{\"input\":\"" + t.dir.file(folder) +
                             "\",\"status\":\"unreadable\",\"pages\":[],\"error\":\"" + cannot.substr(2) + "\"}\n";
    EXPECT_NE(report.find(line), std::string::npos) << line << " in " << report;
  }
  EXPECT_EQ(test::ReportLines(report, "converted"), 2) << report;
  EXPECT_NE(o.err.find("Summary: 2 converted, 0 failed, 0 skipped, 3 folders not read; 2 pages"), std::string::npos)
      << o.err;

  t.lock("in");
  const Outcome whole = t.run({"--convert", "-m", "gflax", "-o", "out", "--report", "r.jsonl", "in"});
  EXPECT_EQ(whole.status, 1) << whole.err;
  EXPECT_NE(whole.err.find(t.dir.file("in") + cannot), std::string::npos) << whole.err;
  EXPECT_EQ(whole.err.find("no PDF files"), std::string::npos) << "the folder was not looked into: " << whole.err;
  EXPECT_NE(test::ReadFile(t.dir.file("r.jsonl")).find("{\"input\":\"" + t.dir.file("in") + "\",\"status\":\"unreadable\""),
            std::string::npos);
}

}  // namespace
}  // namespace rastelle
