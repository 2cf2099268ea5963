#pragma once
// Dialogs, event pumping and the pointer position: what the program asks of the desktop.

#include <string>

namespace rastelle {

enum class MsgButtons { OK, OKCancel, YesNo };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK = 1, Cancel = 2, Yes = 6, No = 7 };

struct ScreenPoint {
  int x = 0, y = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // A modal message box; returns the button pressed.
  virtual MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                               const std::string& title) = 0;
  // A modal input box; the empty text when the user cancels.
  virtual std::string inputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultAnswer) = 0;
  // The folder picker, opened at startFolder; the chosen folder's path, or the empty text
  // when the user cancels.
  virtual std::string pickFolder(const std::string& prompt, const std::string& startFolder) = 0;
  // Lets the window handle the events that are waiting.
  virtual void doEvents() = 0;
  virtual void sleepMs(int milliseconds) = 0;
  // The mouse pointer's position on the screen, in pixels.
  virtual ScreenPoint cursorPos() = 0;
};

}  // namespace rastelle
