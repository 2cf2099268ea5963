// SPDX-License-Identifier: GPL-3.0-or-later
// A watched folder (--watch): which documents it takes and when, told by a scripted watch; and
// the program watching a real folder as a terminal or a service runs it: fed slowly, in a
// burst, by a rename, with files removed, stopped and started again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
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
#include "platform/posix/PosixFiles.h"

namespace rastelle {
namespace {

using namespace test;  // the terminal, its outcomes and reports, the process and time helpers
namespace fs = std::filesystem;
using Kind = FolderWatch::Change::Kind;

// A watch that tells what the test says, walks the tree as the real one does (no link
// followed, each folder's files in name order before its folders), and holds open for
// writing what the test says.
class ScriptedWatch : public FolderWatch {
 public:
  void watch(const std::string& folder) override {
    watched = folder;
    Walk(folder);
  }
  std::vector<Change> next(std::chrono::milliseconds) override { return std::exchange(told, {}); }
  Writing beingWritten(const std::string& path) override {
    return open.contains(path) ? Writing::Yes : unknown.contains(path) ? Writing::Unknown : Writing::No;
  }
  EntryKind kind(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
    if (S_ISREG(st.st_mode)) return EntryKind::Regular;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISFIFO(st.st_mode)) return EntryKind::Pipe;
    if (S_ISLNK(st.st_mode)) return fs::is_directory(path) ? EntryKind::LinkToFolder : EntryKind::Link;
    return EntryKind::Device;
  }
  std::optional<FileVersion> version(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileVersion{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size),
                       st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec,
                       st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
  }
  Taken take(const std::string& path, const std::string& copy) override {
    Taken taken;
    taken.kind = kind(path);
    if (taken.kind != EntryKind::Regular) return taken;
    taken.version = changing.contains(path) ? std::nullopt : version(path);
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    const std::string bytes = ReadFile(copy);
    taken.tail = bytes.substr(bytes.size() > 1024 ? bytes.size() - 1024 : 0);
    return taken;
  }
  void Walk(const std::string& folder) {
    std::vector<std::string> files, folders;
    for (const auto& e : fs::directory_iterator(folder))
      (e.is_directory() && !e.is_symlink() ? folders : files).push_back(e.path().string());
    std::sort(files.begin(), files.end(), NaturalLess);
    std::sort(folders.begin(), folders.end(), NaturalLess);
    for (const std::string& file : files) told.push_back({Change::Kind::Found, file});
    for (const std::string& inner : folders) Walk(inner);
  }

  std::string watched;
  std::vector<Change> told;
  std::set<std::string> open, unknown, changing;
};

struct WatchedTree {
  TestServices s;
  TempDir dir;
  ScriptedWatch watch;
  std::string in = dir.file("in");
  WatchedTree() {
    fs::create_directories(in);
    s.env.temp = dir.file("work");
    fs::create_directories(s.env.temp);
  }
  std::string put(const std::string& name, const std::string& bytes = "%PDF-1.4\n") const {
    fs::create_directories(fs::path(in + "/" + name).parent_path());
    dir.write("in/" + name, bytes);
    return in + "/" + name;
  }
  // Every document the queue hands out now, as "path|foundIn" ("path gone" when removed,
  // "path: what" when left alone).
  static std::vector<std::string> Drain(HotFolderQueue& queue) {
    std::vector<std::string> turns;
    while (const auto document = queue.Next())
      turns.push_back(document->path + (document->gone                ? " gone"
                                        : !document->leftAlone.empty() ? ": " + document->leftAlone
                                        : !document->unreadable.empty() ? ": unreadable"
                                                                        : "|" + document->foundIn));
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
  t.watch.told = {{Kind::FolderMade, t.in + "/new"}};
  t.watch.Walk(t.in + "/new");
  t.watch.told.push_back({Kind::Written, t.in + "/new/readme.txt"});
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

// A file whose writer the system cannot tell (another user's) is taken once it stayed
// unchanged for the settle time, the wait starting again whenever it changes; one that does
// not end as a PDF does waits longer for the rest of it, and is then taken as unfinished.
// The wait is the time to the first file that may settle, never a look again and again.
TEST(HotFolderQueueTest, AFileWhoseWriterCannotBeToldIsTakenOnceItSettled) {
  WatchedTree t;
  auto now = std::chrono::steady_clock::time_point{};
  using std::chrono::milliseconds;
  HotFolderQueue queue(t.s.ctx, t.watch, t.in, {}, std::chrono::seconds(2), [&] { return now; });
  queue.Start();
  EXPECT_FALSE(queue.untilSettled());
  const std::string whole = "%PDF-1.4\n% pages\n%%EOF\n", cut = "%PDF-1.4\n% pa";
  const std::string a = t.put("a.pdf", cut), b = t.put("b.pdf", cut);
  t.watch.unknown = {a, b};
  t.watch.told = {{Kind::Written, a}, {Kind::Written, b}};
  queue.Take(milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty()) << "taken at once";
  EXPECT_EQ(queue.untilSettled(), milliseconds(2000));

  now += milliseconds(1500);
  t.put("a.pdf", whole);  // the rest, with no close told
  queue.Take(milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty());
  EXPECT_EQ(queue.untilSettled(), milliseconds(500)) << "b settles first";

  // b settled but stops short of a PDF's end: it waits for the rest; a settles whole.
  now += milliseconds(500);
  queue.Take(milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty());
  now += milliseconds(1500);
  queue.Take(milliseconds(0));
  EXPECT_EQ(WatchedTree::Drain(queue), std::vector<std::string>{a + "|"});
  EXPECT_GT(queue.untilSettled(), milliseconds(2000));

  // Changed while it was copied: not taken, it settles again.
  t.put("b.pdf", cut + "ges\n");
  t.watch.changing = {b};
  now += milliseconds(2000);
  queue.Take(milliseconds(0));
  now += milliseconds(2000);
  queue.Take(milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty());
  t.watch.changing.clear();
  EXPECT_EQ(queue.untilSettled(), milliseconds(2000));
  now += milliseconds(2000);
  queue.Take(milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty()) << "still cut short";

  // Never finished: taken in the end, as unfinished.
  now += milliseconds(60'000);
  queue.Take(milliseconds(0));
  const auto unfinished = queue.Next();
  ASSERT_TRUE(unfinished);
  EXPECT_EQ(unfinished->path, b);
  EXPECT_TRUE(unfinished->unfinished);
  EXPECT_FALSE(queue.untilSettled());
}

// A link, a linked folder and a pipe are each named once, whenever they are told, and left
// alone; a link that is no PDF's name is not named, a link to a folder whatever its name.
TEST(HotFolderQueueTest, LinksAndWhatIsNoRegularFileAreNamedOnceAndLeftAlone) {
  WatchedTree t;
  fs::create_directories(t.dir.file("private"));
  t.dir.write("private/secret.pdf", "%PDF");
  fs::create_symlink(t.dir.file("private/secret.pdf"), t.in + "/m.pdf");
  fs::create_symlink(t.dir.file("private/secret.pdf"), t.in + "/m.txt");
  fs::create_symlink(t.dir.file("private"), t.in + "/shared");
  ASSERT_EQ(::mkfifo((t.in + "/f.pdf").c_str(), 0644), 0);
  HotFolderQueue queue(t.s.ctx, t.watch, t.in);
  queue.Start();
  EXPECT_EQ(WatchedTree::Drain(queue),
            (std::vector<std::string>{t.in + "/f.pdf: a named pipe (FIFO)", t.in + "/m.pdf: a symbolic link",
                                      t.in + "/shared: a symbolic link to a folder"}));
  t.watch.told = {{Kind::Overflowed, t.in}};
  t.watch.Walk(t.in);
  queue.Take(std::chrono::milliseconds(0));
  EXPECT_TRUE(WatchedTree::Drain(queue).empty()) << "named again";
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

// What a drop folder's other users can put into it that is no regular file of the tree: each
// is named on the terminal and in the report and left alone, as it comes and when the watch
// starts again; nothing of what a link leads to is read, and a folder a link leads to is
// never watched.
struct LeftAloneCase {
  const char* name;
  void (*make)(Watching& t);
  const char* entry;  // below the watched folder
  const char* said;
};

class LeftAloneTest : public ::testing::TestWithParam<LeftAloneCase> {};

TEST_P(LeftAloneTest, IsNamedAndLeftAlone) {
  const LeftAloneCase& c = GetParam();
  Watching t;
  fs::create_directories(t.dir.file("private"));
  t.dir.write("private/secret.pdf", t.one);
  t.startWatch({"--report", "run.jsonl"});
  c.make(t);
  // Written into the folder a link leads to, after the link came.
  t.dir.write("private/later.pdf", t.one);
  t.drop("marker.pdf");
  const std::string entry = t.in + "/" + c.entry, line = "{\"input\":\"" + entry + "\",\"status\":\"skipped\"";
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.converted("marker.pdf"); })) << t.said();
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.report().find(line) != std::string::npos; }))
      << t.report();
  EXPECT_NE(t.report().find(std::string(c.said) + ", left alone"), std::string::npos) << t.report();
  EXPECT_NE(t.said().find(std::string(c.entry) + ": " + c.said + ", left alone"), std::string::npos) << t.said();
  t.stop();
  // Found there at the start.
  t.startWatch({"--report", "again.jsonl"}, "again");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return t.report("again.jsonl").find(line) != std::string::npos; }))
      << t.said("again");
  t.stop(SIGTERM, "again");
  EXPECT_EQ(t.images_(), std::vector<std::string>{"marker-001.bmp"}) << "only the marker converted";
  EXPECT_EQ(t.report().find("later.pdf"), std::string::npos) << t.report();
  EXPECT_EQ(t.report().find("secret"), std::string::npos) << t.report();
}

INSTANTIATE_TEST_SUITE_P(
    HotFolderTest, LeftAloneTest,
    ::testing::Values(
        LeftAloneCase{"LinkToAFileOutside",
                      [](Watching& t) { fs::create_symlink(t.dir.file("private/secret.pdf"), t.in + "/m.pdf"); },
                      "m.pdf", "a symbolic link"},
        LeftAloneCase{"LinkedFolderMovedIn",
                      [](Watching& t) {
                        fs::create_symlink(t.dir.file("private"), t.dir.file("shared"));
                        fs::rename(t.dir.file("shared"), t.in + "/shared");
                      },
                      "shared", "a symbolic link to a folder"},
        LeftAloneCase{"NamedPipe", [](Watching& t) { ASSERT_EQ(::mkfifo((t.in + "/f.pdf").c_str(), 0644), 0); },
                      "f.pdf", "a named pipe (FIFO)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new version of a document the watch converted replaces every page of it, whatever
// --existing says of files there before the watch; the pages of the old version the new one
// lacks are removed and named, and nothing else: the PDF and a file the watch did not write
// stay.
TEST(HotFolderTest, ANewVersionReplacesEveryPageAndRemovesThoseItLacks) {
  Watching t;
  ASSERT_TRUE(MakePdf(t.dir.file("three.pdf"), 3));
  ASSERT_TRUE(MakePdf(t.dir.file("two.pdf"), 2));
  fs::create_directories(t.images);
  t.dir.write("in/images/doc-004.bmp", "not written by the watch");
  t.startWatch({"--existing", "skip", "--report", "run.jsonl"});
  fs::copy_file(t.dir.file("three.pdf"), t.dir.file("doc.pdf"));
  fs::rename(t.dir.file("doc.pdf"), t.in + "/doc.pdf");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return ReportLines(t.report(), "converted") == 1; })) << t.said();
  const auto first = fs::last_write_time(t.images + "/doc-001.bmp");
  fs::copy_file(t.dir.file("two.pdf"), t.dir.file("doc.pdf"));
  fs::rename(t.dir.file("doc.pdf"), t.in + "/doc.pdf");
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return ReportLines(t.report(), "converted") == 2; })) << t.said();
  const Outcome o = t.stop();
  const std::string report = t.report();
  EXPECT_EQ(ReportLines(report, "skipped"), 0) << report;
  EXPECT_NE(report.find("\"removed\":[\"" + t.images + "/doc-003.bmp\"]"), std::string::npos) << report;
  EXPECT_NE(o.err.find("doc-003.bmp of its earlier version removed"), std::string::npos) << o.err;
  std::vector<std::string> images = t.images_();
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images, (std::vector<std::string>{"doc-001.bmp", "doc-002.bmp", "doc-004.bmp"}));
  EXPECT_NE(fs::last_write_time(t.images + "/doc-001.bmp"), first) << "page 1 kept of the old version";
  EXPECT_EQ(ReadFile(t.images + "/doc-004.bmp"), "not written by the watch");
  EXPECT_EQ(ReadFile(t.in + "/doc.pdf"), ReadFile(t.dir.file("two.pdf")));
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
