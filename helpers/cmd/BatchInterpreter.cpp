// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmd/BatchInterpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <sstream>

#include "base/AsciiCase.h"
#include "base/Wildcard.h"
#include "sys/Spawn.h"

namespace fs = std::filesystem;

namespace rastelle::cmd {

namespace {

// Returned both when no candidate program is found and when the found one cannot be started.
constexpr int kNotRecognized = 127;  // "command not found", as shells report it

// Only spaces and tabs count as blanks. An all-blank line gives an empty string, which run skips.
std::string TrimLeft(const std::string& s) {
  std::size_t i = s.find_first_not_of(" \t");
  return i == std::string::npos ? std::string{} : s.substr(i);
}

// The line without its leading blanks and '@' signs.
std::string Body(const std::string& raw) {
  std::string s = TrimLeft(raw);
  while (!s.empty() && s.front() == '@') s = TrimLeft(s.substr(1));
  return s;
}

bool IsComment(const std::string& body) {
  // "::" must open the body. "rem" must be the whole first word, in any case, so "REM note" is a
  // comment but "remark" is a command.
  if (body.rfind("::", 0) == 0) return true;
  std::string first = LowerAscii(body.substr(0, body.find_first_of(" \t")));
  return first == "rem";
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// AT_EACCESS checks execute permission against the effective user and group.
bool IsExecutableFile(const fs::path& p) { return IsFile(p) && ::faccessat(AT_FDCWD, p.c_str(), X_OK, AT_EACCESS) == 0; }

// A word that looks like a switch: a slash and one or two characters ("/s", "/-y"). Longer
// words that start with a slash are paths.
bool LooksLikeSwitch(const std::string& word) {
  // "/s" and "/-y" are switches and "/tmp" is a path. "//" is neither, because a second slash
  // rules it out. parse relies on this to refuse unknown switches instead of treating them as file
  // names.
  return word.size() >= 2 && word.size() <= 3 && word.front() == '/' && word.find('/', 1) == std::string::npos;
}

// The path without separators at its end ("link/" names the link, not what it points to).
fs::path WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The files of `folder` whose names match `name` without regard to letter case.
std::vector<fs::path> CaseInsensitiveMatches(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> out;
  std::error_code ec;
  // An empty parent means the current folder. If the folder cannot be read, or an error comes
  // midway, the listing ends with whatever was found. Only regular files, following links, are
  // kept, so folders never match.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec))
    if (MatchesPattern(it->path().filename().string(), name) && IsFile(it->path())) out.push_back(it->path());
  // Sorting gives deletion, copying and program lookup a fixed order, whatever order the folder
  // lists its entries in.
  std::sort(out.begin(), out.end());
  return out;
}

// What a file argument names: the exact file when it exists, else the files that match
// its name as a pattern (wildcards, and letters in either case).
std::vector<fs::path> Resolve(const std::string& argument) {
  fs::path p(argument);
  std::string name = p.filename().string();
  // With both Report.pdf and report.pdf present, "report.pdf" names only the exact file. A name
  // with wildcards, or one with no exact file, falls through to the pattern search in its parent
  // folder.
  if (!HasWildcards(name) && IsFile(p)) return {p};
  return CaseInsensitiveMatches(p.parent_path(), name);
}

bool CopyBytes(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // overwrite_existing replaces an existing destination without asking, whichever of /y or /-y was
  // given.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace

std::string ExpandVariables(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out.push_back(line[i]);
      continue;
    }
    // "%%" gives one literal '%', so "100%%" becomes "100%".
    if (i + 1 < line.size() && line[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // The name runs to the next '%' after the opening one.
    std::size_t close = line.find('%', i + 1);
    if (close == std::string::npos) continue;  // a lone '%' is dropped, the rest kept, as cmd does
    std::string name = line.substr(i + 1, close - i - 1);
    const char* value = std::getenv(name.c_str());
    // If the variable is unset under its written name, it is tried in lower case. If it is still
    // unset it expands to nothing, so "%UNSET%y" becomes "y".
    if (!value) value = std::getenv(LowerAscii(name).c_str());
    if (value) out += value;
    // Scanning resumes after the closing '%', so a value is never scanned again: a '%' or '|'
    // inside it stays plain text.
    i = close;
  }
  return out;
}

int BatchInterpreter::runFile(const std::string& path) {
  // Read in binary so carriage returns reach run, which strips one at the end of each line.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err_ << "The batch file cannot be found: " << path << '\n';
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return run(text.str());
}

int BatchInterpreter::run(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream stream(text);
  std::string raw;
  // number counts every physical line, blank and comment lines included, so messages cite the line
  // as it stands in the file.
  for (int number = 1; std::getline(stream, raw); ++number) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string body = Body(raw);
    if (body.empty() || IsComment(body)) continue;
    lines.push_back({number, raw});
  }
  // Every line is checked before any runs, so an unsupported line anywhere leaves all the earlier
  // commands unrun too.
  for (const Line& line : lines)
    if (refuseUnsupported(line)) return 1;
  int code = 0;
  for (const Line& line : lines) {
    try {
      // code keeps only the last line's result. An earlier failure is reported but does not stop
      // the lines after it.
      code = execute(line);
    } catch (const std::exception& e) {  // a command that cannot be carried out fails alone
      err_ << "line " << line.number << ": " << e.what() << '\n';
      code = 1;
    }
  }
  return code;
}

bool BatchInterpreter::refuseUnsupported(const Line& line) {
  const std::string body = Body(line.text);
  bool quoted = false;
  // Each '"' toggles quoting, so operators inside a quoted argument are data. An unmatched quote
  // shields the rest of the line.
  for (char c : body) {
    if (c == '"') quoted = !quoted;
    // The check runs on the body before expansion. A variable whose value holds these characters
    // is therefore never refused here, and execute passes the value on as plain text.
    if (!quoted && (c == '|' || c == '<' || c == '>' || c == '&')) {
      err_ << "line " << line.number << ": pipes, redirection and command chaining ('" << c
           << "') are not supported\n";
      return true;
    }
  }
  static const char* const kRefused[] = {"if", "for", "goto", "call", "set", "setlocal", "endlocal", "shift", "("};
  const std::string first = LowerAscii(SplitCommandLine(body).empty() ? std::string{} : SplitCommandLine(body).front());
  for (const char* word : kRefused) {
    // Besides the listed words, any first word that begins with '(' is refused.
    if (first == word || (first.rfind("(", 0) == 0 && std::string(word) == "(")) {
      err_ << "line " << line.number << ": '" << first << "' is not supported\n";
      return true;
    }
  }
  return false;
}

int BatchInterpreter::execute(const Line& line) {
  // A line is quiet only when '@' is its first non-blank character. Body has already dropped the
  // '@' for display and execution.
  const bool quiet = TrimLeft(line.text).rfind('@', 0) == 0;
  const std::string body = Body(line.text);
  // Echo shows the body before expansion, prefixed with "> ".
  if (echo_ && !quiet) out_ << "> " << body << '\n';
  const std::string expanded = ExpandVariables(body);
  std::vector<std::string> words = SplitCommandLine(expanded);
  if (words.empty()) return 0;
  const std::string command = LowerAscii(words.front());

  // Checked on the expanded text rather than on the words, since "echo." is not followed by a
  // space: "echo.x" prints "x" and "echo." prints an empty line.
  if (LowerAscii(expanded.substr(0, 5)) == "echo.") {  // "echo." prints what follows, or an empty line
    out_ << expanded.substr(5) << '\n';
    return 0;
  }
  if (command == "echo") {
    // Drops the first five characters, "echo" and one separator, and keeps any further spacing of
    // the text as given.
    const std::string rest = expanded.size() > 5 ? expanded.substr(5) : std::string{};
    // Bare "echo" reports the state, "on" or "off" alone switches it, and anything else is
    // printed.
    if (TrimLeft(rest).empty())
      out_ << (echo_ ? "ECHO is on." : "ECHO is off.") << '\n';
    else if (LowerAscii(TrimLeft(rest)) == "off" || LowerAscii(TrimLeft(rest)) == "on")
      echo_ = LowerAscii(TrimLeft(rest)) == "on";
    else
      out_ << rest << '\n';
    return 0;
  }

  using Builtin = int (BatchInterpreter::*)(const std::vector<std::string>&, int);
  // Keys are lower case and are looked up with the lowered first word, so "DEL" and "Rd" reach the
  // same methods.
  static const std::map<std::string, Builtin> kBuiltins = {
      {"del", &BatchInterpreter::del},          {"erase", &BatchInterpreter::del},
      {"md", &BatchInterpreter::makeFolder},    {"mkdir", &BatchInterpreter::makeFolder},
      {"rd", &BatchInterpreter::removeFolder},  {"rmdir", &BatchInterpreter::removeFolder},
      {"copy", &BatchInterpreter::copy},        {"cd", &BatchInterpreter::changeFolder},
      {"chdir", &BatchInterpreter::changeFolder},
  };
  auto builtin = kBuiltins.find(command);
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (dryRun_) {
    // In a dry run, program lines count as valid without any lookup. Builtin lines only have their
    // arguments parsed, against the switches of all builtins together, so unknown switches and
    // missing targets are still reported.
    const bool valid = builtin == kBuiltins.end() || parse(args, {"/s", "/q", "/f", "/y", "/-y", "/b", "/v", "/d"}, line.number);
    return valid ? 0 : 1;
  }
  if (builtin == kBuiltins.end()) return runProgram(words, line.number);
  return (this->*builtin->second)(args, line.number);
}

std::optional<BatchInterpreter::Arguments> BatchInterpreter::parse(const std::vector<std::string>& args,
                                                                    std::initializer_list<const char*> switches,
                                                                    int lineNumber) {
  Arguments parsed;
  for (const std::string& a : args) {
    const std::string flag = LowerAscii(a);
    // Switches are compared without regard to case and stored in lower case, so "/Q" counts as
    // "/q".
    if (std::any_of(switches.begin(), switches.end(), [&](const char* s) { return flag == s; })) {
      parsed.switches.insert(flag);
    } else if (LooksLikeSwitch(a)) {
      err_ << "line " << lineNumber << ": Invalid switch - " << a << '\n';
      return std::nullopt;
    } else if (a.empty()) {
      err_ << "line " << lineNumber << ": The filename, directory name, or volume label syntax is incorrect.\n";
      return std::nullopt;
    } else {
      parsed.targets.push_back(a);
    }
  }
  // Every builtin that calls this needs at least one target, so callers may index targets[0].
  if (parsed.targets.empty()) {
    err_ << "line " << lineNumber << ": The syntax of the command is incorrect.\n";
    return std::nullopt;
  }
  return parsed;
}

int BatchInterpreter::del(const std::vector<std::string>& args, int lineNumber) {
  auto parsed = parse(args, {"/q", "/f"}, lineNumber);
  if (!parsed) return 1;
  // /q is accepted but nothing here prompts, so only /f changes what happens.
  const bool force = parsed->switches.count("/f") > 0;
  int code = 0;
  for (const std::string& target : parsed->targets) {
    std::vector<fs::path> matches = Resolve(target);
    // A target that matches nothing is reported with its absolute path when one can be formed. The
    // remaining targets still run, and the result becomes 1.
    if (matches.empty()) {
      std::error_code ec;
      const fs::path shown = fs::absolute(target, ec);
      err_ << "Could Not Find " << (ec ? target : shown.string()) << '\n';
      code = 1;
    }
    for (const fs::path& p : matches) {
      // Without /f, a file the effective user may not write is reported and left in place.
      if (!force && ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) {
        err_ << p.string() << "\nAccess is denied.\n";
        code = 1;
        continue;
      }
      std::error_code ec;
      // Matches are regular files as seen through links, and fs::remove deletes a link itself,
      // never its target.
      if (!fs::remove(p, ec)) {
        err_ << p.string() << "\nAccess is denied.\n";
        code = 1;
      }
    }
  }
  return code;
}

int BatchInterpreter::makeFolder(const std::vector<std::string>& args, int lineNumber) {
  auto parsed = parse(args, {}, lineNumber);
  if (!parsed) return 1;
  int code = 0;
  for (const std::string& a : parsed->targets) {
    std::error_code ec;
    // A path that already exists, of any kind, is an error, and the remaining targets still run.
    if (fs::exists(a, ec)) {
      err_ << "A subdirectory or file " << a << " already exists.\n";
      code = 1;
    } else if (!fs::create_directories(a, ec)) {
      err_ << "The system cannot find the path specified: " << a << '\n';
      code = 1;
    }
  }
  return code;
}

int BatchInterpreter::removeFolder(const std::vector<std::string>& args, int lineNumber) {
  auto parsed = parse(args, {"/s", "/q"}, lineNumber);
  if (!parsed) return 1;
  const bool tree = parsed->switches.count("/s") > 0;
  int code = 0;
  for (const std::string& target : parsed->targets) {
    std::error_code ec;
    // Stripping trailing slashes lets "link/" name the link itself, so the symlink checks below
    // see it.
    const fs::path folder = WithoutTrailingSlash(target);
    // symlink_status looks at the entry itself, while status follows it. Only a link whose target
    // is a folder takes the first branch; a dangling link is not a folder and gives 2.
    const fs::file_status own = fs::symlink_status(folder, ec);
    if (fs::is_symlink(own) && fs::is_directory(fs::status(folder, ec))) {
      // A link to a folder is removed itself: what it points to is never touched.
      if (!fs::remove(folder, ec)) {
        err_ << "Access is denied: " << target << '\n';
        code = 5;
      }
    } else if (!fs::is_directory(own)) {
      err_ << "The system cannot find the file specified: " << target << '\n';
      code = 2;
    } else if (tree) {
      fs::remove_all(folder, ec);  // links inside are removed, never followed
      if (ec) {
        err_ << "Access is denied: " << target << '\n';
        code = 5;
      }
    } else if (!fs::remove(folder, ec)) {
      err_ << "The directory is not empty: " << target << '\n';
      code = 145;
    }
  }
  return code;
}

int BatchInterpreter::copy(const std::vector<std::string>& args, int lineNumber) {
  auto parsed = parse(args, {"/y", "/-y", "/b", "/v"}, lineNumber);
  if (!parsed) return 1;
  const std::vector<std::string>& paths = parsed->targets;
  // With one path the file is copied into the current folder; a third path is refused.
  if (paths.size() > 2) {
    err_ << "line " << lineNumber << ": The syntax of the command is incorrect.\n";
    return 1;
  }
  const fs::path destination = paths.size() == 2 ? fs::path(paths[1]) : fs::path(".");
  // parse guarantees at least one target. Resolve returns only files, so a folder cannot be a
  // source.
  std::vector<fs::path> sources = Resolve(paths[0]);
  if (sources.empty()) {
    err_ << "The system cannot find the file specified: " << paths[0] << '\n';
    return 1;
  }
  std::error_code ec;
  const bool intoFolder = fs::is_directory(destination, ec);
  // Several sources need a folder as their destination; otherwise each would overwrite the same
  // file in turn.
  if (!intoFolder && sources.size() > 1) {
    err_ << "line " << lineNumber << ": several files cannot be copied onto one\n";
    return 1;
  }
  int copied = 0;
  for (const fs::path& from : sources) {
    fs::path to = intoFolder ? destination / from.filename() : destination;
    // equivalent returns false, with an error set, when `to` does not exist yet, so a new name
    // passes. A destination that is the source file itself stops the copy.
    if (fs::equivalent(from, to, ec)) {
      err_ << "The file cannot be copied onto itself.\n";
      return 1;
    }
    // The first failure ends the command with 1, and files copied before it stay where they are.
    if (!CopyBytes(from, to)) {
      err_ << "Access is denied: " << to.string() << '\n';
      return 1;
    }
    ++copied;
  }
  // Printed only when every source was copied.
  out_ << "        " << copied << " file(s) copied.\n";
  return 0;
}

int BatchInterpreter::changeFolder(const std::vector<std::string>& args, int /*lineNumber*/) {
  std::vector<std::string> paths;
  for (const std::string& a : args)
    if (LowerAscii(a) != "/d") paths.push_back(a);
  if (paths.empty()) {
    std::error_code ec;
    out_ << fs::current_path(ec).string() << '\n';
    return 0;
  }
  // Only the first path is used. chdir changes the whole process's folder, so later lines resolve
  // names, list folders and look up programs from there.
  if (::chdir(paths.front().c_str()) != 0) {
    err_ << "The system cannot find the path specified: " << paths.front() << '\n';
    return 1;
  }
  return 0;
}

int BatchInterpreter::runProgram(const std::vector<std::string>& words, int lineNumber) {
  const std::string& name = words.front();
  std::vector<fs::path> candidates;
  auto addWithExe = [&](const fs::path& p) {
    candidates.push_back(p);
    candidates.push_back(fs::path(p.string() + ".exe"));
  };
  // A name containing '/' is tried only as given and with ".exe" appended, with no folder search.
  if (name.find('/') != std::string::npos) {
    addWithExe(name);
  } else {
    // Search order is the exact name in the current folder, then its letter-case and ".exe"
    // matches, then each PATH folder (or a fixed list when PATH is unset). The first executable
    // wins, so "TOOL" finds ./tool before any PATH folder. current_path throws on failure, and run
    // reports that as a failed line.
    addWithExe(fs::current_path() / name);
    for (const fs::path& p : CaseInsensitiveMatches(fs::current_path(), name)) candidates.push_back(p);
    for (const fs::path& p : CaseInsensitiveMatches(fs::current_path(), name + ".exe")) candidates.push_back(p);
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty()) addWithExe(fs::path(dir) / name);
  }
  auto found = std::find_if(candidates.begin(), candidates.end(), IsExecutableFile);
  if (found == candidates.end()) {
    err_ << "line " << lineNumber << ": '" << name
         << "' is not recognized as an internal or external command,\noperable program or batch file.\n";
    return kNotRecognized;
  }
  // The program gets the found path as argv[0] and the remaining words as separate arguments, with
  // no shell involved, so "$HOME" or "`id`" arrive literally.
  std::vector<std::string> argv{found->string()};
  argv.insert(argv.end(), words.begin() + 1, words.end());
  // Flushing first keeps this interpreter's earlier output ahead of the child's.
  out_.flush();
  err_.flush();
  pid_t pid = Spawn({argv, "", false});
  if (pid < 0) {
    err_ << "line " << lineNumber << ": '" << name << "' could not be started\n";
    return kNotRecognized;
  }
  return WaitForExit(pid);
}

}  // namespace rastelle::cmd
