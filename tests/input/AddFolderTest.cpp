// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/AddFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "fakes/Fixtures.h"
#include "fakes/StartedForm.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

using test::StartedForm;
using test::TempDir;
namespace fs = std::filesystem;

// The exact prompt the extension question must show.
const std::string kPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";

struct Tree {
  TempDir dir;
  Tree() {
    // Opens the folder to all users, for the tests that walk it through AsUnprivileged.
    fs::permissions(dir.path(), fs::perms::all);
    dir.write("top/a.pdf", "x");
    dir.write("top/a.txt", "x");
    dir.write("top/~a.pdf", "x");
    dir.write("top/.h.pdf", "x");
    dir.write("top/sub1/b.pdf", "x");
    dir.write("top/sub1/deep/d.pdf", "x");
    // An upper-case extension, which still matches "pdf".
    dir.write("top/sub2/c.PDF", "x");
  }
  std::string top() const { return dir.file("top"); }
};

struct Window : StartedForm {
  // Answers the extension question, then the folder picker. An empty extension is a cancel after
  // which no picker opens, so no folder answer is scripted. Returns the whole list, which grows
  // across clicks.
  std::vector<std::string> click(const std::string& extension, const std::string& folder) {
    t.ui.answerInput(extension);
    if (!extension.empty()) t.ui.answerFolder(folder);
    f.PushButton4.click();
    return f.ListView1.items();
  }
};

TEST(AddFolderTest, AddsTheTreeBreadthFirstAndRemembersTheAnswers) {
  Tree tree;
  Window r;
  const auto items = r.click("pdf", tree.top());
  // Files of top come first, then those of sub1 and sub2, then those of sub1/deep: level by level.
  // The dot file .h.pdf is left out.
  EXPECT_EQ(items, (std::vector<std::string>{tree.dir.file("top/a.pdf"), tree.dir.file("top/~a.pdf"),
                                             tree.dir.file("top/sub1/b.pdf"),
                                             tree.dir.file("top/sub2/c.PDF"), tree.dir.file("top/sub1/deep/d.pdf")}));
  ASSERT_EQ(r.t.ui.inputs.size(), 1u);
  EXPECT_EQ(r.t.ui.inputs[0].prompt, kPrompt);
  EXPECT_EQ(r.t.ui.inputs[0].title, "Rastelle");
  // With nothing stored, the question's default answer is "pdf".
  EXPECT_EQ(r.t.ui.inputs[0].defaultAnswer, "pdf");
  EXPECT_EQ(r.t.store.get(key::kExtension), "pdf");
  EXPECT_EQ(r.t.store.get(key::kLastFolder), tree.top());
  EXPECT_EQ(r.f.form.mousePointer(), pointer::kDefault);

  // A second search appends to the list. The picker starts at the remembered folder, and the
  // question's default is the extension stored by the first search.
  r.click("txt", tree.top());
  EXPECT_EQ(r.t.ui.pickerStarts.back(), tree.top()) << "the picker opens on the last folder";
  EXPECT_EQ(r.t.ui.inputs.back().defaultAnswer, "pdf");
  EXPECT_EQ(r.f.ListView1.items().back(), tree.dir.file("top/a.txt"));
}

TEST(AddFolderTest, StarTakesEveryFileAndALeadingDotTakesNone) {
  Tree tree;
  Window r;
  // "*" takes 6 files: all 7 in the tree but .h.pdf.
  EXPECT_EQ(r.click("*", tree.top()).size(), 6u) << "all but the hidden + archive '.h.pdf'";
  // A leading dot matches no file, so the list stays at 6.
  EXPECT_EQ(r.click(".pdf", tree.top()).size(), 6u) << "nothing more";
}

TEST(AddFolderTest, CancellingEitherQuestionAddsNothing) {
  Tree tree;
  Window r;
  // A stored answer that a cancelled question must leave unchanged.
  r.t.store.set(key::kExtension, "doc");
  r.click("", "");
  EXPECT_EQ(r.t.store.get(key::kExtension), "doc");
  r.click("pdf", "");
  EXPECT_EQ(r.t.store.get(key::kExtension), "pdf") << "a non-empty answer is kept even when the picker is cancelled";
  // No folder was chosen, so none is remembered and the store gives its absent marker.
  EXPECT_EQ(r.t.store.get(key::kLastFolder), "<absent>");
  EXPECT_EQ(r.f.ListView1.count(), 0);
  EXPECT_TRUE(r.t.ui.boxes.empty());
}

// The folders that cannot be read are named in one note once the others' files are in the
// list, whether the tree was chosen with the button or dropped; the list of names stays short.
TEST(AddFolderTest, FoldersThatCannotBeReadAreNamedOnceAfterTheOthersAreAdded) {
  // One header for a single folder and another for several. Each folder then follows on its own
  // line, with its reason.
  const std::string one = "This folder could not be read, so its files were not added:\r\r";
  const std::string many = "These folders could not be read, so their files were not added:\r\r";
  const std::string denied = " (Permission denied)";
  struct Case {
    const char* what;
    std::vector<std::string> locked;
    fs::perms perms;
    std::vector<std::string> added;  // with the button, "pdf", by a user for whom ".h.pdf" is read-only
  };
  // Each case locks its folders with the given permissions. The first case leaves top passable by
  // others but not listable.
  const Case cases[] = {
      {"the chosen folder, listed by no one", {"top"}, fs::perms::owner_all | fs::perms::others_exec, {}},
      {"a folder below, locked",
       {"top/sub1"},
       fs::perms::none,
       {"top/.h.pdf", "top/a.pdf", "top/~a.pdf", "top/sub2/c.PDF"}},
      {"a folder below that can be listed but not looked into",
       {"top/sub1"},
       fs::perms::owner_all | fs::perms::others_read,
       {"top/.h.pdf", "top/a.pdf", "top/~a.pdf", "top/sub2/c.PDF"}},
      {"two folders, named in the order found",
       {"top/sub2", "top/sub1/deep"},
       fs::perms::none,
       {"top/.h.pdf", "top/a.pdf", "top/~a.pdf", "top/sub1/b.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    // Builds the expected note: the header, then each locked folder's full path and reason,
    // separated by CR.
    std::string note = c.locked.size() == 1 ? one : many;
    for (std::size_t i = 0; i < c.locked.size(); ++i) {
      fs::permissions(tree.dir.file(c.locked[i]), c.perms);
      note += (i ? "\r" : "") + tree.dir.file(c.locked[i]) + denied;
    }
    std::vector<std::string> added;
    for (const std::string& file : c.added) added.push_back(tree.dir.file(file));
    // Two fresh windows, one for the button and one for the drop, each expecting the same single
    // note.
    Window button, drop;
    button.t.ui.expectBox(note);
    drop.t.ui.expectBox(note);
    test::AsUnprivileged([&] {
      EXPECT_EQ(button.click("pdf", tree.top()), added);
      int effect = dropeffect::kCopy;
      drop.f.ListView1.dragDrop(DataObject{true, {tree.top()}}, effect, {});
    });
    // The drop's files are not compared exactly, but none may lie inside a locked folder.
    for (const std::string& file : drop.f.ListView1.items())
      for (const std::string& folder : c.locked) EXPECT_FALSE(file.starts_with(tree.dir.file(folder) + "/")) << file;
    EXPECT_EQ(button.f.form.mousePointer(), pointer::kDefault);
  }

  Tree tree;
  std::string note = many;
  // Twelve locked folders, named locked00 to locked11 so that name order is number order. Only the
  // first ten are expected in the note.
  for (int i = 0; i < 12; ++i) {
    const std::string folder = "top/locked" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    tree.dir.write(folder + "/x.pdf", "x");
    fs::permissions(tree.dir.file(folder), fs::perms::none);
    if (i < 10) note += (i ? "\r" : "") + tree.dir.file(folder) + denied;
  }
  Window drop;
  // Past ten folders the note ends with a count of the rest: 12 locked folders give 10 names and
  // "and 2 more".
  drop.t.ui.expectBox(note + "\rand 2 more");
  test::AsUnprivileged([&] {
    int effect = dropeffect::kCopy;
    // sub1 is dropped before top. Its 2 files come first, then top's 7, which include sub1's two
    // again; the locked folders add nothing.
    drop.f.ListView1.dragDrop(DataObject{true, {tree.dir.file("top/sub1"), tree.top()}}, effect, {});
  });
  EXPECT_EQ(drop.f.ListView1.count(), 2 + 7) << "the first folder's files, then the others' of the tree";
}

TEST(AddFolderTest, EveryFolderNameIsSearchedAndLinkLoopsAreNot) {
  Tree tree;
  // 255 characters, nested twice to make a long path.
  const std::string longName(255, 'n');
  const std::vector<std::string> folders{"tab\there", "bad\xff", "ok\xc3\xa9", "why?", "st*r", "line\nbreak",
                                         longName + "/" + longName};
  for (const std::string& folder : folders)
    tree.dir.write("top/" + folder + "/x.pdf", "x");
  // up points back to top and self to sub2 itself, both loops. sideways points to top/many, which
  // is not above it.
  fs::create_directory_symlink(tree.top(), tree.dir.file("top/sub2/up"));
  fs::create_directory_symlink(tree.dir.file("top/sub2"), tree.dir.file("top/sub2/self"));
  fs::create_directory_symlink(tree.dir.file("top/many"), tree.dir.file("top/sub2/sideways"));
  // 2000 files, reached both directly and through sideways.
  for (int i = 0; i < 2000; ++i) tree.dir.write("top/many/f" + std::to_string(i) + ".pdf", "");
  Window r;
  const auto items = r.click("pdf", tree.top());
  for (const std::string& folder : folders)
    EXPECT_EQ(std::count(items.begin(), items.end(), tree.dir.file("top/" + folder + "/x.pdf")), 1) << folder;
  EXPECT_EQ(std::count(items.begin(), items.end(), tree.dir.file("top/many/f1999.pdf")), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), tree.dir.file("top/sub2/sideways/f1999.pdf")), 1)
      << "a link elsewhere is searched like a folder";
  // The 5 pdfs of the tree, the 7 x.pdf files in the odd folders, and top/many's 2000 counted
  // twice; the loops add nothing.
  EXPECT_EQ(items.size(), 5u + 7u + 2u * 2000u) << "links back up the way are not followed";
  EXPECT_TRUE(r.t.ui.boxes.empty());
}

// A folder tree in memory: attributes, root flags and listing failures of our choosing; it
// counts how often each folder is listed and how often its attributes are read.
struct FakeTree {
  struct Node {
    // 16 is the default. In Recursively it is the bit that marks a folder.
    int attributes = 16;
    bool root = false;
    std::vector<std::string> children;
    // Non-zero makes SubFolders throw a Failure with this code.
    long listFailure = 0;
  };
  std::map<std::string, Node> nodes;
  // listings counts SubFolders calls per folder; looks counts attribute reads per folder.
  std::map<std::string, int> listings, looks;

  // One folder of a tree given as a table, added to its parent's children in table order.
  struct Row {
    std::string path;
    int attributes = 16;
    long listFailure = 0;
    bool root = false;
  };
  // A row joins its parent's children only if the parent is already in nodes, so parents must come
  // before children in the table. "/r/a" goes under "/r", and "/x" under "/" through the cut at 0.
  void build(const std::vector<Row>& folders) {
    for (const Row& f : folders) {
      Node& node = nodes[f.path];
      node.attributes = f.attributes;
      node.listFailure = f.listFailure;
      node.root = f.root;
      const std::size_t cut = f.path.rfind('/');
      const std::string parent = cut == 0 ? "/" : f.path.substr(0, cut);
      if (f.path != "/" && nodes.contains(parent)) nodes[parent].children.push_back(f.path.substr(cut + 1));
    }
  }

  // Strips trailing slashes but leaves "/" whole, so "/r/a/" and "/r/a" share one node.
  static std::string Key(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  Node& at(const std::string& path) {
    auto it = nodes.find(Key(path));
    // An unknown path throws code 76.
    if (it == nodes.end()) throw Failure(76, "Path not found");
    return it->second;
  }
  void add(const std::string& parent, const std::string& name, int attributes = 16) {
    nodes[parent == "/" ? "/" + name : parent + "/" + name].attributes = attributes;
    nodes[parent].children.push_back(name);
  }

  class Files : public PosixFiles {
   public:
    explicit Files(FakeTree& tree) : tree_(tree) {}
    // Reports an unknown path as code 53, and counts a look only when the path exists.
    int attributes(const std::string& path) override {
      try {
        const int attributes = tree_.at(path).attributes;
        ++tree_.looks[Key(path)];
        return attributes;
      } catch (const Failure&) {
        throw Failure(53, "File not found");
      }
    }
    // Throws for an unknown path; otherwise gives the path without trailing slashes.
    std::string canonicalPath(const std::string& path) override { tree_.at(path);
      return Key(path); }

   private:
    FakeTree& tree_;
  };

  class Folder : public FolderObject {
   public:
    Folder(FakeTree& tree, std::string path) : tree_(tree), path_(Key(std::move(path))) {}
    // The look is counted before at runs, so a read of an unknown folder is counted too.
    int Attributes() override {
      ++tree_.looks[path_];
      return tree_.at(path_).attributes;
    }
    bool IsRootFolder() override { return tree_.at(path_).root; }
    std::string name() override { return path_.substr(path_.rfind('/') + 1); }
    // The listing is counted before any configured failure is thrown. Children are named under
    // this path, with no doubled slash at the root.
    std::vector<std::shared_ptr<FolderObject>> SubFolders() override {
      Node& node = tree_.at(path_);
      ++tree_.listings[path_];
      if (node.listFailure) throw Failure(node.listFailure, "cannot list " + std::to_string(node.listFailure));
      std::vector<std::shared_ptr<FolderObject>> out;
      for (const auto& child : node.children)
        out.push_back(std::make_shared<Folder>(tree_, path_ == "/" ? "/" + child : path_ + "/" + child));
      return out;
    }

   private:
    FakeTree& tree_;
    std::string path_;
  };

  class Fso : public FileSystemObject {
   public:
    explicit Fso(FakeTree& tree) : tree_(tree) {}
    void CopyFolder(const std::string&, const std::string&) override {}
    // Throws for an unknown path before any folder is built.
    std::shared_ptr<FolderObject> GetFolder(const std::string& path) override {
      tree_.at(path);
      return std::make_shared<Folder>(tree_, path);
    }

   private:
    FakeTree& tree_;
  };
};

struct Scan {
  FakeTree tree;
  test::TestServices t;
  // Declared after tree, which it refers to, so tree is constructed first.
  FakeTree::Files files{tree};
  Context ctx{Services{t.ui, t.store, files, t.env, t.pictures, t.shell, t.components}};
  Scan() {
    // Registers the fake file system object, so the scan builds its folders over tree.
    t.components.add(FileSystemObject::kProgId, [this] { return std::make_shared<FakeTree::Fso>(tree); });
  }
  std::vector<UnreadFolder> unread;
  // The scan edits the vector in place. run takes it by value, returns the edited copy, and
  // collects unreadable folders in unread.
  std::vector<std::string> run(std::vector<std::string> folders, bool recurse = true) {
    GetSubDirectories2016(ctx, folders, recurse, &unread);
    return folders;
  }
};

// A tree, the folders the scan starts from, and what it must give: the starting folders less
// those that could not be listed, then the accepted folders one level down, two levels down…
struct TreeCase {
  std::string what;
  std::vector<FakeTree::Row> tree;
  // found keeps trailing slashes; unread holds the paths without them.
  std::vector<std::string> start, found;
  std::vector<std::string> unread{};
};

// Gives gtest the case's description to print instead of its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.what; }

class FolderScanOrderTest : public testing::TestWithParam<TreeCase> {};

TEST_P(FolderScanOrderTest, GivesTheFoldersLevelByLevelInTheOrderFound) {
  const TreeCase& c = GetParam();
  Scan s;
  s.tree.build(c.tree);
  EXPECT_EQ(s.run(c.start), c.found);
  std::vector<std::string> unread;
  for (const UnreadFolder& u : s.unread) unread.push_back(u.path);
  EXPECT_EQ(unread, c.unread);
  EXPECT_TRUE(s.t.ui.boxes.empty());
}

// A name exactly kMaxPathLength long, which the scan must leave out.
const std::string kLongName(kMaxPathLength, 'n');

INSTANTIATE_TEST_SUITE_P(
    Trees, FolderScanOrderTest,
    testing::Values(
        TreeCase{"each level whole before the next",
                 {{"/r"}, {"/r/a"}, {"/r/b"}, {"/r/c"}, {"/r/a/x"}, {"/r/b/y"}, {"/r/a/x/deep"}, {"/r/a/z"}},
                 {"/r/"},
                 {"/r/", "/r/a/", "/r/b/", "/r/c/", "/r/a/x/", "/r/a/z/", "/r/b/y/", "/r/a/x/deep/"}},
        TreeCase{"several starting folders share each level",
                 {{"/p"}, {"/p/a"}, {"/p/a/aa"}, {"/q"}, {"/q/b"}, {"/q/b/bb"}, {"/q/b/bb/bbb"}},
                 {"/p/", "/q/"},
                 {"/p/", "/q/", "/p/a/", "/q/b/", "/p/a/aa/", "/q/b/bb/", "/q/b/bb/bbb/"}},
        TreeCase{"a folder given twice is walked twice",
                 {{"/r"}, {"/r/a"}, {"/r/a/b"}},
                 {"/r/", "/r/"},
                 {"/r/", "/r/", "/r/a/", "/r/a/", "/r/a/b/", "/r/a/b/"}},
        TreeCase{"hidden system folders and junctions below are left out with all they hold",
                 {{"/r"}, {"/r/system", 22}, {"/r/junction", 1046}, {"/r/archived", 54}, {"/r/hidden", 18},
                  {"/r/sys", 20}, {"/r/system/in"}, {"/r/junction/in"}, {"/r/archived/in"}, {"/r/hidden/in"},
                  {"/r/sys/in", 22}, {"/r/sys/in/deeper"}},
                 {"/r/"},
                 {"/r/", "/r/archived/", "/r/hidden/", "/r/sys/", "/r/archived/in/", "/r/hidden/in/"}},
        TreeCase{"a root folder is searched whatever its attributes",
                 {{"/", 22, 0, true}, {"/plain"}, {"/system", 22}, {"/plain/in"}},
                 {"/"},
                 {"/", "/plain/", "/plain/in/"}},
        TreeCase{"a chosen hidden system folder stays but is not searched",
                 {{"/x", 22}, {"/x/in"}},
                 {"/x/"},
                 {"/x/"}},
        TreeCase{"what is not a folder stays out; a starting one stays in the list",
                 {{"/r"}, {"/r/file", 32}, {"/r/ok"}},
                 {"/missing/", "/r/"},
                 {"/missing/", "/r/", "/r/ok/"}},
        TreeCase{"every name is searched but the folder's own and its parent's, and names too long",
                 {{"/r"}, {"/r/why?"}, {"/r/tab\there"}, {"/r/\x01"}, {"/r/bad\xff"}, {"/r/."}, {"/r/.."},
                  {"/r/" + kLongName}, {"/r/why?/in"}},
                 {"/r/"},
                 {"/r/", "/r/why?/", "/r/tab\there/", "/r/\x01/", "/r/bad\xff/", "/r/why?/in/"}},
        TreeCase{"folders that cannot be listed leave the list at any level; gone ones are not named",
                 {{"/r", 16, 70}, {"/s"}, {"/s/denied", 16, 70}, {"/s/gone", 16, 76}, {"/s/odd", 16, 5},
                  {"/s/ok"}, {"/s/denied/in"}, {"/s/odd/in"}, {"/s/ok/denied", 16, 70}, {"/s/ok/fine"}},
                 {"/r/", "/s/"},
                 {"/s/", "/s/odd/", "/s/ok/", "/s/ok/fine/"},
                 {"/r", "/s/denied", "/s/odd", "/s/ok/denied"}},
        TreeCase{"of a folder given twice that cannot be listed, both go",
                 {{"/d", 16, 70}, {"/e"}},
                 {"/d/", "/e/", "/d/"},
                 {"/e/"},
                 {"/d", "/d"}}));

// The scan's rules applied the plain recursive way: each call lists its folders, has the
// levels below them collected by a call of its own, then takes those it accepts.
void Recursively(FakeTree& tree, std::vector<std::string>& folders) {
  // A node counts as a folder only if it exists and has bit 16 set.
  auto folder = [&](const std::string& path) {
    const auto it = tree.nodes.find(FakeTree::Key(path));
    return it != tree.nodes.end() && (it->second.attributes & 16) ? &it->second : nullptr;
  };
  // Folders with attributes 22 or 1046 are neither listed nor searched, unless marked as roots.
  auto looksInto = [](const FakeTree::Node& node) {
    return (node.attributes != 22 && node.attributes != 1046) || node.root;
  };
  std::vector<std::string> below;
  // Iterates a copy because failing folders are erased from folders itself. With a folder given
  // twice, each pass erases one occurrence.
  for (const std::string& path : std::vector<std::string>(folders)) {
    const FakeTree::Node* node = folder(path);
    // Folders that are not folders, are too long, or are not looked into stay in the list but add
    // nothing below them.
    if (!node || path.size() >= kMaxPathLength || !looksInto(*node)) continue;
    // Codes 70 and 76 take the folder out of the list. Any other failure keeps it but lists
    // nothing under it.
    if (node->listFailure == 70 || node->listFailure == 76) {
      folders.erase(std::find(folders.begin(), folders.end(), path));
      continue;
    }
    if (node->listFailure) continue;
    for (const std::string& name : node->children)
      if (name != "." && name != ".." && name.size() < kMaxPathLength) below.push_back(path + name + "/");
  }
  // The recursive call drops the level's unlistable folders and appends the deeper levels, so
  // below ends up in level order.
  if (!below.empty()) Recursively(tree, below);
  // Only accepted folders join. A file, or a 22 or 1046 folder, below a start is left out together
  // with all it holds.
  for (const std::string& path : below)
    if (const FakeTree::Node* node = folder(path); node && looksInto(*node)) folders.push_back(path);
}

TEST(FolderScanTest, RandomTreesGiveWhatTheRecursiveWalkGives) {
  // 200 seeded trees, so any failure can be reproduced from the seed shown in the trace.
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Weighted tables: four of the nine attribute entries are 16, and seven of the ten failure
    // entries are 0.
    constexpr int kAttributes[] = {16, 16, 16, 16, 22, 1046, 54, 18, 32};
    constexpr long kFailures[] = {0, 0, 0, 0, 0, 0, 0, 70, 76, 5};
    std::vector<FakeTree::Row> tree{{"/t"}, {"/u"}};
    const int size = 2 + pick(60);
    for (int i = 0; i < size; ++i) {
      const std::string parent = tree[pick(static_cast<int>(tree.size()))].path;
      // Names are a letter plus the row's index, so no two siblings clash. Each parent is drawn
      // from rows already made, which keeps parents before children.
      tree.push_back({parent + "/" + std::string(1, static_cast<char>('a' + pick(4))) + std::to_string(i),
                      kAttributes[pick(std::size(kAttributes))], kFailures[pick(std::size(kFailures))]});
    }
    // The root /t may itself fail to list.
    tree[0].listFailure = kFailures[pick(std::size(kFailures))];
    std::vector<std::string> start{"/t/", "/u/"};
    // One time in three, /t/ is given twice.
    if (pick(3) == 0) start.push_back("/t/");
    Scan s;
    s.tree.build(tree);
    std::vector<std::string> expected = start;
    Recursively(s.tree, expected);
    EXPECT_EQ(s.run(start), expected);
  }
}

// Each folder is listed once and looked at a few times, however deep it lies: a chain a
// thousand folders deep, and a wide tree, cost the same per folder.
TEST(FolderScanTest, EachFolderIsListedOnceAndLookedAtAFewTimesWhateverItsDepth) {
  struct Shape {
    const char* what;
    std::function<void(FakeTree&)> grow;
    std::size_t folders;
  };
  const Shape shapes[] = {
      {"a chain 1000 deep",
       [](FakeTree& t) {
         // Builds /c/a/a/… 1000 levels down: 1001 folders counting /c.
         std::string path = "/c";
         std::vector<FakeTree::Row> chain{{path}};
         for (int i = 0; i < 1000; ++i) chain.push_back({path += "/a"});
         t.build(chain);
       },
       1001},
      {"200 folders of 50",
       [](FakeTree& t) {
         std::vector<FakeTree::Row> wide{{"/c"}};
         for (int i = 0; i < 200; ++i) {
           wide.push_back({"/c/" + std::to_string(i)});
           for (int j = 0; j < 50; ++j) wide.push_back({"/c/" + std::to_string(i) + "/" + std::to_string(j)});
         }
         t.build(wide);
       },
       1 + 200 + 200 * 50},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    Scan s;
    shape.grow(s.tree);
    const std::vector<std::string> found = s.run({"/c/"});
    ASSERT_EQ(found.size(), shape.folders);
    // The last path is the longest, so the deepest level comes last.
    EXPECT_EQ(found.back().size(), std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
                                     return a.size() < b.size();
                                   })->size())
        << "the deepest come last";
    // Every folder found was listed, each exactly once.
    EXPECT_EQ(s.tree.listings.size(), shape.folders);
    for (const auto& [path, times] : s.tree.listings) ASSERT_EQ(times, 1) << path;
    // At most 4 attribute reads per folder, whatever its depth.
    for (const auto& [path, times] : s.tree.looks) ASSERT_LE(times, 4) << path;
  }
}

TEST(FolderScanRulesTest, HiddenSystemFoldersAreNeitherListedNorSearchedButRootsAlwaysAre) {
  Scan s;
  // Aggregate order is attributes, root, children, listFailure. The root has 22 yet is still
  // listed.
  s.tree.nodes["/"] = {22, true, {}, 0};
  s.tree.add("/", "plain");
  s.tree.add("/", "system", 22);
  s.tree.add("/", "junction", 1046);
  s.tree.add("/", "archived", 54);
  s.tree.add("/system", "inside");
  s.tree.add("/archived", "inside");
  // system and junction are left out with what they hold, while archived (54) is searched.
  EXPECT_EQ(s.run({"/"}), (std::vector<std::string>{"/", "/plain/", "/archived/", "/archived/inside/"}));
}

TEST(FolderScanRulesTest, AChosenHiddenSystemFolderStaysButIsNotSearched) {
  Scan s;
  s.tree.nodes["/x"] = {22, false, {}, 0};
  s.tree.add("/x", "inside");
  // The chosen folder stays in the result, but inside is never listed.
  EXPECT_EQ(s.run({"/x/"}), (std::vector<std::string>{"/x/"}));
}

TEST(FolderScanRulesTest, FoldersThatCannotBeListedLeaveTheListOthersStay) {
  Scan s;
  s.tree.nodes["/r"] = {16, false, {}, 0};
  for (const char* name : {"denied", "gone", "odd"}) s.tree.add("/r", name);
  s.tree.add("/r/denied", "inner");
  s.tree.add("/r/odd", "inner");
  s.tree.nodes["/r/denied"].listFailure = 70;
  s.tree.nodes["/r/gone"].listFailure = 76;
  s.tree.nodes["/r/odd"].listFailure = 5;
  // denied (70) and gone (76) leave the list, and odd (5) stays. The user is shown nothing.
  EXPECT_EQ(s.run({"/r/"}), (std::vector<std::string>{"/r/", "/r/odd/"}));
  EXPECT_TRUE(s.t.ui.boxes.empty());
}

TEST(FolderScanRulesTest, AFailureOutsideTheListingIsReportedUnderTheScansName) {
  Scan s;
  // Without the file system object the scan cannot create one. The three expected reports must
  // come in this order.
  s.t.components.remove(FileSystemObject::kProgId);
  s.tree.nodes["/r"] = {16, false, {}, 0};
  const std::string where = "Corvanet2021/08/31.AddFolder.GetSubDirectories2016";
  s.t.ui.expectBox(ErrorReportText("ActiveX component can't create object", where, 100));
  s.t.ui.expectBox(ErrorReportText("Object variable or With block variable not set", where, 112));
  s.t.ui.expectBox(ErrorReportText("Object variable or With block variable not set", where, 116));
  // The starting folder is still returned unchanged.
  EXPECT_EQ(s.run({"/r/"}), (std::vector<std::string>{"/r/"}));
}

}  // namespace
}  // namespace rastelle
