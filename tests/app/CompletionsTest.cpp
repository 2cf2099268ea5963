// SPDX-License-Identifier: GPL-3.0-or-later
// The shells complete exactly the options that --help lists.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "fakes/Fixtures.h"

namespace rastelle {
namespace {

using Options = std::set<std::string>;

// The options --help lists: the mode of each usage line ("rastelle-studio --convert") and the
// first words of each line that starts with one ("  -m, --method=M", "      --quality=N"),
// not the examples below them.
Options HelpOptions() {
  Options options;
  std::istringstream lines(UsageText());
  const std::regex listed(R"(^(?:  (-[A-Za-z]), |      |(?:Usage: | {7})rastelle-studio )(--[a-z][a-z-]*))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, listed)) continue;
    if (m[1].matched) options.insert(m[1]);
    options.insert(m[2]);
  }
  return options;
}

// The window toolkit's own options are completed too; --help names them only by example.
void DropToolkitOptions(Options& options, const std::string& file) {
  for (const char* toolkit : {"-style", "-platform"}) EXPECT_EQ(options.erase(toolkit), 1u) << file << " " << toolkit;
}

// bash: the words offered for a word that starts with "-"; an option that takes a value is
// offered with its "=".
Options BashOptions() {
  const std::string text = test::ReadFile(DATA_DIR "/completions/rastelle-studio.bash");
  std::smatch list;
  EXPECT_TRUE(std::regex_search(text, list, std::regex("compgen -W '(--convert[^']*)'")));
  Options options;
  std::istringstream words(list[1].str());
  for (std::string word; words >> word;) options.insert(word.substr(0, word.find('=')));
  DropToolkitOptions(options, "bash");
  return options;
}

// zsh: each option's spec, "--name[help]", "--name=[help]", or "{-m+,--method=}"; never one
// in an exclusion list "(-o --output)".
Options ZshOptions() {
  const std::string text = test::ReadFile(DATA_DIR "/completions/_rastelle-studio");
  const std::regex option(R"((^|[^A-Za-z0-9_-])(--?[A-Za-z][A-Za-z-]*)(?=[=\[+,}]))");
  Options options;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), option); m != std::sregex_iterator(); ++m)
    options.insert((*m)[2]);
  DropToolkitOptions(options, "zsh");
  return options;
}

TEST(CompletionsTest, BashAndZshCompleteTheOptionsHelpLists) {
  const Options help = HelpOptions();
  for (const char* expected : {"--convert", "--jobs", "--shard", "--use-settings", "--page-count", "-r", "-o"})
    EXPECT_TRUE(help.contains(expected)) << expected << " is not read from --help";
  EXPECT_EQ(BashOptions(), help);
  EXPECT_EQ(ZshOptions(), help);
}

}  // namespace
}  // namespace rastelle
