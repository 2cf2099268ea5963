// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Passwords.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "sys/Io.h"

namespace rastelle {

namespace {

// More than any argument file of ours; a larger one is Ghostscript's to read.
constexpr std::size_t kArgumentFileMost = 1 << 20;

// Appends the whole file to `text`, 4096 bytes at a time; false when it cannot be opened or read,
// or once it grows past kArgumentFileMost, and the caller then leaves the @ argument as it stood.
bool ReadArgumentFile(const std::string& path, std::string& text) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ReadSome(fd.get(), buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each append, so a file of exactly kArgumentFileMost bytes is still read whole.
    if (text.size() > kArgumentFileMost) return false;
  }
}

}  // namespace

void KeepOutOfCoreDumps() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Not dumpable ends with exec; a core limit of nothing goes on to every program started.
  const struct rlimit none {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

std::string PasswordArgumentText(const std::string& password) {
  std::string text = "\"";
  // Only quotes are escaped and a backslash passes as it is: a"b becomes "a\"b".
  for (char c : password) text += c == '"' ? std::string("\\\"") : std::string(1, c);
  return std::string(kPasswordOption) + text + "\"\n";
}

std::vector<std::string> ArgumentFileWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash escapes only a quote, and only inside quotes; anywhere else it stays part of the
    // word.
    if (quoted && c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      word += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      // `any` records that quotes were seen, so "" still yields an empty word.
      any = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      // A run of blanks outside quotes gives no empty words between them.
      if (any || !word.empty()) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
    }
  }
  if (any || !word.empty()) words.push_back(word);
  return words;
}

std::vector<std::string> WithArgumentFilesRead(const std::vector<std::string>& args) {
  std::vector<std::string> read;
  for (const std::string& a : args) {
    std::string text;
    // A lone "@", or a file that cannot be read, passes through unchanged; words read from a file
    // are not expanded again, so an "@x" inside one stays as it is.
    if (a.size() < 2 || a.front() != '@' || !ReadArgumentFile(a.substr(1), text)) {
      read.push_back(a);
      continue;
    }
    for (std::string& word : ArgumentFileWords(text)) read.push_back(std::move(word));
  }
  return read;
}

bool GivesPassword(const std::string& argument) { return argument.starts_with(kPasswordOption); }

int PipeHolding(const std::string& text) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  Fd reader(ends[0]), writer(ends[1]);
  // Nobody reads yet: a text the pipe cannot hold fails instead of waiting for ever.
  ::fcntl(writer.get(), F_SETFL, O_NONBLOCK);
  // WriteAll gives an error number; it goes to errno for the caller to see.
  if (const int error = WriteAll(writer.get(), text.data(), text.size()); error != 0) {
    errno = error;
    return -1;
  }
  // Only the read end leaves; the write end closes with `writer`, so a reader meets the end of the
  // pipe right after the text.
  return reader.release();
}

int MovePasswordToPipe(std::vector<std::string>& args) {
  const auto first = std::find_if(args.begin(), args.end(), GivesPassword);
  if (first == args.end()) return -1;
  // The pipe's word takes the place of the first password word: {-q, -sPDFPassword=a, x,
  // -sPDFPassword=b} becomes {-q, @/dev/fd/N, x}, the pipe holding b.
  const auto at = first - args.begin();
  // As Ghostscript reads its options, the last one holds.
  const std::string password = std::find_if(args.rbegin(), args.rend(), GivesPassword)->substr(kPasswordOption.size());
  // Every password word goes, not only the one whose value is kept.
  std::erase_if(args, GivesPassword);
  const int pipe = PipeHolding(PasswordArgumentText(password));
  if (pipe >= 0) args.insert(args.begin() + at, "@/dev/fd/" + std::to_string(pipe));
  return pipe;
}

}  // namespace rastelle
