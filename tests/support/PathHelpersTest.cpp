// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PathHelpers.h"

#include <gtest/gtest.h>

namespace rastelle {
namespace {

// One path and its expected parts. The file name is checked against both FileNameOnly and
// BaseNameOf, the folder keeps its trailing separator, and stripped is the whole path without its
// extension.
struct PathCase {
  const char* path;
  const char* fileName;
  const char* folder;
  const char* stripped;
};

class PathPartsTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, TakesThePathApart) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FileNameOnly(c.path), c.fileName);
  EXPECT_EQ(BaseNameOf(c.path), c.fileName);
  EXPECT_EQ(FolderOnly(c.path), c.folder);
  EXPECT_EQ(StripExtension(c.path), c.stripped);
}

// StripExtension cuts at the last dot anywhere in the path: "/my.dir/file" becomes "/my". A lone
// trailing dot goes ("a." becomes "a"), but a dot that starts the path stays (".profile"). A path
// ending in a separator has an empty file name.
INSTANTIATE_TEST_SUITE_P(Table, PathPartsTest,
                         testing::Values(PathCase{"/docs/a.pdf", "a.pdf", "/docs/", "/docs/a"},
                                         PathCase{"a.pdf", "a.pdf", "", "a"},
                                         PathCase{"/docs/", "", "/docs/", "/docs/"},
                                         PathCase{".profile", ".profile", "", ".profile"},
                                         PathCase{"a.", "a.", "", "a"},
                                         PathCase{"/my.dir/file", "file", "/my.dir/", "/my"},
                                         PathCase{"", "", "", ""},
                                         PathCase{"/", "", "/", "/"},
                                         PathCase{"/docs/year.2021.final.pdf", "year.2021.final.pdf", "/docs/",
                                                  "/docs/year.2021.final"}));

// Leading dots are skipped before the name is cut at its next dot: ".scan.2.pdf" gives "scan".
// When nothing is left, as with "..." or an empty path, the stem is "page".
TEST(NameStemTest, IsTheFileNameCutAtItsFirstDotAndNeverEmpty) {
  const std::pair<const char*, const char*> cases[] = {
      {"/docs/report.pdf", "report"},
      {"/docs/year.2021.final.pdf", "year"},
      {"/my.dir/plain", "plain"},
      {"/docs/a.", "a"},
      {"stdin.pdf", "stdin"},
      // Pages of these would be hidden, or have names that start with a dash.
      {"/docs/.pdf", "pdf"},
      {"/docs/.scan.2.pdf", "scan"},
      {"/docs/..pdf", "pdf"},
      {"/docs/.hidden", "hidden"},
      {"/docs/...", "page"},
      {"", "page"},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(NameStem(path), stem) << path;
}

struct CollapseCase {
  const char* in;
  const char* out;
};

class CollapseTest : public testing::TestWithParam<CollapseCase> {};

// The rows fit a single left-to-right pass that turns each "//" pair into "/": "a///b" and
// "a////b" both become "a//b". A leading run of any length becomes one separator, so "////dir//x"
// becomes "/dir/x".
TEST_P(CollapseTest, ReducesDoubledSeparatorsAndALeadingRunToOne) {
  EXPECT_EQ(CollapseBackslashes(GetParam().in), GetParam().out) << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P(Table, CollapseTest,
                         testing::Values(CollapseCase{"C://x", "C:/x"}, CollapseCase{"/", "/"},
                                         CollapseCase{"", ""}, CollapseCase{"a///b", "a//b"},
                                         CollapseCase{"a////b", "a//b"}, CollapseCase{"a/b", "a/b"},
                                         CollapseCase{"//server/share//dir", "/server/share/dir"},
                                         CollapseCase{"/dir", "/dir"}, CollapseCase{"////dir//x", "/dir/x"},
                                         CollapseCase{"//home/ann//a.pdf", "/home/ann/a.pdf"},
                                         CollapseCase{"//", "/"}, CollapseCase{"out//report-001.bmp",
                                                                                "out/report-001.bmp"}));

// A name and whether HasOddChars should flag it. It is a std::string so that embedded control
// bytes keep their exact length.
struct OddCase {
  std::string name;
  bool odd;
};

class HasOddCharsTest : public testing::TestWithParam<OddCase> {};

TEST_P(HasOddCharsTest, FindsControlCharactersQuestionMarksAndBrokenBytes) {
  EXPECT_EQ(HasOddChars(GetParam().name), GetParam().odd);
}

// Flagged: C0 controls, DEL, the C1 range U+0080–U+009F and '?'. Also flagged is malformed UTF-8:
// a stray 0xff, a sequence cut short, and an overlong encoding. U+00A0 and other well-formed
// multibyte text pass.
INSTANTIATE_TEST_SUITE_P(Table, HasOddCharsTest,
                         testing::Values(OddCase{"report.pdf", false}, OddCase{"", false},
                                         OddCase{"a\tb", true}, OddCase{std::string("a\x1f", 2), true},
                                         OddCase{"a\x7f", true}, OddCase{"a\xc2\x80", true},  // U+0080
                                         OddCase{"a\xc2\x9f", true},                          // U+009F
                                         OddCase{"a\xc2\xa0", false},                         // U+00A0
                                         OddCase{"why?", true}, OddCase{"caf\xc3\xa9", false},
                                         OddCase{"\xe6\x97\xa5\xe6\x9c\xac", false},          // Japanese
                                         OddCase{"bad\xff", true}, OddCase{"cut\xc3", true},
                                         OddCase{"overlong\xc0\xaf", true}));

}  // namespace
}  // namespace rastelle
