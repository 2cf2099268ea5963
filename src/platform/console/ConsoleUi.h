// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's dialogs on a terminal, for a conversion run from the command line: message
// boxes become lines on the error output, a question takes its default answer, nothing
// waits for anyone. Ctrl-C, SIGTERM and SIGHUP are noticed whenever the run lets its events
// be handled.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/Console.h"

namespace rastelle {

class ConsoleUi : public Console {
 public:
  // quiet: only what went wrong is written. onStop: called with the signal's number when
  // Ctrl-C was pressed or the program was asked to end.
  ConsoleUi(bool quiet, std::function<void(int signal)> onStop);

  MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override;
  std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultAnswer) override;
  std::string showOpen(const OpenFileRequest& request) override;
  std::string pickFolder(const std::string& prompt, const std::string& startFolder) override;
  void doEvents() override;
  void sleepMs(int milliseconds) override;
  ScreenPoint cursorPos() override { return {}; }

  void line(const std::string& text, bool failure) override;
  void output(const std::string& text) override;
  void whenStopped(std::function<void()> last) override { whenStopped_ = std::move(last); }
  void nameFiles(std::function<std::string(const std::string&)> names) override { names_ = std::move(names); }
  // The in-place bar on a terminal (nothing otherwise, or when quiet).
  void status(const std::string& text) override;
  int complaints() const override { return complaints_; }
  bool said(const std::string& text) const override;
  void forgetSaid() override { shown_.clear(); }
  void saveInput(const std::string& path) override;
  std::optional<std::string> input(char end) override;
  void holdBack(const std::string& text) override { heldBack_.push_back(text); }
  // Where output() writes; the standard output unless told.
  void setOutput(int fd) { outputFd_ = fd; }

  // Makes Ctrl-C (SIGINT, unless `withInterrupt` is false) and the signals that end a program
  // a request to stop that doEvents notices.
  static void CatchStopSignals(bool withInterrupt = true);

 private:
  // A text as the terminal shows it.
  std::string Shown(const std::string& text) const;

  bool quiet_;
  bool terminal_;
  std::function<void(int)> onStop_;
  std::function<void()> whenStopped_;
  std::function<std::string(const std::string&)> names_;
  std::string status_;
  int complaints_ = 0;
  std::vector<std::string> shown_;
  int outputFd_ = 1;
  std::vector<std::string> heldBack_;
  std::string read_;  // input read ahead
};

}  // namespace rastelle
