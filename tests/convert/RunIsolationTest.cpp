// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion runs that share nothing: their own work folders, the user's names whatever
// they hold, a list that stays as it is while a run reads it, and no pages left over from
// an earlier call.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "convert/ConvertRun.h"
#include "fakes/Bitmaps.h"
#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "support/FileHelpers.h"
#include "sys/WorkFolder.h"

namespace rastelle {
namespace {

using test::Conversion;
using test::TempDir;
namespace fs = std::filesystem;

const std::string kDone = "Done.";

std::vector<std::string> Jpegs(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().extension() == ".jpg") found.push_back(e.path().string());
  return found;
}

// Two windows converting at once, each with the folder a program of its own would have: the
// second runs its whole conversion while the first one's Ghostscript is still at work.
TEST(RunIsolationTest, TwoRunsAtOnceEachConvertTheirOwnPages) {
  TempDir parent;
  WorkFolder firstFolder(parent.path()), secondFolder(parent.path());
  Conversion first, second;
  first.t.env.temp = firstFolder.path();
  second.t.env.temp = secondFolder.path();
  first.pdf("report.pdf", 3);
  second.pdf("report.pdf", 5);  // the same name: the same page-image names
  bool started = false;
  first.t.ui.onDoEvents = [&] {
    if (started || !fs::exists(firstFolder.path() + "/ps/current.pdf")) return;
    started = true;
    second.t.ui.expectBox(kDone);
    second.f.PushButton2.click();
  };
  first.t.ui.expectBox(kDone);
  first.f.PushButton2.click();
  ASSERT_TRUE(started);
  EXPECT_EQ(first.names(first.out), (std::vector<std::string>{"report-001.bmp", "report-002.bmp", "report-003.bmp"}));
  EXPECT_EQ(second.names(second.out).size(), 5u);
  EXPECT_EQ(test::ReadBmp(second.out + "/report-005.bmp").width, 2550);
  EXPECT_TRUE(Jpegs(parent.path()).empty());
}

// Names as Linux allows them, through the folder scan, every method and the output names.
struct HostileMethod {
  const char* name;
  void (*choose)(Form1&);
  std::string pageSuffix;  // what the method puts after the name stem for page 1
};

void PrintTo(const HostileMethod& method, std::ostream* os) { *os << method.name; }

class HostileNamesTest : public testing::TestWithParam<HostileMethod> {};

TEST_P(HostileNamesTest, EveryNameIsFoundConvertedAndNamedAsItIs) {
  const std::string longStem(251, 'l');  // with ".pdf", a name as long as a name may be
  const std::vector<std::string> stems{"Why?",   "st*r",       "50%p off", "say \"hi\" 'there'", "$(touch pwned)",
                                       "`touch pwned`", "-rf", "new\nline", "%TEMP%", "a&b|c;d>e", "back\\slash",
                                       "\xff\xfe", "ünï", "~tilde", "*star?", longStem};
  Conversion c;
  GetParam().choose(c.f);
  fs::create_directories(c.dir.file("in"));
  ASSERT_TRUE(test::MakePdf(c.dir.file("plain.pdf"), 1));
  const std::string original = test::ReadFile(c.dir.file("plain.pdf"));
  for (const std::string& stem : stems) fs::copy_file(c.dir.file("plain.pdf"), c.dir.file("in/" + stem + ".pdf"));

  c.t.ui.answerInput("pdf");
  c.t.ui.answerFolder(c.dir.file("in"));
  c.f.PushButton4.click();
  ASSERT_EQ(c.f.ListView1.count(), static_cast<int>(stems.size()));
  for (const std::string& stem : stems) EXPECT_TRUE(FindInList(c.f.ListView1, c.dir.file("in/" + stem + ".pdf"))) << stem;

  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  std::vector<std::string> expected;
  const std::string ending = GetParam().pageSuffix + ".bmp";
  for (const std::string& stem : stems)
    expected.push_back(stem.size() + ending.size() <= 255 ? stem + ending : std::string(255 - ending.size(), 'l') + ending);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(c.names(c.out), expected);
  for (const std::string& stem : stems) EXPECT_EQ(test::ReadFile(c.dir.file("in/" + stem + ".pdf")), original) << stem;
  EXPECT_TRUE(Jpegs(c.temp).empty()) << "every page image was handed over and taken";
  for (const auto& e : fs::recursive_directory_iterator(c.dir.path()))
    EXPECT_NE(e.path().filename(), "pwned") << "a name ran as a command";
  EXPECT_FALSE(fs::exists("pwned"));
}

const HostileMethod kGhostscript{"Ghostscript", [](Form1& f) { f.Option2.setValue(true); }, "-001"};
const HostileMethod kGflAx{"GflAx",
                           [](Form1& f) {
                             f.Option4.setValue(true);
                             f.Txt_Pages.setText("1");
                             f.Combo_Resolution.setText("30");
                           },
                           "1"};
std::string MethodName(const testing::TestParamInfo<HostileMethod>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Methods, HostileNamesTest,
                         testing::Values(kGhostscript,
                                         HostileMethod{"BlackWhite", [](Form1& f) { f.Option3.setValue(true); }, "-001"},
                                         HostileMethod{"Acrobat", [](Form1& f) { f.Option1.setValue(true); }, "_Page_1"},
                                         kGflAx),
                         MethodName);

class SameNamesTest : public testing::TestWithParam<HostileMethod> {};

// Documents of the same name from different folders, and names that only differ where they
// were cut to fit: no page of the run replaces another page of the same run. Files that were
// there before the run are replaced as always.
TEST_P(SameNamesTest, NoPageOfARunReplacesAnotherAndTheRunSaysSoOncePerDocument) {
  const std::string cut(250, 'n');
  Conversion c;
  GetParam().choose(c.f);
  const std::vector<std::string> pdfs{c.dir.file("in/a/report.pdf"), c.dir.file("in/b/report.pdf"),
                                      c.dir.file("in/" + cut + "1.pdf"), c.dir.file("in/" + cut + "2.pdf")};
  ASSERT_TRUE(test::MakePdf(c.dir.file("plain.pdf"), 1));
  for (const std::string& pdf : pdfs) {
    fs::create_directories(fs::path(pdf).parent_path());
    fs::copy_file(c.dir.file("plain.pdf"), pdf);
    c.f.ListView1.addItem(pdf);
  }
  const std::string first = "report" + GetParam().pageSuffix + ".bmp";
  const std::string second = "report" + GetParam().pageSuffix + " (2).bmp";
  c.dir.write("out/" + first, "there before the run");
  c.dir.write("out/" + second, "there before the run");
  c.t.ui.expectBox(
      "Some pages were saved under other names, since this run had already written files of the same names:\r\n" +
      pdfs[1] + ": 1 page saved under another name, from " + second + " on\r\n" + pdfs[3] +
      ": 1 page saved under another name, from " + std::string(247, 'n') + " (2).bmp on");
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  const std::vector<std::string> written = c.names(c.out);
  ASSERT_EQ(written.size(), 4u) << "one bitmap for each document";
  for (const std::string& name : written) {
    EXPECT_TRUE(test::ReadBmp(c.out + "/" + name).valid) << name;
    EXPECT_LE(name.size(), 255u);
  }
  EXPECT_TRUE(std::find(written.begin(), written.end(), second) != written.end());
}

INSTANTIATE_TEST_SUITE_P(Methods, SameNamesTest, testing::Values(kGhostscript, kGflAx), MethodName);

// A pipe and a device where a PDF should be: reading either would never end (a pipe waits
// for a writer, /dev/zero fills the disk). Each is named, and the run goes on.
TEST(RunIsolationTest, OnlyRegularFilesAreRead) {
  Conversion c;
  c.f.Option2.setValue(true);
  fs::create_directories(c.dir.file("in"));
  const std::string pipe = c.dir.file("in/pipe.pdf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  c.f.ListView1.addItem(pipe);
  c.f.ListView1.addItem("/dev/zero");
  c.pdf("good.pdf", 1);
  c.t.ui.expectBox(pipe + ": not a regular file");
  c.t.ui.expectBox("/dev/zero: not a regular file");
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"good-001.bmp"}));
}

// Everything that would change the list is refused from the run's start to its end, while
// the methods come and go with their own pointer.
TEST(RunIsolationTest, TheListStaysAsItIsWhileARunReadsIt) {
  Conversion c;
  const std::string a = c.pdf("a.pdf", 2), b = c.pdf("b.pdf", 1);
  std::vector<int> windowPointers;
  bool screenBusy = false;
  c.t.ui.onDoEvents = [&] {
    if (!c.f.conversion.running()) return;
    windowPointers.push_back(c.f.form.mousePointer());
    screenBusy = screenBusy || c.f.screen.mousePointer() == pointer::kHourglass;
    c.f.PushButton5.click();  // Clear List
    c.f.ListView1.setSelectedIndex(1);
    c.f.ListView1.dblClick();
    c.f.ListView1.keyDown(46, 0);
    c.f.PushButton4.click();  // Add All: would end with the default pointer
  };
  c.t.ui.expectBox(kDone);
  c.f.PushButton2.click();
  EXPECT_EQ(c.f.ListView1.items(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"a-001.bmp", "a-002.bmp", "b-001.bmp"}));
  ASSERT_FALSE(windowPointers.empty());
  EXPECT_EQ(std::count(windowPointers.begin(), windowPointers.end(), pointer::kHourglass),
            static_cast<long>(windowPointers.size()))
      << "busy from the start of the run to its end";
  EXPECT_TRUE(screenBusy) << "the methods show their own hourglass";
  EXPECT_EQ(c.f.screen.mousePointer(), pointer::kDefault);
  EXPECT_EQ(c.f.form.mousePointer(), pointer::kDefault);
}

// Page images left by a call that was cut short (a program closed in the middle of a run)
// are not pages of the next PDF.
TEST(RunIsolationTest, LeftoverPageImagesInTheWorkFoldersAreNotHandedOver) {
  struct Case {
    const char* method;
    int option;
    std::vector<std::string> leftovers;
  };
  const Case cases[] = {
      {"Ghostscript", 2, {"ps/current-002.jpg", "ps/current-9.jpg"}},
      {"black-and-white", 3, {"bw/current/page-0002.jpg", "bw/current/zzz.jpg", "bw/current/other.txt"}},
  };
  for (const Case& k : cases) {
    Conversion c;
    (k.option == 2 ? c.f.Option2 : c.f.Option3).setValue(true);
    for (const std::string& leftover : k.leftovers) c.dir.write("temp/" + leftover, "stale page of another PDF");
    c.pdf("report.pdf", 1);
    c.t.ui.expectBox(kDone);
    c.f.PushButton2.click();
    EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"report-001.bmp"})) << k.method;
  }
}

}  // namespace
}  // namespace rastelle
