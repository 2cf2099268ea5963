// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of a run without a window: message boxes become lines, and the run can say a
// line of its own or show its progress in place.

#include <functional>
#include <optional>
#include <string>

#include "platform/Ui.h"

namespace rastelle {

class Console : public Ui {
 public:
  // A line of its own; `failure` lines are written even when quiet. Lines and the progress
  // show the control characters and broken bytes of file names escaped, never obey them.
  virtual void line(const std::string& text, bool failure) = 0;
  // Text for other programs on the standard output, never held back by quiet.
  virtual void output(const std::string& text) = 0;
  // What the run has to say when it is stopped (Ctrl-C, SIGTERM, SIGHUP) before the program
  // ends; called once, before "Stopped.".
  virtual void whenStopped(std::function<void()> last) = 0;
  // Lines and the progress show each text as `names` gives it back: a path that would mean
  // nothing to the user (a copy in the work folder) as the user named the file.
  virtual void nameFiles(std::function<std::string(const std::string&)> names) = 0;
  // The in-place progress (nothing where it cannot be shown); an empty text clears it.
  virtual void status(const std::string& text) = 0;
  // How many boxes other than "Done." were shown: each one is something that went wrong.
  virtual int complaints() const = 0;
  // True when a box with exactly this text was shown.
  virtual bool said(const std::string& text) const = 0;
  // From now on said() knows only the boxes shown after this call (a watch converts a file
  // again once it was written again); complaints() still counts them all.
  virtual void forgetSaid() = 0;
  // Copies the standard input, whole, into a new file; raises what stopped it (the file then
  // is not there). A pipe is read as it comes: nothing waits for its end in memory.
  virtual void saveInput(const std::string& path) = 0;
  // Boxes with exactly this text are no longer shown (a worker leaves "Done." to its run).
  virtual void holdBack(const std::string& text) = 0;
  // The standard input up to the next `end` (not included); nothing at its end. Stop
  // signals are handled while it waits.
  virtual std::optional<std::string> input(char end) = 0;
};

}  // namespace rastelle
