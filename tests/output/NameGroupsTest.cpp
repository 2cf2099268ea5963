// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/NameGroups.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "convert/PdfMethods.h"
#include "output/NameTemplate.h"

namespace rastelle {
namespace {

// Gflax and Ghostscript give the pattern that PageImagePattern builds for a document stem under
// that method; the tables below feed these patterns to NameKey.
std::string Gflax(const std::string& stem) { return PageImagePattern(MethodKind::GflAx, stem); }
std::string Ghostscript(const std::string& stem) { return PageImagePattern(MethodKind::Ghostscript, stem); }

// Each case lists patterns and the group each one's key should fall in; as the expected vectors
// show, groups are numbered from 0 in the order their first key appears, so report, other, report
// gives 0, 1, 0.
TEST(NameGroupsTest, DocumentsThatMayShareAPageNameHaveOneKey) {
  // 300 characters, longer than a name can be; the two long stems differ only in their last
  // character, and the case expects them in one group once they are cut to fit.
  const std::string longStem(300, 'x');
  struct Case {
    std::vector<std::string> patterns;
    std::vector<int> groups;
  };
  const Case cases[] = {
      {{Gflax("a"), Gflax("b"), Gflax("c")}, {0, 1, 2}},
      {{Gflax("report"), Gflax("other"), Gflax("report")}, {0, 1, 0}},
      {{Gflax("scan1"), Gflax("scan"), Gflax("scan12"), Gflax("scanner")}, {0, 0, 0, 1}},  // scan + 11 = scan1 + 1
      {{Ghostscript("scan0001"), Ghostscript("scan0002"), Ghostscript("scan0003")}, {0, 1, 2}},
      {{Gflax("scan0001"), Gflax("scan0002")}, {0, 0}},  // scan000 + 11 = scan0001 + 1
      {{Ghostscript("a-1"), Ghostscript("a")}, {0, 1}},
      {{Gflax(longStem + "1"), Gflax("b"), Gflax(longStem + "2")}, {0, 1, 0}},  // cut to fit, they meet
      {{"x (2)", "x", "x (3) (2)", "y"}, {0, 0, 0, 1}},  // a page renamed after a taken name
      // Names a folder that ignores case or normalises Unicode takes for one file.
      {{Gflax("Report"), Gflax("report"), Gflax("REPORT"), Gflax("rapport")}, {0, 0, 0, 1}},
      {{Ghostscript("caf\u00E9"), Ghostscript("cafe\u0301"), Ghostscript("CAF\u00C9"), Ghostscript("cafe")},
       {0, 0, 0, 1}},
      {{"stra\u00DFe", "STRASSE", "\u212Ailn", "kiln", "\uFB01le", "FILE", "a\u2260b", "a=\u0338b", "a=b"},
       {0, 0, 1, 1, 2, 2, 3, 3, 4}},
      {{"\u00C5r 1", "A\u030Ar 1", "\u212Br 1", "Ar 1", "\u00C5r 2"}, {0, 0, 0, 1, 2}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    // Every key here is made with the same second argument, 4, as in the test below, so both tests
    // check one kind of key.
    for (const std::string& pattern : c.patterns) keys.push_back(NameKey(pattern, 4));
    EXPECT_EQ(GroupsOfKeys(keys), c.groups) << testing::PrintToString(c.patterns);
  }
}

// Every name each document of a small world of names can take, renamed or not: two documents
// that give one name must have one key, whatever their pages, for every naming scheme.
TEST(NameGroupsTest, NoTwoDocumentsOfDifferentKeysGiveOneName) {
  const std::string letters = "a12 ()-";
  std::vector<std::string> stems{""};
  // Builds every stem of one to three letters breadth first: each round extends the stems from
  // `from` up to `to` by each of the 7 letters, giving 7, then 49, then 343 stems, 400 counting
  // the empty one.
  for (std::size_t from = 0, length = 1; length <= 3; ++length) {
    const std::size_t to = stems.size();
    for (std::size_t i = from; i < to; ++i)
      for (char c : letters) stems.push_back(stems[i] + c);
    from = to;
  }
  // Stems that already look renamed, so a renamed page of one stem cannot pass unnoticed as the
  // page of another.
  for (const char* renamedLike : {" (2)", "a (2)", "1 (2)", "a (12)", "a (2) (2)", "(2) a"}) stems.push_back(renamedLike);
  struct Scheme {
    std::string name;
    std::function<std::string(const std::string& stem, int page, int pages)> page;
    std::function<std::string(const std::string& stem)> pattern;
  };
  std::vector<Scheme> schemes;
  for (MethodKind method : {MethodKind::GflAx, MethodKind::Ghostscript, MethodKind::Acrobat})
    schemes.push_back({"method " + std::to_string(static_cast<int>(method)),
                       [method](const std::string& stem, int page, int) { return PageImageOf(method, stem, page, ""); },
                       [method](const std::string& stem) { return PageImagePattern(method, stem); }});
  for (const char* text : {"{page}{name}", "{name}{page}", "{name} ({page})", "{name}{pages}-{page:02}",
                           "{page}{name}{page}", "{name}{page}{name}", "({page}) {name}", "{pages}{name}"}) {
    std::string error;
    // Parse is dereferenced unchecked, so every template in this list must parse.
    const NameTemplate names = *NameTemplate::Parse(text, error);
    schemes.push_back({text, [names](const std::string& stem, int page, int pages) {
                         return names.expand({stem, page, pages, "gflax"});
                       },
                       [names](const std::string& stem) { return names.pattern(stem, "gflax"); }});
  }
  for (const Scheme& scheme : schemes) {
    SCOPED_TRACE(scheme.name);
    std::map<std::string, std::pair<std::string, std::string>> owner;  // a name, its first key and stem
    int clashes = 0;
    for (const std::string& stem : stems) {
      const std::string key = NameKey(scheme.pattern(stem), 4);
      // Page counts of one, two and three digits, but only pages 1 to 12 of each, which keeps the
      // run small while {pages} still changes width.
      for (const int pages : {1, 12, 103})
        for (int page = 1; page <= std::min(pages, 12); ++page)
          for (const char* renamed : {"", " (2)", " (12)"}) {
            const std::string name = scheme.page(stem, page, pages) + renamed;
            // emplace keeps the first owner of a name; a later owner is a clash only if its key
            // differs, since documents of one key may share names.
            const auto [at, added] = owner.emplace(name, std::pair(key, stem));
            // Only the first four clashes are printed, but every clash is counted for the check
            // below.
            if (!added && at->second.first != key && ++clashes < 5)
              ADD_FAILURE() << "\"" << name << "\" from \"" << at->second.second << "\" and \"" << stem << "\"";
          }
    }
    EXPECT_EQ(clashes, 0);
  }
}

}  // namespace
}  // namespace rastelle
