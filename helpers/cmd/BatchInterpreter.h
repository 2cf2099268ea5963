// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small, strict interpreter for the batch files this program writes and ships: enough of
// the Windows command interpreter for them and nothing more. No line ever reaches a shell.

#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rastelle::cmd {

class BatchInterpreter {
 public:
  // dryRun: every line is read, expanded and checked as it would be run, but nothing runs
  // (for checking a batch file, and for fuzzing the reading of arbitrary ones).
  BatchInterpreter(std::ostream& out, std::ostream& err, bool dryRun = false) : out_(out), err_(err), dryRun_(dryRun) {}

  // Runs a batch text; the result is the exit code of the last command, or 1 when the
  // text holds syntax that is not supported (then nothing runs).
  int run(const std::string& text);
  int runFile(const std::string& path);

 private:
  struct Line {
    int number;
    std::string text;
  };

  struct Arguments {
    std::vector<std::string> targets;
    std::set<std::string> switches;  // lower case
  };
  // Separates switches from targets; an unknown switch or no target is reported (nullopt).
  std::optional<Arguments> parse(const std::vector<std::string>& args, std::initializer_list<const char*> switches,
                                 int lineNumber);

  int execute(const Line& line);
  bool refuseUnsupported(const Line& line);
  int del(const std::vector<std::string>& args, int lineNumber);
  int makeFolder(const std::vector<std::string>& args, int lineNumber);
  int removeFolder(const std::vector<std::string>& args, int lineNumber);
  int copy(const std::vector<std::string>& args, int lineNumber);
  int changeFolder(const std::vector<std::string>& args, int lineNumber);
  int runProgram(const std::vector<std::string>& words, int lineNumber);

  std::ostream& out_;
  std::ostream& err_;
  bool echo_ = true;
  bool dryRun_ = false;
};

// %% becomes %, %NAME% the environment variable NAME (empty when unset).
std::string ExpandVariables(const std::string& line);

}  // namespace rastelle::cmd
