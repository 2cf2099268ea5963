// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies of this program that convert documents beside the one that feeds them: each has its
// own work folder, renderers and limits, so a document's pages come out exactly as they do
// when the documents go one at a time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rastelle {

class Workers {
 public:
  virtual ~Workers() = default;
  // The cores this process may run on.
  virtual int usableCores() = 0;
  // The memory the machine can give now (bytes); 0 when it cannot say.
  virtual std::uint64_t availableMemory() = 0;
  // The address space each renderer of a worker may use (bytes).
  virtual std::uint64_t rendererLimit() = 0;
  // Starts one copy of the program with these arguments (the program itself not among them);
  // its number, or nothing when it cannot be started. A copy ends when this program does.
  virtual std::optional<int> start(const std::vector<std::string>& args) = 0;
  // Bytes for the worker to read; false when it is gone.
  virtual bool send(int worker, const std::string& bytes) = 0;
  // No more work for it: it ends when it has done what it has.
  virtual void close(int worker) = 0;

  struct Event {
    int worker = -1;
    bool ended = false;  // else: a line of its output
    std::string line;    // without its newline
    int status = 0;      // its exit status, once ended
  };
  // The next line a worker wrote or the next end of one, waiting at most `wait`.
  virtual std::optional<Event> next(std::chrono::milliseconds wait) = 0;
  // Asks every running worker to stop (SIGTERM); those still running after `grace` are killed.
  // Their last lines and ends are still delivered by next().
  virtual void stopAll(std::chrono::milliseconds grace) = 0;
  // How many have been started and not yet ended.
  virtual int running() const = 0;
};

}  // namespace rastelle
