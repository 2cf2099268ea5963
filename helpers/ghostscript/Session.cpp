// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/Session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "protocol/RenderProtocol.h"
#include "sys/Io.h"
#include "sys/Spawn.h"

namespace fs = std::filesystem;

namespace rastelle::ps {

namespace {

constexpr const char* kOutputOption = "-sOutputFile=";

// A line no document can print: the session's own word that a document is done.
std::string NewMarker() {
  std::random_device random;
  std::ostringstream marker;
  marker << "rastelle-done-" << std::hex << random() << random() << random();
  return marker.str();
}

// Runs a document under save and restore and says, after the marker, whether it failed
// and the page count before and after it. What a failed document leaves on the stacks is
// cleared first, or the restore would fail and the marker never come.
std::string JobProcedure(const std::string& marker) {
  return "/RastelleJob { currentpagedevice /PageCount get exch countdictstack exch save exch mark exch { run } stopped "
         "counttomark 1 add 1 roll cleartomark 3 -1 roll countdictstack exch sub dup 0 gt { { end } repeat } { pop } "
         "ifelse exch restore (" + marker +
         ") print { ( fail ) } { ( ok ) } ifelse print =string cvs print ( ) print "
         "currentpagedevice /PageCount get =string cvs print (\\n) print flush clear } bind def\n";
}

// A PostScript string of any bytes.
std::string StringLiteral(const std::string& text) {
  std::string out = "(";
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

}  // namespace

Session::~Session() { end(); }

std::unique_ptr<Session> Session::Start(const Job& job, const std::string& folder,
                                        const std::vector<std::string>& readable) {
  // A Ghostscript that pauses after each page would wait for an answer on its input.
  if (!job.placeable() || std::find(job.args.begin(), job.args.end(), "-dNOPAUSE") == job.args.end()) return nullptr;
  std::unique_ptr<Session> session(new Session);
  Session& s = *session;
  s.job_ = job;
  s.folder_ = folder;
  s.readable_ = readable;
  s.marker_ = NewMarker();
  s.marks_ = PageMarks::New();
  s.pages_ = *job.output();
  s.pages_.before = folder + "/page-";
  s.pages_.width = 0;

  // Without -dBATCH and input files Ghostscript reads its statements from its input as
  // they come, one at a time (a file named "-" would be read to its end first).
  std::vector<std::string> argv{GhostscriptPath()};
  for (auto a = job.args.begin(); a + 1 != job.args.end(); ++a) {
    if (*a == "-dBATCH") continue;
    argv.push_back(a->rfind(kOutputOption, 0) == 0 ? kOutputOption + s.pages_.text() : *a);
  }
  for (const std::string& r : readable) argv.push_back("--permit-file-read=" + r);
  argv.push_back("-dNOPROMPT");

  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return nullptr;
  }
  s.input_ = in[1];
  s.output_ = out[0];
  s.errors_ = ::open((folder + "/errors.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  SpawnRequest request;
  request.argv = argv;
  request.stdinFd = in[0];
  request.stdoutFd = out[1];
  request.stderrFd = s.errors_;
  request.memoryLimit = job.limits.memory;
  s.pid_ = Spawn(request);
  ::close(in[0]);
  ::close(out[1]);
  if (s.pid_ <= 0 || !render::WriteAll(s.input_, s.marks_.install() + "\n" + JobProcedure(s.marker_))) return nullptr;
  return session;
}

bool Session::mayRead(const std::string& input) const {
  return std::find(readable_.begin(), readable_.end(), input) != readable_.end();
}

std::string Session::errorsSince() {
  std::ifstream in(folder_ + "/errors.txt", std::ios::binary);
  in.seekg(errorsRead_);
  std::string text(std::istreambuf_iterator<char>(in), {});
  errorsRead_ += static_cast<long>(text.size());
  return text;
}

Session::Result Session::run(const std::string& input, const std::string& keepIn,
                             std::chrono::steady_clock::time_point deadline, Cancel& cancel) {
  Result result;
  const int number = ++documents_;
  // The second statement is read even when the first stopped on an error outside the
  // document's own: Ghostscript does not sit waiting while the document's time runs out.
  if (!alive() || !render::WriteAll(input_, StringLiteral(input) + " RastelleJob\n(" + marker_ + " over " +
                                                std::to_string(number) + "\\n) print flush\n")) {
    end();
    return result;
  }
  cancel.add(pid_);
  int before = 0, after = 0;
  auto take = [&](const std::string& line) {  // true once the document is done
    if (line.rfind(marker_, 0) != 0) {
      result.out += line;
      return false;
    }
    std::istringstream words(line.substr(marker_.size()));
    std::string verdict;
    words >> verdict;
    if (verdict == "over") {
      int of = 0;
      words >> of;
      return of == number;  // an earlier document's is left over from its verdict
    }
    words >> before >> after;
    result.ok = words && verdict == "ok";
    return true;
  };
  for (bool done = false; !done;) {
    const std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      const std::string line = pending_.substr(0, newline + 1);
      pending_.erase(0, newline + 1);
      done = take(line);
      continue;
    }
    if (cancel.cancelled() || std::chrono::steady_clock::now() >= deadline) {
      result.late = !cancel.cancelled();
      break;
    }
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, 20) < 0 && errno != EINTR) break;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = ReadSome(output_, buffer, sizeof buffer);
    if (n <= 0) break;  // Ghostscript is gone
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
  cancel.remove(pid_);
  if (result.ok) {
    for (int page = before + 1; page <= after; ++page) result.pages.push_back(pages_.format(page));
    pagesBefore_ = after;
    result.err = errorsSince();
    return result;
  }
  // Ended first, so that all it printed of the pages it was at is read.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_);
    pid_ = -1;
  }
  char buffer[4096];
  for (ssize_t n; (n = ReadSome(output_, buffer, sizeof buffer)) > 0;)
    pending_.append(buffer, static_cast<std::size_t>(n));
  result.out += pending_;
  pending_.clear();
  result.err = errorsSince();
  std::error_code ec;
  for (int page = pagesBefore_ + 1; fs::exists(pages_.format(page), ec); ++page) {
    const std::string kept = keepIn + "/" + fs::path(pages_.format(page)).filename().string();
    fs::rename(pages_.format(page), kept, ec);
    if (!ec) result.pages.push_back(kept);
  }
  end();
  return result;
}

void Session::end() {
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
  if (errors_ >= 0) ::close(errors_);
  input_ = output_ = errors_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_);
  }
  pid_ = -1;
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  folder_.clear();
}

}  // namespace rastelle::ps
