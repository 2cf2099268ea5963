// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/WorkerProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "protocol/RenderLimits.h"
#include "sys/Spawn.h"

namespace rastelle {

// Gives running workers one second after SIGTERM before they are killed.
WorkerProcesses::~WorkerProcesses() {
  if (!workers_.empty()) stopAll(std::chrono::milliseconds(1000));
}

// Counts the CPUs this process may run on, not all of them. A failed query, or a count of zero,
// gives 1.
int WorkerProcesses::usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// Reads the file as key, number, unit triples. Returns the MemAvailable kB value times 1024, or 0
// when the file cannot be read or no MemAvailable line is reached.
std::uint64_t WorkerProcesses::availableMemory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  while (info >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024;
  return 0;
}

std::uint64_t WorkerProcesses::rendererLimit() { return RendererMemoryLimit(); }

std::optional<int> WorkerProcesses::start(const std::vector<std::string>& args) {
  int in[2], out[2];
  // Close-on-exec keeps these pipe ends out of any program started later. The Fd wrappers close
  // whatever was opened if a later step returns early.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  Fd inRead(in[0]), inWrite(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  Fd outRead(out[0]), outWrite(out[1]);
  SpawnRequest request;
  request.argv = args;
  // The worker program becomes argv[0], ahead of the caller's arguments.
  request.argv.insert(request.argv.begin(), program_);
  request.stdinFd = inRead.get();
  request.stdoutFd = outWrite.get();
  request.deathSignal = SIGTERM;  // a worker whose feeder was killed still clears its work away
  const pid_t pid = Spawn(request);
  if (pid < 0) return std::nullopt;
  // A worker that went away must not end us with SIGPIPE when we write to it.
  ::signal(SIGPIPE, SIG_IGN);
  // Worker numbers only grow, so a number is never reused after its worker ends.
  const int number = started_++;
  Worker& worker = workers_[number];
  worker.pid = pid;
  // The parent keeps the write end of the child's input and the read end of its output. The
  // child's ends, inRead and outWrite, close when this method returns.
  worker.input = std::move(inWrite);
  worker.output = std::move(outRead);
  return number;
}

bool WorkerProcesses::send(int number, const std::string& bytes) {
  const auto found = workers_.find(number);
  // False for an unknown or ended worker, and after close has dropped its input.
  if (found == workers_.end() || !found->second.input) return false;
  return WriteAll(found->second.input.get(), bytes.data(), bytes.size()) == 0;
}

void WorkerProcesses::close(int number) {
  // Closing the input gives the worker end-of-file. The entry stays until its output closes and
  // Collect sees that.
  if (const auto found = workers_.find(number); found != workers_.end()) found->second.input.reset();
}

// A last partial line is queued as a line before the end event. WaitForExit blocks until the child
// is reaped.
void WorkerProcesses::Ended(int number) {
  Worker& worker = workers_.at(number);
  if (!worker.pending.empty()) events_.push_back({number, false, std::move(worker.pending), 0});
  events_.push_back({number, true, {}, WaitForExit(worker.pid)});
  workers_.erase(number);
}

void WorkerProcesses::Collect(std::chrono::milliseconds wait) {
  std::vector<pollfd> ready;
  std::vector<int> numbers;
  for (const auto& [number, worker] : workers_) {
    ready.push_back({worker.output.get(), POLLIN, 0});
    numbers.push_back(number);
  }
  // With no workers there is nothing to poll, so the call returns at once without waiting.
  if (ready.empty()) return;
  const int polled = ::poll(ready.data(), ready.size(), static_cast<int>(wait.count()));
  // Timeout or a poll error both leave the queue unchanged.
  if (polled <= 0) return;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    // revents also counts POLLHUP and POLLERR, so a closed output reaches the read below and ends
    // the worker.
    if (ready[i].revents == 0) continue;
    Worker& worker = workers_.at(numbers[i]);
    char buffer[65536];
    const ssize_t n = ReadSome(worker.output.get(), buffer, sizeof buffer);
    // End of file or a read error both end the worker.
    if (n <= 0) {
      Ended(numbers[i]);
      continue;
    }
    worker.pending.append(buffer, static_cast<std::size_t>(n));
    // Each whole line is queued without its newline. Reading "a\nb" queues "a" and keeps "b"
    // pending.
    for (std::size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
      events_.push_back({numbers[i], false, worker.pending.substr(0, end), 0});
      worker.pending.erase(0, end + 1);
    }
  }
}

std::optional<Workers::Event> WorkerProcesses::next(std::chrono::milliseconds wait) {
  // Polls only when the queue is empty, so queued events come out without waiting.
  if (events_.empty()) Collect(wait);
  if (events_.empty()) return std::nullopt;
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void WorkerProcesses::stopAll(std::chrono::milliseconds grace) {
  // Every worker first loses its input and gets SIGTERM, so each can finish and be reaped by
  // Collect within the grace time.
  for (auto& [number, worker] : workers_) {
    worker.input.reset();
    ::kill(worker.pid, SIGTERM);
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!workers_.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already passed leaves the remaining workers to SIGKILL.
    if (left.count() <= 0) break;
    Collect(left);
  }
  // Workers that outlived the grace time are killed, then reaped one by one, each queuing its end
  // event.
  for (auto& [number, worker] : workers_) ::kill(worker.pid, SIGKILL);
  while (!workers_.empty()) Ended(workers_.begin()->first);
}

}  // namespace rastelle
