// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/Keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "ghostscript/GhostscriptJob.h"
#include "ghostscript/Session.h"
#include "protocol/ConverterKeeper.h"
#include "protocol/Passwords.h"
#include "protocol/RenderLimits.h"
#include "protocol/RenderProtocol.h"
#include "sys/WorkFolder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace rastelle::ps {

namespace {

// Nothing asked for this long, the keeper ends; pages rendered ahead wait longer for their
// job, which comes once the run has written the pages of a long document.
constexpr auto kIdle = std::chrono::seconds(30);
constexpr auto kIdleWithPagesAhead = std::chrono::minutes(5);
constexpr const char* kNextCopy = ".gskeeper-next.pdf";  // the next document as it was when told
constexpr int kSessionDocuments = 100;  // then a fresh session, whatever the last one collected
// A client that stalls in the middle of its request is let go after this long without a byte.
constexpr timeval kRequestPatience{2, 0};
// How long after a job the program's word on the next document is waited for before a
// session is started on the chance that one comes.
constexpr auto kHintPatience = std::chrono::milliseconds(500);

std::string NewScratch(const char* prefix) {
  std::string scratch = std::string("./") + prefix + "XXXXXX";
  return ::mkdtemp(scratch.data()) ? scratch : std::string();
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  if (!folder.empty()) fs::remove_all(folder, ec);
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::error_code ec1, ec2;
  if (fs::file_size(a, ec1) != fs::file_size(b, ec2) || ec1 || ec2) return false;
  char p[1 << 16], q[1 << 16];
  while (x && y) {
    x.read(p, sizeof p);
    y.read(q, sizeof q);
    if (x.gcount() != y.gcount() || std::memcmp(p, q, static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
  return x.eof() && y.eof();
}

std::optional<Limits> LimitsOf(const std::string& memory, const std::string& seconds) {
  try {
    return Limits{std::stoull(memory), std::chrono::seconds(std::stol(seconds))};
  } catch (...) {
    return std::nullopt;
  }
}

// A render on a thread of its own, so that the keeper notices meanwhile when the gswin32c
// that waits for it is gone. It holds the session it renders in until its pages are placed:
// a finished document's pages lie in the session's folder, and a session that ended under a
// render would leave it waiting on a Ghostscript that is gone until its time is up.
struct Work {
  Job job;
  std::string scratch;
  std::shared_ptr<Session> session;
  Cancel cancel;
  Outcome outcome;
  std::thread thread;
  int wake = -1;  // readable once the outcome is there
  std::atomic<bool> done{false};
  bool joined = false;

  Work(Job j, std::string folder) : job(std::move(j)), scratch(std::move(folder)) {
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ~Work() {
    finish();
    RemoveFiles(outcome.pages);
    RemoveFolder(scratch);
    if (wake >= 0) ::close(wake);
  }
  void start(const std::string& input, std::shared_ptr<Session> in) {
    session = std::move(in);
    thread = std::thread([this, input] {
      outcome = Render(job, input, scratch, session.get(), cancel);
      done = true;
      const std::uint64_t one = 1;
      ssize_t ignored = ::write(wake, &one, sizeof one);
      (void)ignored;
    });
  }
  void finish() {
    if (!joined && thread.joinable()) thread.join();
    joined = true;
  }
  void stop() {
    cancel.cancel();
    finish();
  }
};

class Keeper {
 public:
  explicit Keeper(int heldFolder) : folder_(heldFolder) {}
  int serve() {
    ::signal(SIGPIPE, SIG_IGN);  // a Ghostscript that died must not take its keeper along
    if (!claimFolder() || !listen()) return 1;
    LimitOwnMemory();  // reading a document's pages is outside input too
    lastAsked_ = Clock::now();
    while (serving()) {
      if (ahead_ && !ahead_->done) lastAsked_ = Clock::now();
      if (Clock::now() - lastAsked_ > (ahead_ ? kIdleWithPagesAhead : kIdle)) break;
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, sessionWanted_ ? static_cast<int>(kHintPatience.count()) : 1000) <= 0) {
        startWantedSession();
        continue;
      }
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &kRequestPatience, sizeof kRequestPatience);
      if (sameUser(client)) handle(client);
      ::close(client);
      lastAsked_ = Clock::now();
    }
    shutDown();
    return 0;
  }

 private:
  // One keeper a folder: the first one holds a lock on it, or its starter took it for it.
  bool claimFolder() {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here)) home_ = here;
    if (folder_ >= 0) return ::fcntl(folder_, F_SETFD, FD_CLOEXEC) == 0;
    folder_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder_ >= 0 && ::flock(folder_, LOCK_EX | LOCK_NB) == 0;
  }

  bool listen() {
    ::unlink(kKeeperSocket);  // a keeper that ended without a word left it
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, kKeeperSocket, sizeof address.sun_path - 1);
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_, 4) != 0)
      return false;
    struct stat s {};
    if (::stat(kKeeperSocket, &s) != 0) return false;
    socket_ = s.st_ino;
    return true;
  }

  // The folder is removed when the program ends; the socket taken over by nobody else.
  bool folderStillOurs() const {
    struct stat s {};
    if (::fstat(folder_, &s) != 0 || s.st_nlink == 0) return false;
    return ::stat(kKeeperSocket, &s) == 0 && s.st_ino == socket_;
  }

  // A program killed outright removes nothing: its instance folder's free lock tells.
  bool serving() const { return folderStillOurs() && !WorkFolderAbandoned(home_); }

  static bool sameUser(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
  }

  void handle(int client) {
    const std::optional<render::Message> request = render::ReadMessage(client);
    if (!request || request->size() < 3) return;
    const std::optional<Limits> limits = LimitsOf(request->at(1), request->at(2));
    if (!limits) return;
    if (request->at(0) == kKeeperAhead && request->size() == 4) renderAhead(*limits, request->at(3));
    if (request->at(0) != kKeeperJob) return;
    const Job job = Job::Of({request->begin() + 3, request->end()}, *limits);
    if (job.givesPassword()) KeepOutOfCoreDumps();
    runJob(client, job);
  }

  void runJob(int client, const Job& job) {
    std::unique_ptr<Work> work;
    if (ahead_ && ahead_->job == job && job.input() && SameBytes(*job.input(), kNextCopy)) {
      work = std::move(ahead_);
    } else {
      dropAhead();
      startWantedSession();  // it serves this job if it can
      work = std::make_unique<Work>(job, NewScratch(".gswin32c-"));
      if (work->scratch.empty()) {
        render::WriteMessage(client, {kKeeperDone, "1", "", "gswin32c: no scratch folder in the working folder\n"});
        return;
      }
      // A waiting session serves it if it can; starting one now would only compete with
      // the render for the processor.
      work->start(job.input().value_or(""), session_);
    }
    if (!waitFor(*work, client)) {
      work->stop();  // nobody waits for these pages any more
      return;
    }
    Place(job, work->outcome);
    const int pages = static_cast<int>(work->outcome.pages.size());
    const render::Message reply{kKeeperDone, std::to_string(work->outcome.code), work->outcome.out, work->outcome.err};
    work->outcome.pages.clear();  // they are in place now
    work.reset();                 // nothing of it stays once gswin32c has its answer
    render::WriteMessage(client, reply);
    // A password stays no longer than its job: nothing is rendered ahead with it.
    last_.reset();
    if (!job.givesPassword()) last_ = job;
    // Short documents come in numbers: a session started now is ready for the next one. After a
    // long one it would only take the processor from the run writing its pages. The program
    // says next which document comes, if any: then the session is started for it, or not at
    // all when none comes; without a word it is started after a short while.
    if (job.sessionable() && pages >= 1 && pages <= kSessionPages) sessionWanted_ = job;
  }

  void startWantedSession() {
    if (sessionWanted_) keepSessionFor(*sessionWanted_);
    sessionWanted_.reset();
  }

  // Waits for the render; false when its gswin32c or the program went away first.
  bool waitFor(Work& work, int client) const {
    while (serving()) {
      pollfd p[2] = {{work.wake, POLLIN, 0}, {client, POLLRDHUP, 0}};
      if (::poll(p, 2, 1000) < 0 && errno != EINTR) return false;
      if (p[0].revents & POLLIN) {
        work.finish();
        return true;
      }
      if (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
    }
    return false;
  }

  void renderAhead(const Limits& limits, const std::string& document) {
    dropAhead();
    if (document.empty()) sessionWanted_.reset();  // no document comes: no session waits for one
    // An argument file gswin32c could not read is read when Ghostscript starts, if at all.
    if (document.empty() || !last_ || !last_->placeable() || NamesArgumentFile(last_->args)) return;
    // Only a file that can be read through, never a pipe or a device that would hold the keeper.
    std::error_code ec;
    if (!fs::is_regular_file(document, ec) || !fs::copy_file(document, kNextCopy, fs::copy_options::overwrite_existing, ec))
      return;
    const Job job{last_->args, limits};
    auto work = std::make_unique<Work>(job, NewScratch(".gswin32c-"));
    if (work->scratch.empty()) return;
    if (const int pages = DocumentPages(kNextCopy); pages >= 1 && pages <= kSessionPages) keepSessionFor(job);
    work->start(kNextCopy, session_);
    ahead_ = std::move(work);
  }

  void dropAhead() {
    if (ahead_) ahead_->stop();
    ahead_.reset();
    std::error_code ec;
    fs::remove(kNextCopy, ec);
  }

  // A session for the job's arguments, started afresh when the last one cannot serve it.
  // Started here, on the keeper's own thread: a process ends with the thread that started it.
  void keepSessionFor(const Job& job) {
    // A session a render holds is that render's until its pages are placed: whether it still
    // serves, or has had its documents, is seen then, when the next document is told or asked.
    if (session_.use_count() > 1) return;
    if (session_ && session_->serves(job) && session_->mayRead(*job.input()) &&
        session_->documents() < kSessionDocuments)
      return;
    session_.reset();
    const std::string folder = NewScratch(".gskeeper-session-");
    if (!folder.empty()) session_ = Session::Start(job, folder, {*job.input(), kNextCopy});
    if (!session_) RemoveFolder(folder);
  }

  void shutDown() {
    dropAhead();
    session_.reset();
    struct stat s {};
    if (::stat(kKeeperSocket, &s) == 0 && s.st_ino == socket_) ::unlink(kKeeperSocket);
    if (listen_ >= 0) ::close(listen_);
  }

  std::string home_;  // the folder served, as a path: where in an instance folder it lies
  int folder_ = -1, listen_ = -1;
  ino_t socket_ = 0;
  Clock::time_point lastAsked_;
  std::optional<Job> last_;
  std::optional<Job> sessionWanted_;  // a session for a job like this, unless the program says none comes
  std::shared_ptr<Session> session_;
  std::unique_ptr<Work> ahead_;
};

}  // namespace

int Keep(int heldFolder) { return Keeper(heldFolder).serve(); }

}  // namespace rastelle::ps
