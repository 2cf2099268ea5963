// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtUi.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

#include "base/Errors.h"
#include "platform/qt/DesktopNotification.h"
#include "platform/qt/LocalNames.h"
#include "platform/qt/OutputOptionsWindow.h"
#include "protocol/Passwords.h"

namespace rastelle {

// CR LF is turned into LF before lone CRs are, so a CR LF pair becomes one line break and not two.
QString DisplayText(const std::string& text) {
  QString s = QString::fromUtf8(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // A word joiner after each hyphen keeps hyphenated words (the support address) on one line.
  s.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
  return s;
}

namespace {

// When a dialog closes, the keyboard goes back to the window it was shown over, also where no
// window manager gives it back, so that the window's shortcuts work again at once.
class FocusReturns {
 public:
  explicit FocusReturns(QWidget* owner) : owner_(owner) {}
  ~FocusReturns() {
    if (owner_ && owner_->isVisible()) owner_->activateWindow();
  }
  FocusReturns(const FocusReturns&) = delete;
  FocusReturns& operator=(const FocusReturns&) = delete;

 private:
  // A QPointer turns null when the window is destroyed, so the destructor never activates a window
  // that is gone.
  QPointer<QWidget> owner_;
};

}  // namespace

MsgResult QtUi::messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) {
  // The icon's enum value indexes this table, so its order must follow MsgIcon's values.
  static const QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Question,
                                             QMessageBox::Warning, QMessageBox::Information};
  // Declared before the box, so it is destroyed after it: the focus moves back only once the box
  // is gone.
  FocusReturns focus(owner_);
  QMessageBox box(kIcons[static_cast<int>(icon)], QString::fromUtf8(title), DisplayText(text), QMessageBox::NoButton,
                  owner_);
  // Plain text, so characters such as < and & show as written.
  box.setTextFormat(Qt::PlainText);
  switch (buttons) {
    case MsgButtons::OK:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::OKCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MsgResult::Yes;
    case QMessageBox::No:
      return MsgResult::No;
    case QMessageBox::Cancel:
      return MsgResult::Cancel;
    default:
      // Ok and any result not listed above give OK, except in a Yes/No box, where they give No.
      return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::OK;
  }
}

std::string QtUi::inputBox(const std::string& prompt, const std::string& title, const std::string& defaultAnswer) {
  FocusReturns focus(owner_);
  bool ok = false;
  QString answer = QInputDialog::getText(owner_, QString::fromUtf8(title), DisplayText(prompt), QLineEdit::Normal,
                                         QString::fromUtf8(defaultAnswer), &ok);
  // A cancelled dialog gives an empty text, the same as an accepted empty answer.
  return ok ? answer.toStdString() : std::string{};
}

std::optional<std::string> QtUi::askPassword(const std::string& text, const std::string& title) {
  KeepOutOfCoreDumps();  // what is typed is in this process's memory from the first key on
  QInputDialog dialog(owner_);
  dialog.setWindowTitle(QString::fromUtf8(title));
  dialog.setLabelText(DisplayText(text));
  dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Skip"));
  dialog.setInputMode(QInputDialog::TextInput);
  // Skip or closing gives no value, so it differs from an accepted empty password, which is an
  // empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

bool QtUi::showOutputOptions(OutputOptionsPresenter& presenter) {
  FocusReturns focus(owner_);
  OutputOptionsWindow dialog(presenter, owner_);
  return dialog.exec() == QDialog::Accepted;
}

// Description and pattern alternate; a trailing description with no pattern is dropped, and a
// description that already has '(' is kept as is. E.g. "PDF|*.pdf;*.PDF|All files (*.*)|*.*" gives
// "PDF (*.pdf *.PDF);;All files (*.*)".
QString QtFilter(const std::string& filter) {
  QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    entries << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
  }
  return entries.join(QStringLiteral(";;"));
}

// The folder is taken from the first file only; each name is the part after its path's last '/'.
// E.g. /a/b/x.pdf and /a/b/y.pdf give "/a/b", NUL, "x.pdf", NUL, "y.pdf".
std::string SelectionText(const QStringList& files) {
  if (files.isEmpty()) return {};
  if (files.size() == 1) return LocalPath(files.front());
  std::string text = LocalPath(QFileInfo(files.front()).absolutePath());
  for (const QString& file : files) {
    text.push_back('\0');
    const std::string path = LocalPath(file);
    text += path.substr(path.find_last_of('/') + 1);
  }
  return text;
}

std::string QtUi::showOpen(const OpenFileRequest& request) {
  FocusReturns focus(owner_);
  QFileDialog dialog(owner_, QString::fromUtf8(request.title), QString(), QtFilter(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // With multiple selection several files of one folder can be picked, and SelectionText then
  // joins them.
  dialog.setFileMode((request.flags & openflag::kAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                   : QFileDialog::ExistingFile);
  if (!request.fileName.empty()) dialog.selectFile(QString::fromUtf8(request.fileName));
  if (dialog.exec() != QDialog::Accepted) return {};
  std::string text = SelectionText(dialog.selectedFiles());
  // The limit counts the bytes of the whole text, NULs included; a longer one raises an error
  // rather than returning a cut text.
  if (static_cast<int>(text.size()) > request.maxFileSize) Raise(Err::FileNameBufferTooSmall);
  return text;
}

std::string QtUi::pickFolder(const std::string& prompt, const std::string& startFolder) {
  FocusReturns focus(owner_);
  QString folder = QFileDialog::getExistingDirectory(owner_, QString::fromUtf8(prompt), QString::fromUtf8(startFolder),
                                                     QFileDialog::ShowDirsOnly);
  return LocalPath(folder);
}

// Handles the pending events now, so the window keeps drawing and answering during long work in
// the caller.
void QtUi::doEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Blocks the calling thread: no events are handled while it sleeps.
void QtUi::sleepMs(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

ScreenPoint QtUi::cursorPos() {
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// True while any window of the program is active, not only the owner.
bool QtUi::windowActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void QtUi::notifyDesktop(const std::string& program, const std::string& summary, const std::string& body) {
  SendDesktopNotification(QString::fromStdString(program), QString::fromStdString(summary),
                          QString::fromStdString(body));
}

}  // namespace rastelle
