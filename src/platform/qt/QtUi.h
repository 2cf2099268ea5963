// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Ui.h"

namespace rastelle {

class QtUi : public Ui {
 public:
  // Boxes are modal over this window once it exists.
  void setOwner(QWidget* owner) { owner_ = owner; }

  MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                       const std::string& title) override;
  std::string inputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultAnswer) override;
  std::string showOpen(const OpenFileRequest& request) override;
  std::string pickFolder(const std::string& prompt, const std::string& startFolder) override;
  void doEvents() override;
  void sleepMs(int milliseconds) override;
  ScreenPoint cursorPos() override;
  bool asksForPasswords() const override { return true; }
  std::optional<std::string> askPassword(const std::string& text, const std::string& title) override;
  bool showOutputOptions(OutputOptionsPresenter& presenter) override;
  bool windowActive() const override;
  void notifyDesktop(const std::string& program, const std::string& summary, const std::string& body) override;

 private:
  QPointer<QWidget> owner_;
};

// The dialog filter "description|pattern|..." as Qt writes it: "description (pattern);;...".
QString QtFilter(const std::string& filter);

// The selected files as the dialog reports them: one path, or folder NUL name NUL name...
std::string SelectionText(const QStringList& files);

// Message texts break lines with CR LF or a lone CR; Qt wants LF.
QString DisplayText(const std::string& text);

}  // namespace rastelle
