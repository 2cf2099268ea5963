// SPDX-License-Identifier: GPL-3.0-or-later
// gswin32c hands its jobs to the keeper of its folder, which keeps one Ghostscript for many
// documents and may have rendered the next one already. Whatever it reuses, every job must
// give exactly the files Ghostscript alone gives for it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "protocol/ConverterKeeper.h"
#include "protocol/Passwords.h"
#include "protocol/RenderProtocol.h"
#include "sys/Io.h"
#include "sys/Spawn.h"
#include "sys/WorkFolder.h"

namespace fs = std::filesystem;

namespace rastelle {
namespace {

using test::ProcessesIn;
using test::Within;
using test::TempDir;

std::vector<std::string> Args(int quality) {
  return {"-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-dJPEGQ=" + std::to_string(quality),
          "-sOutputFile=current-%03d.jpg", "-r300", "current.pdf"};
}

// The page files of a folder, name and bytes, in name order.
std::vector<std::pair<std::string, std::string>> Pages(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("current-")) pages.emplace_back(name, test::ReadFile(e.path().string()));
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

class GhostscriptKeeperTest : public testing::Test {
 protected:
  void SetUp() override {
    serveIn(dir.file("ps"));
    fs::create_directory(alone());
  }
  // The converter folder the jobs run in, with the program's gswin32c and gskeeper.
  void serveIn(const std::string& folder) {
    work_ = folder;
    fs::copy(BUILD_DIR "/ps", work_, fs::copy_options::recursive);
  }
  const std::string& work() const { return work_; }
  std::string alone() const { return dir.file("alone"); }
  std::string pdf(const std::string& name, int pages) const {
    const std::string path = dir.file(name);
    if (!fs::exists(path)) {
      EXPECT_TRUE(test::MakePdf(path, pages));
    }
    return path;
  }
  // Starts converting `document` as a batch would, in the keeper's folder.
  pid_t startConverting(const std::string& document, int quality = 85) {
    for (const auto& page : Pages(work())) fs::remove(work() + "/" + page.first);
    fs::copy_file(document, work() + "/current.pdf", fs::copy_options::overwrite_existing);
    std::vector<std::string> argv{work() + "/gswin32c"};
    for (const std::string& a : Args(quality)) argv.push_back(a);
    return Spawn({argv, work(), false});
  }
  int convert(const std::string& document, int quality = 85) {
    const pid_t gswin32c = startConverting(document, quality);
    return gswin32c > 0 ? WaitForExit(gswin32c) : -1;
  }
  // What Ghostscript alone writes for it.
  std::vector<std::pair<std::string, std::string>> reference(const std::string& document, int quality = 85) {
    for (const auto& page : Pages(alone())) fs::remove(alone() + "/" + page.first);
    fs::copy_file(document, alone() + "/current.pdf", fs::copy_options::overwrite_existing);
    std::vector<std::string> argv{"/usr/bin/gs", "-q", "-dSAFER"};
    for (const std::string& a : Args(quality)) argv.push_back(a);
    EXPECT_EQ(test::RunProgram(argv, alone()), 0);
    return Pages(alone());
  }

  TempDir dir;
  std::string work_;
};

TEST_F(GhostscriptKeeperTest, EveryJobGivesWhatGhostscriptAloneGives) {
  dir.write("damaged.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nendobj\ntrailer\n");
  struct Step {
    std::string document;
    int pages, quality;
  };
  // Short documents go to the waiting Ghostscript, longer ones to two of their own; a
  // damaged one and a change of quality in between must not change what the others give.
  const std::vector<Step> steps{{pdf("one.pdf", 1), 1, 85},     {pdf("two.pdf", 2), 2, 85},
                                {dir.file("damaged.pdf"), 0, 85}, {pdf("one.pdf", 1), 1, 85},
                                {pdf("one.pdf", 1), 1, 40},       {pdf("five.pdf", 5), 5, 40},
                                {pdf("two.pdf", 2), 2, 40}};
  for (const Step& step : steps) {
    SCOPED_TRACE(fs::path(step.document).filename().string() + " at " + std::to_string(step.quality));
    const int code = convert(step.document, step.quality);
    const auto pages = Pages(work());
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(step.pages));
    if (step.pages > 0) {
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(pages == reference(step.document, step.quality)) << "the same bytes";
    }
  }
  for (const auto& e : fs::directory_iterator(work()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".gswin32c-")) << "no scratch folder stays";
}

TEST_F(GhostscriptKeeperTest, APageRenderedAheadIsUsedOnlyForTheDocumentItWasRenderedFrom) {
  const std::string one = pdf("one.pdf", 1), two = pdf("two.pdf", 2), three = pdf("three.pdf", 3);
  ASSERT_EQ(convert(one), 0);

  TellNextDocument(work(), two);  // and two it is
  ASSERT_EQ(convert(two), 0);
  EXPECT_TRUE(Pages(work()) == reference(two));

  TellNextDocument(work(), two);  // but three comes, under the same name
  ASSERT_EQ(convert(three), 0);
  EXPECT_TRUE(Pages(work()) == reference(three));

  TellNextDocument(work(), two);
  ASSERT_EQ(convert(two, 40), 0) << "the same document at another quality";
  EXPECT_TRUE(Pages(work()) == reference(two, 40));

  TellNextDocument(work(), "");
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return !fs::exists(work() + "/.gskeeper-next.pdf"); }))
      << "nothing comes next: its copy goes";
}

// A batch hands its password on a pipe (@/dev/fd/N). Each Ghostscript reads it from a pipe of
// its own, never from its command line; no file holds it; the keeper, which started without
// a password, dumps no core once it has one, nor does its Ghostscript; and once the job is
// answered the keeper has no password left to render the next document ahead with.
TEST_F(GhostscriptKeeperTest, APasswordTravelsOnPipesOnlyAndStaysNoLongerThanItsJob) {
  test::CoresAllowed cores;
  ASSERT_TRUE(cores.allowed()) << "no process here may dump core: nothing to tell";
  // Found by its middle also where its quotes are written otherwise.
  const std::string middle = "keeper-" + std::to_string(::getpid());
  const std::string password = "a \"" + middle + "\" job";
  ASSERT_TRUE(test::MakeEncryptedPdf(dir.file("locked.pdf"), 6, password));
  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  std::vector<pid_t> keeper;
  // (a keeper starting Ghostscript shows twice for an instant)
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] {
    keeper = ProcessesIn(work(), "/gskeeper");
    return keeper.size() == 1;
  }));
  ASSERT_NE(test::CoreLimitOf(keeper[0]), "0");

  fs::copy_file(dir.file("locked.pdf"), work() + "/current.pdf", fs::copy_options::overwrite_existing);
  const Fd pipe(PipeHolding(PasswordArgumentText(password)));
  ASSERT_TRUE(pipe);
  std::vector<std::string> argv{work() + "/gswin32c"};
  for (const std::string& a : Args(85)) argv.push_back(a);
  argv.insert(argv.end() - 1, "@/dev/fd/" + std::to_string(pipe.get()));
  SpawnRequest batch{argv, work()};
  batch.inherited.push_back(pipe.get());
  const pid_t client = Spawn(batch);
  ASSERT_GT(client, 0);
  std::set<pid_t> givenPassword;
  std::optional<int> code;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(code = WaitForExitUntil(client, std::chrono::steady_clock::now() + std::chrono::milliseconds(10))) &&
         std::chrono::steady_clock::now() < deadline) {
    for (const pid_t gs : ProcessesIn(work(), "/gs")) {
      const std::string cmdline = test::ReadFile("/proc/" + std::to_string(gs) + "/cmdline");
      EXPECT_EQ(cmdline.find(middle), std::string::npos) << "on Ghostscript's command line";
      if (cmdline.find("@/dev/fd/") == std::string::npos) continue;  // the waiting one, which never has it
      if (!givenPassword.insert(gs).second) continue;
      const std::string limit = test::CoreLimitOf(gs);
      if (!limit.empty()) {
        EXPECT_EQ(limit, "0") << "the core of a Ghostscript holding the password";
      }
    }
  }
  if (!code) {
    ::kill(client, SIGKILL);
    WaitForExit(client);
  }
  ASSERT_EQ(code, 0);
  EXPECT_FALSE(givenPassword.empty()) << "its Ghostscript was seen at work";
  std::vector<std::string> gs{"/usr/bin/gs", "-q", "-dSAFER", "-sPDFPassword=" + password};
  for (const std::string& a : Args(85)) gs.push_back(a);
  fs::copy_file(dir.file("locked.pdf"), alone() + "/current.pdf", fs::copy_options::overwrite_existing);
  ASSERT_EQ(test::RunProgram(gs, alone()), 0);
  EXPECT_EQ(Pages(work()).size(), 6u);
  EXPECT_TRUE(Pages(work()) == Pages(alone())) << "the pages Ghostscript gives with the password";
  EXPECT_EQ(test::CoreLimitOf(keeper[0]), "0") << "the keeper has held the password";
  EXPECT_EQ(test::FilesHolding(dir.path(), middle), std::vector<std::string>{});

  // Told what comes next, it copies nothing to render ahead. A request it then drops tells when
  // it has taken the hint.
  TellNextDocument(work(), dir.file("locked.pdf"));
  const Fd after(ConnectToKeeper(work()));
  ASSERT_TRUE(after);
  ASSERT_TRUE(render::WriteMessage(after.get(), {"nothing"}));
  EXPECT_FALSE(render::ReadMessage(after.get()));
  EXPECT_FALSE(fs::exists(work() + "/.gskeeper-next.pdf"));

  // Without a keeper that answers, the keeper's program does the job itself, given the
  // password on a pipe again.
  for (const auto& page : Pages(work())) fs::remove(work() + "/" + page.first);
  argv.front() = work() + "/gskeeper";
  argv.insert(argv.begin() + 1, "--once");
  const Fd again(PipeHolding(PasswordArgumentText(password)));
  argv[argv.size() - 2] = "@/dev/fd/" + std::to_string(again.get());
  SpawnRequest once{argv, work()};
  once.inherited.push_back(again.get());
  EXPECT_EQ(WaitForExit(Spawn(once)), 0);
  EXPECT_TRUE(Pages(work()) == Pages(alone())) << "the pages Ghostscript gives with the password";
}

TEST_F(GhostscriptKeeperTest, AJobWhoseGswin32cIsGoneIsStoppedAndLeavesNothing) {
  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  fs::remove(work() + "/current-001.jpg");
  test::MakeNestedFormsPdf(dir.file("endless.pdf"));
  fs::copy_file(dir.file("endless.pdf"), work() + "/current.pdf", fs::copy_options::overwrite_existing);
  std::vector<std::string> argv{work() + "/gswin32c"};
  for (const std::string& a : Args(85)) argv.push_back(a);
  const pid_t client = Spawn({argv, work(), false});
  ASSERT_GT(client, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ::kill(client, SIGKILL);
  WaitForExit(client);
  auto scratchLeft = [&] {
    for (const auto& e : fs::directory_iterator(work()))
      if (e.path().filename().string().starts_with(".gswin32c-")) return true;
    return false;
  };
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(work(), "/gs").empty() && !scratchLeft(); }))
      << "Ghostscript stopped, its scratch folder gone";
  EXPECT_TRUE(Pages(work()).empty());
  ASSERT_EQ(convert(pdf("two.pdf", 2)), 0) << "and the keeper goes on";
  EXPECT_TRUE(Pages(work()) == reference(pdf("two.pdf", 2)));
}

TEST_F(GhostscriptKeeperTest, AWaitingGhostscriptThatDiedIsReplacedAndTheKeeperGoesOn) {
  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  std::vector<pid_t> keeper, waiting;
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] {
    keeper = ProcessesIn(work(), "/gskeeper");
    waiting = ProcessesIn(work(), "/gs");
    return keeper.size() == 1 && waiting.size() == 1;
  }));
  ::kill(waiting[0], SIGKILL);
  ASSERT_EQ(convert(pdf("two.pdf", 2)), 0);
  EXPECT_TRUE(Pages(work()) == reference(pdf("two.pdf", 2)));
  EXPECT_EQ(ProcessesIn(work(), "/gskeeper"), keeper) << "the same keeper";
}

TEST_F(GhostscriptKeeperTest, AKeeperStartedAheadServesTheFirstJobAndNoSecondOneStarts) {
  const std::string empty = dir.file("no-converter");
  fs::create_directory(empty);
  StartKeeperAhead(empty);  // a folder without a keeper's program: nothing starts
  const auto listening = [&] {
    const int fd = ConnectToKeeper(work(), false);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  StartKeeperAhead(work());
  EXPECT_FALSE(StartKeeper(work() + "/gskeeper", work()))
      << "the folder is the starting keeper's before it has loaded its libraries, as gswin32c finds it";
  ASSERT_TRUE(Within(std::chrono::seconds(5), listening));
  StartKeeperAhead(work());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a second keeper would show by now
  const std::vector<pid_t> keeper = ProcessesIn(work(), "/gskeeper");
  ASSERT_EQ(keeper.size(), 1u);
  ASSERT_EQ(convert(pdf("two.pdf", 2)), 0);
  EXPECT_TRUE(Pages(work()) == reference(pdf("two.pdf", 2)));
  // (a keeper starting Ghostscript shows twice for an instant)
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(work(), "/gskeeper") == keeper; }))
      << "the job went to the keeper started ahead";
  EXPECT_TRUE(ProcessesIn(empty, "/gskeeper").empty());
}

TEST_F(GhostscriptKeeperTest, NoGhostscriptWaitsWhenTheProgramSaysNoDocumentFollows) {
  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  TellNextDocument(work(), "");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(ProcessesIn(work(), "/gs").empty());
  // Without a word, one waits for the next document, as TheKeeperEndsWithItsFolder shows.
}

TEST_F(GhostscriptKeeperTest, TheKeeperEndsWithItsFolder) {
  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  const std::string folder = fs::canonical(work()).string();
  // (a keeper starting Ghostscript shows twice for an instant)
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(folder, "/gskeeper").size() == 1; }));
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(folder, "/gs").size() == 1; }))
      << "Ghostscript waits for the next document";
  fs::remove_all(folder);
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
    return ProcessesIn(folder, "/gskeeper").empty() && ProcessesIn(folder, "/gs").empty();
  }));
}

// A program killed outright removes nothing. A child process stands in for it, holding an
// instance folder as the program does; the keeper serves a folder in it.
TEST_F(GhostscriptKeeperTest, TheKeeperAndItsGhostscriptEndSoonAfterTheProgramIsKilled) {
  fs::create_directory(dir.file("instances"));
  const test::HeldFolder held = test::ProgramHoldingAFolder(dir.file("instances"));
  const pid_t program = held.program;
  const std::string& instance = held.path;
  serveIn(instance + "/ps");

  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  test::MakeNestedFormsPdf(dir.file("endless.pdf"));
  TellNextDocument(work(), dir.file("endless.pdf"));  // rendered ahead for a long while
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(ProcessesIn(work(), "/gskeeper").empty()) << "the keeper serves while the program runs";
  ASSERT_FALSE(ProcessesIn(work(), "/gs").empty());

  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
    return ProcessesIn(work(), "/gskeeper").empty() && ProcessesIn(work(), "/gs").empty();
  })) << "the keeper ends, and Ghostscript with it";
}

TEST_F(GhostscriptKeeperTest, AClientThatStopsHalfwayThroughItsRequestHoldsUpNothing) {
  ASSERT_EQ(convert(pdf("one.pdf", 1)), 0);
  auto stall = [&] {
    const int client = ConnectToKeeper(work());
    const char half[] = {3, 0, 0, 0, 3, 0};  // three fields, the first one's length cut short
    EXPECT_EQ(::write(client, half, sizeof half), static_cast<ssize_t>(sizeof half));
    return client;
  };

  const int stalled = stall();
  const pid_t job = startConverting(pdf("two.pdf", 2));
  ASSERT_GT(job, 0);
  const std::optional<int> code = WaitForExitUntil(job, std::chrono::steady_clock::now() + std::chrono::seconds(20));
  if (!code) {
    ::kill(job, SIGKILL);
    WaitForExit(job);
  }
  EXPECT_EQ(code, 0) << "the next job is served";
  EXPECT_TRUE(Pages(work()) == reference(pdf("two.pdf", 2)));

  const int stalledAgain = stall();
  const std::string folder = fs::canonical(work()).string();
  fs::remove_all(folder);
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(folder, "/gskeeper").empty(); }))
      << "the keeper still notices that its folder is gone";
  ::close(stalled);
  ::close(stalledAgain);
}

}  // namespace
}  // namespace rastelle
