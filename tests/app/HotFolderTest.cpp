// SPDX-License-Identifier: GPL-3.0-or-later
// A watched folder (--watch): which documents it takes and when, told by a scripted watch; and
// the program watching a real folder as a terminal or a service runs it: fed slowly, in a
// burst, by a rename, with files removed, stopped and started again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/HotFolder.h"
#include "app/Terminal.h"
#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using namespace test;  // the terminal, its outcomes and reports, the process and time helpers
namespace fs = std::filesystem;
using Kind = FolderWatch::Change::Kind;

// A watch that tells what the test says and holds open for writing what the test says.
class ScriptedWatch : public FolderWatch {
 public:
  void watch(const std::string& folder) override { watched = folder; }
  std::vector<Change> next(std::chrono::milliseconds) override { return std::exchange(told, {}); }
  bool beingWritten(const std::string& path) override { return open.contains(path); }
  std::optional<FileVersion> version(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileVersion{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size),
                       st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
  }

  std::string watched;
  std::vector<Change> told;
  std::set<std::string> open;
};

struct WatchedTree {
  TestServices s;
  TempDir dir;
  ScriptedWatch watch;
  std::string in = dir.file("in");
  WatchedTree() { fs::create_directories(in); }
  std::string put(const std::string& name, const std::string& bytes = "%PDF-1.4\n") const {
    fs::create_directories(fs::path(in + "/" + name).parent_path());
    dir.write("in/" + name, bytes);
    return in + "/" + name;
  }
  // Every document the queue hands out now, as "path|foundIn" ("path gone" when removed).
  static std::vector<std::string> Drain(HotFolderQueue& queue) {
    std::vector<std::string> turns;
    while (const auto document = queue.Next())
      turns.push_back(document->path + (document->gone ? " gone" : "|" + document->foundIn));
    return turns;
  }
};

// A watch that runs for months remembers the documents its folder holds, not every one that
// passed through it; one that comes back after it was forgotten is converted again.
TEST(HotFolderQueueTest, DocumentsGoneAreForgottenInTime) {
  WatchedTree t;
  HotFolderQueue queue(t.s.ctx, t.watch, t.in);
  queue.Start();
  const std::string kept = t.put("kept.pdf");
  t.watch.told = {{Kind::Written, kept}};
  queue.Take(std::chrono::milliseconds(0));
  ASSERT_EQ(WatchedTree::Drain(queue).size(), 1u);
  for (int batch = 0; batch < 10; ++batch) {
    for (int i = 0; i < 1000; ++i) t.watch.told.push_back({Kind::Written, t.put(std::to_string(i) + ".pdf")});
    queue.Take(std::chrono::milliseconds(0));
    ASSERT_EQ(WatchedTree::Drain(queue).size(), 1000u);
    for (int i = 0; i < 1000; ++i) fs::remove(t.in + "/" + std::to_string(i) + ".pdf");
  }
  EXPECT_LT(queue.remembered(), 5000u) << "10000 documents came and went";
  // The one still there is still known: told again unchanged, it is not converted again.
  t.watch.told = {{Kind::Written, kept}, {Kind::Overflowed, t.in}};
  queue.Take(std::chrono::milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty());
}

// At the start: the PDF files of the whole tree as a folder added to the list gives them (any
// case of .pdf, hidden files left out), but none still being written and none of the output
// folder inside the tree; nothing else.
TEST(HotFolderQueueTest, StartsWithThePdfsOfTheTreeButNoneBeingWrittenOrInTheOutputFolder) {
  WatchedTree t;
  const std::string a = t.put("a.pdf"), b = t.put("B.PDF"), c = t.put("sub/deeper/c.pdf");
  for (const char* other : {"notes.txt", "x.pdf.part", ".hidden.pdf", "images/page-001.pdf", "images/x/y.pdf"})
    t.put(other);
  t.watch.open.insert(t.put("copying.pdf"));
  HotFolderQueue queue(t.s.ctx, t.watch, t.in + "/", t.in + "/images");
  queue.Start();
  EXPECT_EQ(t.watch.watched, t.in);
  EXPECT_EQ(WatchedTree::Drain(queue), (std::vector<std::string>{a + "|", b + "|", c + "|sub/deeper/"}));
}

// Whatever the watch tells, and however often: a document waits once at a time, comes again
// only once it was written again, is passed over while written again and as gone when it was
// removed before its turn; a folder made is looked through, lost changes make the whole tree
// looked through again.
TEST(HotFolderQueueTest, EachDocumentComesOnceForEachTimeItWasWritten) {
  WatchedTree t;
  const std::string a = t.put("a.pdf");
  HotFolderQueue queue(t.s.ctx, t.watch, t.in);
  queue.Start();
  ASSERT_EQ(WatchedTree::Drain(queue), std::vector<std::string>{a + "|"});

  // Closed again with nothing written, then told again after lost changes: converted already.
  t.watch.told = {{Kind::Written, a}};
  EXPECT_EQ(queue.Take(std::chrono::milliseconds(0)), HotFolderQueue::Heard::Changes);
  const std::string b = t.put("b.pdf");
  t.watch.told = {{Kind::Written, b}, {Kind::Written, b}, {Kind::Overflowed, t.in}};
  EXPECT_EQ(queue.Take(std::chrono::milliseconds(0)), HotFolderQueue::Heard::LookedAgain);
  EXPECT_EQ(WatchedTree::Drain(queue), std::vector<std::string>{b + "|"});

  // Written again: once more, however often it is told.
  t.put("a.pdf", "%PDF-1.4\n% written again, longer\n");
  t.watch.told = {{Kind::Written, a}, {Kind::Overflowed, t.in}, {Kind::Written, a}};
  queue.Take(std::chrono::milliseconds(0));
  EXPECT_EQ(WatchedTree::Drain(queue), std::vector<std::string>{a + "|"});

  // Opened for writing again while it waits: not taken half-written, but once closed.
  const std::string c = t.put("c.pdf");
  t.watch.told = {{Kind::Written, c}};
  queue.Take(std::chrono::milliseconds(0));
  t.watch.open.insert(c);
  EXPECT_TRUE(WatchedTree::Drain(queue).empty());
  t.watch.open.clear();
  t.put("c.pdf", "%PDF-1.4\n% the rest\n");
  t.watch.told = {{Kind::Written, c}};
  queue.Take(std::chrono::milliseconds(0));
  EXPECT_EQ(WatchedTree::Drain(queue), std::vector<std::string>{c + "|"});

  // A folder moved in whole, one document of it removed before its turn; no PDF, no document.
  const std::string d = t.put("new/deep/d.pdf"), e = t.put("new/e.pdf");
  t.put("new/readme.txt");
  t.watch.told = {{Kind::FolderMade, t.in + "/new"}, {Kind::Written, t.in + "/new/readme.txt"}};
  queue.Take(std::chrono::milliseconds(0));
  EXPECT_EQ(queue.waitingPaths(), (std::vector<std::string>{e, d}));
  fs::remove(d);
  EXPECT_EQ(WatchedTree::Drain(queue), (std::vector<std::string>{e + "|new/", d + " gone"}));

  // Told of a file that was removed before it was heard of: nothing waits.
  t.watch.told = {{Kind::Written, t.in + "/vanished.pdf"}};
  queue.Take(std::chrono::milliseconds(0));
  EXPECT_EQ(queue.waiting(), 0u);

  t.watch.told = {{Kind::Gone, t.in}};
  EXPECT_EQ(queue.Take(std::chrono::milliseconds(0)), HotFolderQueue::Heard::FolderGone);
}

// ---- The program watching a real folder.

// The report lines about one document.
int LinesAbout(const std::string& report, const std::string& pdf) {
  const std::string start = "{\"input\":\"" + pdf + "\"";
  int lines = 0;
  for (std::size_t at = 0; (at = report.find(start, at)) != std::string::npos; ++at) ++lines;
  return lines;
}

struct Watching : Terminal {
  std::string in = dir.file("in"), images = dir.file("in/images");
  std::string one;  // the bytes of a one-page PDF
  pid_t run = -1;
  Watching() {
    fs::create_directories(in);
    one = ReadFile(pdf("one.pdf", 1));
  }
  // Starts the watch and waits until it watches.
  void startWatch(std::vector<std::string> extra, const std::string& name = "run") {
    std::vector<std::string> args{"--convert", "--watch", "in", "--method", "ghostscript", "-r", "10",
                                  "--mirror", "-o", "in/images"};
    args.insert(args.end(), extra.begin(), extra.end());
    run = start(args, name);
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return said(name).find("Watching in") != std::string::npos; }))
        << said(name);
  }
  std::string said(const std::string& name = "run") const { return ReadFile(dir.file(name + ".err")); }
  std::string report(const std::string& name = "run.jsonl") const { return ReadFile(dir.file(name)); }
  // Written whole in one go, as cp writes it.
  void drop(const std::string& name) const {
    fs::create_directories(fs::path(in + "/" + name).parent_path());
    dir.write("in/" + name, one);
  }
  // Whether the report says the document was converted, once it was.
  bool converted(const std::string& name, const std::string& reportName = "run.jsonl") const {
    return report(reportName).find("{\"input\":\"" + in + "/" + name + "\",\"status\":\"converted\"") !=
           std::string::npos;
  }
  Outcome stop(int signal = SIGTERM, const std::string& name = "run") {
    ::kill(run, signal);
    return finish(run, name);
  }
  // The images written, below the output folder, and any file left half-written there.
  std::vector<std::string> images_() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(images))
      if (e.is_regular_file()) found.push_back(fs::relative(e.path(), images).string());
    return found;
  }
};

// A document written slowly is converted once, after its writer closed it, never while half
// of it is there; one moved in from elsewhere, one in folders made after the start, hundreds
// at once and one there before the start are each converted once; those removed before their
// turn leave no trace and stop nothing; what the output folder holds is never taken.
TEST(HotFolderTest, EachPdfIsConvertedOnceWhenWholeHoweverAndWhereverItComes) {
  Watching t;
  t.drop("before.pdf");
  t.startWatch({"--report", "run.jsonl"});
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.converted("before.pdf"); })) << t.said();

  // Half written and held open while another document comes and is converted.
  {
    std::ofstream slow(t.in + "/slow.pdf", std::ios::binary);
    slow.write(t.one.data(), static_cast<std::streamsize>(t.one.size() / 2));
    slow.flush();
    t.drop("marker.pdf");
    ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.converted("marker.pdf"); })) << t.said();
    EXPECT_EQ(LinesAbout(t.report(), t.in + "/slow.pdf"), 0) << "taken half-written: " << t.report();
    slow.write(t.one.data() + t.one.size() / 2, static_cast<std::streamsize>(t.one.size() - t.one.size() / 2));
  }
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.converted("slow.pdf"); })) << t.said();

  // Written beside the folder, then moved into folders made after the start.
  fs::create_directories(t.dir.file("staging"));
  t.dir.write("staging/moved.pdf", t.one);
  fs::create_directories(t.in + "/later/deeper");
  fs::rename(t.dir.file("staging/moved.pdf"), t.in + "/later/deeper/moved.pdf");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.converted("later/deeper/moved.pdf"); })) << t.said();
  EXPECT_TRUE(fs::exists(t.images + "/later/deeper/moved-001.bmp")) << "the folders repeated";

  // A PDF in the output folder is never converted.
  t.drop("images/dropped-here.pdf");

  // Hundreds at once into a folder made for them, most of them before it is watched; the last
  // ones removed at once, long before their turn can come.
  constexpr int kBurst = 300, kRemoved = 20;
  for (int i = 1; i <= kBurst; ++i) t.drop("burst/doc" + std::to_string(i) + ".pdf");
  for (int i = kBurst - kRemoved + 1; i <= kBurst; ++i) fs::remove(t.in + "/burst/doc" + std::to_string(i) + ".pdf");
  t.drop("after.pdf");
  ASSERT_TRUE(Within(std::chrono::seconds(240), [&] { return t.converted("after.pdf"); }))
      << ReportLines(t.report(), "converted") << " converted; " << t.said().substr(0, 2000);

  const Outcome o = t.stop();
  EXPECT_EQ(o.status, 143) << o.err;
  EXPECT_NE(o.err.find("Stopped."), std::string::npos) << o.err;
  const std::string report = t.report();
  EXPECT_EQ(ReportLines(report, "converted"), 5 + kBurst - kRemoved) << report;
  EXPECT_EQ(ReportLines(report, "failed"), 0) << report;
  for (const char* name : {"before.pdf", "slow.pdf", "marker.pdf", "later/deeper/moved.pdf", "after.pdf"})
    EXPECT_EQ(LinesAbout(report, t.in + "/" + name), 1) << name;
  for (int i = 1; i <= kBurst; ++i)
    ASSERT_EQ(LinesAbout(report, t.in + "/burst/doc" + std::to_string(i) + ".pdf"), i <= kBurst - kRemoved ? 1 : 0)
        << "doc" << i;
  EXPECT_EQ(LinesAbout(report, t.images + "/dropped-here.pdf"), 0);
  EXPECT_EQ(o.err.find("error"), std::string::npos) << o.err;
  for (std::size_t at = 0; (at = o.err.find(": removed before its turn", at)) != std::string::npos; ++at) {
    const std::size_t number = o.err.rfind("doc", at) + 3;
    EXPECT_GT(std::stoi(o.err.substr(number, at - number)), kBurst - kRemoved) << o.err.substr(number - 3, 40);
  }
  EXPECT_EQ(t.images_().size(), 5u + kBurst - kRemoved + 1) << "a page each, and the PDF dropped there";
  EXPECT_TRUE(fs::exists(t.in + "/slow.pdf") && fs::exists(t.in + "/burst/doc1.pdf")) << "sources stay";
}

// SIGTERM amid a document stops it cleanly: the status of a stop, no page half-written, the
// document reported stopped. Started again with --existing skip, the watch converts only what
// it missed: the rest of that document and what came while it was stopped.
TEST(HotFolderTest, AStoppedWatchStartedAgainWithSkipConvertsOnlyWhatItMissed) {
  Watching t;
  for (const char* name : {"a.pdf", "b.pdf", "sub/c.pdf"}) t.drop(name);
  ASSERT_TRUE(MakePdf(t.dir.file("long.pdf"), 30));
  // Pages big enough that the stop comes while they are written.
  const std::vector<std::string> options{"-r", "150", "--existing", "skip"};
  std::vector<std::string> first = options, second = options;
  first.insert(first.end(), {"--report", "first.jsonl"});
  second.insert(second.end(), {"--report", "second.jsonl"});
  t.startWatch(first);
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return ReportLines(t.report("first.jsonl"), "converted") == 3; }))
      << t.said();
  fs::copy_file(t.dir.file("long.pdf"), t.in + "/long.pdf");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return fs::exists(t.images + "/long-001.bmp"); })) << t.said();
  const Outcome o = t.stop();
  EXPECT_EQ(o.status, 143) << o.err;
  EXPECT_NE(o.err.find("Stopped."), std::string::npos) << o.err;
  EXPECT_EQ(ReportLines(t.report("first.jsonl"), "stopped"), 1) << t.report("first.jsonl");
  std::map<std::string, fs::file_time_type> before;
  for (const std::string& image : t.images_()) {
    EXPECT_FALSE(fs::path(image).filename().string().starts_with(".")) << "left half-written: " << image;
    EXPECT_TRUE(ReadBmp(t.images + "/" + image).valid) << image;
    before[image] = fs::last_write_time(t.images + "/" + image);
  }
  ASSERT_LT(before.size(), 33u) << "stopped amid long.pdf";
  EXPECT_TRUE(fs::is_empty(t.workFolders())) << "no work folder left";

  // What comes while no watch runs.
  t.drop("missed.pdf");
  t.drop("sub/new/missed-too.pdf");
  t.startWatch(second, "again");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return ReportLines(t.report("second.jsonl"), "converted") == 3; }))
      << t.said("again");
  t.drop("fresh.pdf");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.converted("fresh.pdf", "second.jsonl"); }))
      << t.said("again");
  const Outcome again = t.stop(SIGINT, "again");
  EXPECT_EQ(again.status, 130) << again.err;
  const std::string report = t.report("second.jsonl");
  EXPECT_EQ(ReportLines(report, "skipped"), 3) << report;
  EXPECT_EQ(ReportLines(report, "converted"), 4) << report;
  for (const char* name : {"long.pdf", "missed.pdf", "sub/new/missed-too.pdf", "fresh.pdf"})
    EXPECT_TRUE(t.converted(name, "second.jsonl")) << name;
  for (const auto& [image, time] : before)
    EXPECT_EQ(fs::last_write_time(t.images + "/" + image), time) << image << " was written again";
  EXPECT_EQ(t.images_().size(), 3u + 30 + 3);
}

// What cannot be watched is said as a usage error, before anything is converted.
TEST(HotFolderTest, AFolderThatIsNoFolderIsAUsageError) {
  Terminal t;
  t.dir.write("file.pdf", "%PDF-1.4\n");
  const std::pair<const char*, const char*> cases[] = {
      {"missing", "the watched folder missing does not exist"},
      {"file.pdf", "the watched folder file.pdf is not a folder"},
  };
  for (const auto& [folder, said] : cases) {
    const Outcome o = t.run({"--convert", "--watch", folder, "-o", "out"});
    EXPECT_EQ(o.status, 2) << folder;
    EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace rastelle
