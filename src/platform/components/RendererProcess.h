// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's side of a page renderer (rastelle-render): a child process with one
// document open at a time, asked for a page at a time. The window keeps handling its events
// while it waits; a renderer that breaks a limit or dies is stopped, and the page fails with a
// clear text, where the component call that asked for it would have failed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "protocol/RenderProtocol.h"

namespace rastelle {

struct RendererSetup {
  std::string program;          // the rastelle-render executable
  std::function<void()> pump;   // lets the window handle its events; may be empty
};

class RendererProcess {
 public:
  // Starts the renderer; 53 "File not found" style failures when it cannot be started.
  explicit RendererProcess(const RendererSetup& setup);
  ~RendererProcess();
  RendererProcess(const RendererProcess&) = delete;
  RendererProcess& operator=(const RendererProcess&) = delete;

  bool running() const { return pid_ > 0; }
  // Whether it was lost rather than failed: found gone when a request was to be sent, or
  // ended by SIGKILL (from outside: the system short of memory, a careless kill), so that
  // nothing it did with its last request counts.
  bool lost() const { return lost_; }
  // Running, with every answer it owes read: the next answer is the next request's.
  bool answered() const { return running() && owed_ == 0; }
  // Answered, and drawing no page ahead that no one asked for: it has nothing left to do.
  bool idle() const { return answered() && !unclaimedAhead_; }
  // Whether an answer (or the renderer's end) is waiting to be read.
  bool answerArrived() const;
  void setPump(std::function<void()> pump) { setup_.pump = std::move(pump); }
  // The memory limit it was started with.
  std::uint64_t memoryLimit() const { return memoryLimit_; }
  // The renderer's processes started so far by this program.
  static long started();

  void send(const render::Message& request);
  // The next answer within `limit`. `what` names the work in a failure ("report.pdf, page 3").
  // A "fail" answer raises its failure; a renderer out of memory or time is stopped and its
  // failure raised; so is one that died, out of memory when it died of a fault with a large
  // page in hand.
  render::Message answer(std::chrono::seconds limit, const std::string& what);
  // The request's "ok"; any other answer stops the renderer and fails.
  render::Message ask(const render::Message& request, std::chrono::seconds limit, const std::string& what);
  // Opens the document (with its password, when it needs one), whatever the renderer held
  // before; returns its page count.
  int open(const std::string& path, const std::string& password);
  // Reads the answers still owed (its greeting, a close), each within the page time limit.
  void settle(const std::string& what);
  // Stops the renderer for an answer it should not have given, and fails.
  [[noreturn]] void refuseAnswer(const std::string& what);
  void stop();

 private:
  [[noreturn]] void stopAndRaise(long number, const std::string& text);
  // The next message of any kind.
  render::Message next(std::chrono::steady_clock::time_point deadline, std::chrono::seconds limit,
                       const std::string& what);

  RendererSetup setup_;
  std::uint64_t memoryLimit_;
  pid_t pid_ = -1;
  int channel_ = -1;
  bool largePage_ = false;  // the renderer said so since the last request
  int owed_ = 1;            // answers still to come: first its greeting
  bool unclaimedAhead_ = false;  // a page ahead was asked for, and nothing since waits for it
  bool lost_ = false;
};

}  // namespace rastelle
