// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialogs, event pumping and the pointer position: what the program asks of the desktop.

#include <optional>
#include <string>

namespace rastelle {

class OutputOptionsPresenter;

enum class MsgButtons { OK, OKCancel, YesNo };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK = 1, Cancel = 2, Yes = 6, No = 7 };

struct ScreenPoint {
  int x = 0, y = 0;
};

// The file-open dialog's settings, as the program's dialog control holds them.
struct OpenFileRequest {
  std::string fileName;
  long flags = 0;
  std::string title;
  std::string filter;  // "description|pattern|description|pattern|"
  int maxFileSize = 0;
};

namespace openflag {
inline constexpr long kReadOnly = 0x1;
inline constexpr long kAllowMultiSelect = 0x200;
inline constexpr long kExplorer = 0x80000;
inline constexpr long kLongNames = 0x200000;
}  // namespace openflag

class Ui {
 public:
  virtual ~Ui() = default;

  // A modal message box; returns the button pressed.
  virtual MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                               const std::string& title) = 0;
  // A modal input box; the empty text when the user cancels.
  virtual std::string inputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultAnswer) = 0;
  // The file-open dialog. Returns one full path, or for several files the folder, NUL and
  // the names, each separated from the next by NUL; the empty text when the user cancels.
  // Fails with 20476 when that text would be longer than request.maxFileSize.
  virtual std::string showOpen(const OpenFileRequest& request) = 0;
  // The folder picker, opened at startFolder; the chosen folder's path, or the empty text
  // when the user cancels.
  virtual std::string pickFolder(const std::string& prompt, const std::string& startFolder) = 0;
  // Lets the window handle the events that are waiting.
  virtual void doEvents() = 0;
  virtual void sleepMs(int milliseconds) = 0;
  // The mouse pointer's position on the screen, in pixels.
  virtual ScreenPoint cursorPos() = 0;

  // Whether a run can ask its user for a document's password (a window can, a terminal run
  // takes its password from a file).
  virtual bool asksForPasswords() const { return false; }
  // Asks for a password with a masked field, OK and Skip; nothing when the user skips.
  virtual std::optional<std::string> askPassword(const std::string& /*text*/, const std::string& /*title*/) {
    return std::nullopt;
  }
  // The Output Options dialog, modal, until OK or Cancel; true after OK.
  virtual bool showOutputOptions(OutputOptionsPresenter& /*presenter*/) { return false; }

  // Whether the user is working in this program's window now (a terminal run: always).
  virtual bool windowActive() const { return true; }
  // A desktop notification from the program called `program`, as the desktop shows them
  // outside the window; nothing where no notification service is running.
  virtual void notifyDesktop(const std::string& /*program*/, const std::string& /*summary*/,
                             const std::string& /*body*/) {}
};

}  // namespace rastelle
