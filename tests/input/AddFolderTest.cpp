// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/AddFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fakes/Fixtures.h"
#include "fakes/StartedForm.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

using test::StartedForm;
using test::TempDir;
namespace fs = std::filesystem;

const std::string kPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";

struct Tree {
  TempDir dir;
  Tree() {
    fs::permissions(dir.path(), fs::perms::all);
    dir.write("top/a.pdf", "x");
    dir.write("top/a.txt", "x");
    dir.write("top/~a.pdf", "x");
    dir.write("top/.h.pdf", "x");
    dir.write("top/sub1/b.pdf", "x");
    dir.write("top/sub1/deep/d.pdf", "x");
    dir.write("top/sub2/c.PDF", "x");
  }
  std::string top() const { return dir.file("top"); }
};

struct Window : StartedForm {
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
  EXPECT_EQ(items, (std::vector<std::string>{tree.dir.file("top/a.pdf"), tree.dir.file("top/~a.pdf"),
                                             tree.dir.file("top/sub1/b.pdf"),
                                             tree.dir.file("top/sub2/c.PDF"), tree.dir.file("top/sub1/deep/d.pdf")}));
  ASSERT_EQ(r.t.ui.inputs.size(), 1u);
  EXPECT_EQ(r.t.ui.inputs[0].prompt, kPrompt);
  EXPECT_EQ(r.t.ui.inputs[0].title, "Rastelle");
  EXPECT_EQ(r.t.ui.inputs[0].defaultAnswer, "pdf");
  EXPECT_EQ(r.t.store.get(key::kExtension), "pdf");
  EXPECT_EQ(r.t.store.get(key::kLastFolder), tree.top());
  EXPECT_EQ(r.f.form.mousePointer(), pointer::kDefault);

  r.click("txt", tree.top());
  EXPECT_EQ(r.t.ui.pickerStarts.back(), tree.top()) << "the picker opens on the last folder";
  EXPECT_EQ(r.t.ui.inputs.back().defaultAnswer, "pdf");
  EXPECT_EQ(r.f.ListView1.items().back(), tree.dir.file("top/a.txt"));
}

TEST(AddFolderTest, StarTakesEveryFileAndALeadingDotTakesNone) {
  Tree tree;
  Window r;
  EXPECT_EQ(r.click("*", tree.top()).size(), 6u) << "all but the hidden + archive '.h.pdf'";
  EXPECT_EQ(r.click(".pdf", tree.top()).size(), 6u) << "nothing more";
}

TEST(AddFolderTest, CancellingEitherQuestionAddsNothing) {
  Tree tree;
  Window r;
  r.t.store.set(key::kExtension, "doc");
  r.click("", "");
  EXPECT_EQ(r.t.store.get(key::kExtension), "doc");
  r.click("pdf", "");
  EXPECT_EQ(r.t.store.get(key::kExtension), "pdf") << "a non-empty answer is kept even when the picker is cancelled";
  EXPECT_EQ(r.t.store.get(key::kLastFolder), "<absent>");
  EXPECT_EQ(r.f.ListView1.count(), 0);
  EXPECT_TRUE(r.t.ui.boxes.empty());
}

TEST(AddFolderTest, AFolderThatCannotBeListedAddsNothingAndSaysNothing) {
  Tree tree;
  Window r;
  fs::permissions(tree.top(), fs::perms::owner_all | fs::perms::others_exec);
  test::AsUnprivileged([&] { EXPECT_TRUE(r.click("pdf", tree.top()).empty()); });
  EXPECT_TRUE(r.t.ui.boxes.empty());
}

TEST(AddFolderTest, EveryFolderNameIsSearchedAndLinkLoopsAreNot) {
  Tree tree;
  const std::string longName(255, 'n');
  const std::vector<std::string> folders{"tab\there", "bad\xff", "ok\xc3\xa9", "why?", "st*r", "line\nbreak",
                                         longName + "/" + longName};
  for (const std::string& folder : folders)
    tree.dir.write("top/" + folder + "/x.pdf", "x");
  fs::create_directory_symlink(tree.top(), tree.dir.file("top/sub2/up"));
  fs::create_directory_symlink(tree.dir.file("top/sub2"), tree.dir.file("top/sub2/self"));
  fs::create_directory_symlink(tree.dir.file("top/many"), tree.dir.file("top/sub2/sideways"));
  for (int i = 0; i < 2000; ++i) tree.dir.write("top/many/f" + std::to_string(i) + ".pdf", "");
  Window r;
  const auto items = r.click("pdf", tree.top());
  for (const std::string& folder : folders)
    EXPECT_EQ(std::count(items.begin(), items.end(), tree.dir.file("top/" + folder + "/x.pdf")), 1) << folder;
  EXPECT_EQ(std::count(items.begin(), items.end(), tree.dir.file("top/many/f1999.pdf")), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), tree.dir.file("top/sub2/sideways/f1999.pdf")), 1)
      << "a link elsewhere is searched like a folder";
  EXPECT_EQ(items.size(), 5u + 7u + 2u * 2000u) << "links back up the way are not followed";
  EXPECT_TRUE(r.t.ui.boxes.empty());
}

// A folder tree in memory: attributes, root flags and listing failures of our choosing.
struct FakeTree {
  struct Node {
    int attributes = 16;
    bool root = false;
    std::vector<std::string> children;
    long listFailure = 0;
  };
  std::map<std::string, Node> nodes;

  static std::string Key(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  Node& at(const std::string& path) {
    auto it = nodes.find(Key(path));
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
    int attributes(const std::string& path) override {
      try {
        return tree_.at(path).attributes;
      } catch (const Failure&) {
        throw Failure(53, "File not found");
      }
    }

   private:
    FakeTree& tree_;
  };

  class Folder : public FolderObject {
   public:
    Folder(FakeTree& tree, std::string path) : tree_(tree), path_(Key(std::move(path))) {}
    int Attributes() override { return tree_.at(path_).attributes; }
    bool IsRootFolder() override { return tree_.at(path_).root; }
    std::string name() override { return path_.substr(path_.rfind('/') + 1); }
    std::vector<std::shared_ptr<FolderObject>> SubFolders() override {
      Node& node = tree_.at(path_);
      if (node.listFailure) throw Failure(node.listFailure, "cannot list");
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
  FakeTree::Files files{tree};
  Context ctx{Services{t.ui, t.store, files, t.env, t.pictures, t.shell, t.components}};
  Scan() {
    t.components.add(FileSystemObject::kProgId, [this] { return std::make_shared<FakeTree::Fso>(tree); });
  }
  std::vector<std::string> run(std::vector<std::string> folders) {
    GetSubDirectories2016(ctx, folders, true);
    return folders;
  }
};

TEST(FolderScanRulesTest, HiddenSystemFoldersAreNeitherListedNorSearchedButRootsAlwaysAre) {
  Scan s;
  s.tree.nodes["/"] = {22, true, {}, 0};
  s.tree.add("/", "plain");
  s.tree.add("/", "system", 22);
  s.tree.add("/", "junction", 1046);
  s.tree.add("/", "archived", 54);
  s.tree.add("/system", "inside");
  s.tree.add("/archived", "inside");
  EXPECT_EQ(s.run({"/"}), (std::vector<std::string>{"/", "/plain/", "/archived/", "/archived/inside/"}));
}

TEST(FolderScanRulesTest, AChosenHiddenSystemFolderStaysButIsNotSearched) {
  Scan s;
  s.tree.nodes["/x"] = {22, false, {}, 0};
  s.tree.add("/x", "inside");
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
  EXPECT_EQ(s.run({"/r/"}), (std::vector<std::string>{"/r/", "/r/odd/"}));
  EXPECT_TRUE(s.t.ui.boxes.empty());
}

TEST(FolderScanRulesTest, AFailureOutsideTheListingIsReportedUnderTheScansName) {
  Scan s;
  s.t.components.remove(FileSystemObject::kProgId);
  s.tree.nodes["/r"] = {16, false, {}, 0};
  const std::string where = "Corvanet2021/08/31.AddFolder.GetSubDirectories2016";
  s.t.ui.expectBox(ErrorReportText("ActiveX component can't create object", where, 100));
  s.t.ui.expectBox(ErrorReportText("Object variable or With block variable not set", where, 112));
  s.t.ui.expectBox(ErrorReportText("Object variable or With block variable not set", where, 116));
  EXPECT_EQ(s.run({"/r/"}), (std::vector<std::string>{"/r/"}));
}

}  // namespace
}  // namespace rastelle
