// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixShell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/AsciiCase.h"
#include "base/Errors.h"
#include "platform/posix/ConverterOutput.h"
#include "protocol/Passwords.h"
#include "sys/Io.h"
#include "sys/PathParts.h"
#include "sys/Spawn.h"

namespace rastelle {

namespace {

// False when tail is longer than s, so compare is never given a start before the beginning of s.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Strips one pair of quotes only when the text both starts and ends with one. `"a b"` becomes `a
// b`, while a lone `"` of size 1 stays as it is.
std::string Unquoted(const std::string& file) {
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') return file.substr(1, file.size() - 2);
  return file;
}

// Uses stat, not lstat, so a symbolic link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Maps the errno of a failed stat or spawn to a shell code. Any errno not listed, such as EIO,
// falls to kAccessDenied, the same code EACCES gives.
long CodeForErrno(int error) {
  switch (error) {
    case ENOENT:
      return shellcode::kFileNotFound;
    case ENOTDIR:
      return shellcode::kPathNotFound;
    case EACCES:
    case EPERM:
      return shellcode::kAccessDenied;
    case ENOEXEC:
    case ELIBBAD:
      return shellcode::kBadFormat;
    case ENOMEM:
    case EAGAIN:
      return shellcode::kOutOfMemory;
    default:
      return shellcode::kAccessDenied;
  }
}

// Where the opener lives on PATH, or empty.
std::string FindOnPath(const std::string& name) {
  // A name containing a slash is checked as given rather than searched for. AT_EACCESS tests
  // execute permission with the effective user and group IDs.
  if (name.find('/') != std::string::npos) return ::faccessat(AT_FDCWD, name.c_str(), X_OK, AT_EACCESS) == 0 ? name : std::string{};
  const char* path = std::getenv("PATH");
  // With PATH unset, only these three folders are searched.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The loop runs while start <= size, so a trailing colon still yields one last empty entry. For
  // "/bin:", start reaches 5 == size, and "./name" is tried.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry, from "a::b" or a leading or trailing colon, stands for the current folder
    // ".".
    std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
    // A folder can carry the execute bit, so folders are skipped even when faccessat passes.
    if (::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0 && !IsFolder(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

PosixShell::PosixShell(std::string interpreter, std::string opener)
    : interpreter_(std::move(interpreter)), opener_(std::move(opener)) {}

// Reaps any opener that has already ended; openers still running are left alone.
PosixShell::~PosixShell() { reapDetached(); }

LaunchResult PosixShell::start(std::vector<std::string> argv, const std::string& directory, bool follow, bool batch) {
  // Reaps finished openers before each launch, so ended detached children do not pile up as
  // zombies.
  reapDetached();
  SpawnRequest request{std::move(argv), directory, true};
  Fd password;
  // For batch runs, the stored password is put in a pipe. The child inherits the pipe's descriptor
  // and finds its number in the variable named by kPasswordFdVariable.
  if (batch && !batchPassword_.empty()) {
    password.reset(PipeHolding(batchPassword_));
    // PipeHolding's failure is reported through errno, mapped the same way as a failed spawn.
    if (!password) return {CodeForErrno(errno), 0};
    request.inherited.push_back(password.get());
    request.environment.push_back(std::string(kPasswordFdVariable) + "=" + std::to_string(password.get()));
  }
  // What the converters print (Ghostscript's banner and pages) is for debugging only.
  const int output = OpenConverterOutput();
  // Standard output and error share one descriptor, so both streams land in the same place.
  request.stdoutFd = request.stderrFd = output;
  const pid_t pid = Spawn(request);
  // The parent closes its copy right after spawning; the child keeps the one it inherited.
  if (output >= 0) ::close(output);
  // Spawn returns -errno on failure, so the sign is flipped before mapping.
  if (pid < 0) return {CodeForErrno(static_cast<int>(-pid)), 0};
  // Unfollowed children get handle 0. Their pid is kept only so that reapDetached can collect them
  // later.
  if (!follow) {
    detached_.push_back(pid);
    return {shellcode::kSuccess, 0};
  }
  // The pid doubles as the handle. The entry stays kStillActive until exitCode or endProcess
  // records the real code.
  followed_[pid] = kStillActive;
  return {shellcode::kSuccess, pid};
}

LaunchResult PosixShell::execute(const std::string& verb, const std::string& fileText, const std::string& parameters,
                                 const std::string& directory, int /*showCommand: no windows here*/) {
  // The verb is compared without case. An empty verb and "explore" both take the same path as
  // "open"; any other verb gets kNoAssociation.
  const std::string action = LowerAscii(verb);
  if (!action.empty() && action != "open" && action != "explore") return {shellcode::kNoAssociation, 0};
  std::string file = Unquoted(fileText);
  if (file.empty()) return {shellcode::kFileNotFound, 0};
  // A relative name is tried inside directory first and kept there only if it exists. With
  // directory "/w" and file "a.txt", "/w/a.txt" is used when present; otherwise "a.txt" stays
  // relative to the current folder.
  if (file.front() != '/' && !directory.empty()) {
    std::string inDirectory = directory + (directory.back() == '/' ? "" : "/") + file;
    if (::faccessat(AT_FDCWD, inDirectory.c_str(), F_OK, AT_EACCESS) == 0) file = inDirectory;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    // ENOENT is split by whether the file's folder exists: kFileNotFound if it does, kPathNotFound
    // if not.
    if (errno == ENOENT) return {IsFolder(FolderOf(file)) ? shellcode::kFileNotFound : shellcode::kPathNotFound, 0};
    return {CodeForErrno(errno), 0};
  }
  // The working folder is checked only after the file itself is known to exist.
  if (!directory.empty() && !IsFolder(directory)) return {shellcode::kPathNotFound, 0};

  // A folder is handed to the opener, which is not followed, so there is no handle to wait on.
  if (S_ISDIR(st.st_mode)) {
    std::string opener = FindOnPath(opener_);
    if (opener.empty()) return {shellcode::kNoAssociation, 0};
    return start({opener, file}, directory, false);
  }
  const std::string lower = LowerAscii(file);
  // ".bat" and ".cmd" match without case and run under the interpreter, followed and as a batch so
  // the password pipe is passed. The working folder defaults to the file's own folder. Parameters
  // are not added to this command.
  if (EndsWith(lower, ".bat") || EndsWith(lower, ".cmd"))
    return start({interpreter_, file}, directory.empty() ? FolderOf(file) : directory, true, true);
  // Executable regular files run directly. Parameters are split by SplitCommandLine, so no shell
  // interprets them.
  if (S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0) {
    std::vector<std::string> argv{file};
    for (auto& p : SplitCommandLine(parameters)) argv.push_back(std::move(p));
    return start(std::move(argv), directory, true);
  }
  // Any other existing file goes to the opener as well, unfollowed.
  std::string opener = FindOnPath(opener_);
  if (opener.empty()) return {shellcode::kNoAssociation, 0};
  return start({opener, file}, directory, false);
}

// An unknown handle raises InvalidCall. Once a code is recorded it is returned without another
// waitpid.
long PosixShell::exitCode(ProcessHandle process) {
  auto it = followed_.find(static_cast<pid_t>(process));
  if (it == followed_.end()) Raise(Err::InvalidCall);
  if (it->second != kStillActive) return it->second;
  int status = 0;
  // WNOHANG makes this a check only: 0 means the child is still running, and the entry stays
  // kStillActive.
  pid_t done = ::waitpid(it->first, &status, WNOHANG);
  if (done == it->first) it->second = ExitCodeOf(status);
  else if (done < 0 && errno == ECHILD) it->second = 1;
  return it->second;
}

bool PosixShell::waitForExit(ProcessHandle process, std::chrono::milliseconds limit) {
  // Returns at once when the process has already ended or its code was already recorded.
  if (exitCode(process) != kStillActive) return true;
  // A process descriptor becomes readable when the process ends: no polling in between.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(process), 0));
  if (pidfd >= 0) {
    pollfd watch{pidfd, POLLIN, 0};
    ::poll(&watch, 1, static_cast<int>(limit.count()));
    ::close(pidfd);
  } else {
    ::usleep(static_cast<useconds_t>(limit.count()) * 1000);
  }
  // Whether the wait ended by exit or by timeout, the answer comes from one more non-blocking
  // check.
  return exitCode(process) != kStillActive;
}

// Ended or unknown handles are ignored. The negative pid signals the whole process group, which
// the child leads because the spawn request asked for a new group.
void PosixShell::endProcess(ProcessHandle process) {
  auto it = followed_.find(static_cast<pid_t>(process));
  if (it == followed_.end() || it->second != kStillActive) return;
  ::kill(-it->first, SIGKILL);
  // Blocks until the killed child is reaped. By WaitForExit's rule, SIGKILL records 128 + 9 = 137.
  it->second = WaitForExit(it->first);
}

// Kills but does not wait. Codes stay kStillActive until a later exitCode or endProcess reaps
// them.
void PosixShell::endAll() {
  for (auto& [pid, code] : followed_)
    if (code == kStillActive) ::kill(-pid, SIGKILL);
}

// Kept for every later batch start until replaced.
void PosixShell::handBatchesPassword(const std::string& argumentFile) { batchPassword_ = argumentFile; }

void PosixShell::reapDetached() {
  // waitpid returns the pid once the child has ended and -1 on error; either way the entry is
  // dropped. A result of 0 means the child is still running, and it stays in the list.
  std::erase_if(detached_, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace rastelle
