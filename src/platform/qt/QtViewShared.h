// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the files of the view share (QtView.cpp and QtView*.cpp): units, text, fonts, the
// progress bar's widget and the guard around every user action. Not for use elsewhere.

#include <QFont>
#include <QPointF>
#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <iostream>
#include <string>

#include "controls/Controls.h"
#include "platform/qt/QtView.h"

namespace rastelle {

inline int Px(int twips) { return twips / kTwipsPerPixel; }

inline QString Q(const std::string& s) { return QString::fromUtf8(s); }

QFont ToQFont(const FontSpec& spec);

// A mouse event's position (in twips), buttons and keys, as the models take them.
MouseArgs ArgsOf(const QPointF& position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// The top-level window: closing it unloads the form.
QWidget* NewFormWindow(Form& form);

template <class W>
W* As(QWidget* w) {
  return static_cast<W*>(w);
}

// A progress bar that shows its caption as it is: the bar's own format would read %p, %v
// and %m in a file name as figures.
class CaptionBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;
  void setCaption(const QString& caption) {
    caption_ = caption;
    update();
  }
  QString text() const override { return caption_; }

 private:
  QString caption_;
};

template <class F>
void QtView::userAction(Control& c, F&& action) {
  try {
    action();
  } catch (...) {
    if (onFailure_) onFailure_(c);
    else std::cerr << "unhandled failure in " << c.name() << '\n';
  }
}

}  // namespace rastelle
