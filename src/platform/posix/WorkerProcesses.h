// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Workers as child processes: each reads its work on its standard input and says what it did
// on its standard output; its error output is ours.

#include <sys/types.h>

#include <deque>
#include <map>
#include <string>

#include "platform/Workers.h"
#include "sys/Io.h"

namespace rastelle {

class WorkerProcesses : public Workers {
 public:
  explicit WorkerProcesses(std::string program) : program_(std::move(program)) {}
  ~WorkerProcesses() override;

  int usableCores() override;
  std::uint64_t availableMemory() override;
  std::uint64_t rendererLimit() override;
  std::optional<int> start(const std::vector<std::string>& args) override;
  bool send(int worker, const std::string& bytes) override;
  void close(int worker) override;
  std::optional<Event> next(std::chrono::milliseconds wait) override;
  void stopAll(std::chrono::milliseconds grace) override;
  int running() const override { return static_cast<int>(workers_.size()); }

 private:
  struct Worker {
    pid_t pid = -1;
    Fd input, output;
    std::string pending;  // output read but not yet a whole line
  };
  // Reads what is ready; queues lines, and the end of a worker whose output closed.
  void Collect(std::chrono::milliseconds wait);
  void Ended(int number);

  std::string program_;
  std::map<int, Worker> workers_;
  std::deque<Event> events_;
  int started_ = 0;
};

}  // namespace rastelle
