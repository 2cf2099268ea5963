// SPDX-License-Identifier: GPL-3.0-or-later
// The view as a whole: built from the models, torn down before them, and the user's keys and
// moves routed to the models. The widgets of each kind, the mirroring of the models, the
// list's events and tips and the window with its menus are in the QtView*.cpp files beside.
#include "platform/qt/QtView.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>

#include "platform/qt/QtViewShared.h"

namespace rastelle {

namespace {

constexpr int kDeleteKeyCode = 46;

bool IsMenuPart(ControlKind kind) {
  return kind == ControlKind::MenuBar || kind == ControlKind::Menu || kind == ControlKind::MenuItem;
}

}  // namespace

MouseArgs ArgsOf(const QPointF& position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  MouseArgs args;
  args.button = (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
                (buttons & Qt::MiddleButton ? 4 : 0);
  args.shift = (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
               (modifiers & Qt::AltModifier ? 4 : 0);
  args.x = position.x() * kTwipsPerPixel;
  args.y = position.y() * kTwipsPerPixel;
  return args;
}

QtView::QtView(const std::vector<Control*>& controls, Screen* screen) : controls_(controls), screen_(screen) {
  form_ = static_cast<Form*>(controls_.front());
  window_ = NewFormWindow(*form_);
  for (Control* c : controls_)
    if (c->isVisual() && !IsMenuPart(c->kind())) addWidget(*c);
  client_ = widgets_.at(form_);
  client_->setFixedSize(Px(form_->geometry().width), Px(form_->geometry().height));
  buildWindow();
  watchSkins();
  applyCursor();
  takeEscape();
  if (screen_) {
    applyScreenPointer();
    screen_->observe([this, alive = alive_] {
      if (*alive) applyScreenPointer();
    });
  }
  setTabOrder();
}

QtView::~QtView() {
  // The models may outlive the window: they must not reach it any more.
  *alive_ = false;
  if (overridingCursor_) QGuiApplication::restoreOverrideCursor();
  for (Control* c : controls_)
    if (c->kind() == ControlKind::ListView) static_cast<ListView*>(c)->hitTest = nullptr;
  delete window_;
}

QWidget* QtView::widgetOf(const Control& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

QMenu* QtView::menuOf(const Control& menu) const {
  auto it = menus_.find(&menu);
  return it == menus_.end() ? nullptr : it->second;
}

QAction* QtView::actionOf(const Control& item) const {
  auto it = actions_.find(&item);
  return it == actions_.end() ? nullptr : it->second;
}

// The arrow keys in a group of option buttons select the next or previous one, as a click
// would; other keys are the button's own.
bool QtView::optionKey(OptionButton& button, QKeyEvent* key) {
  int step = 0;
  if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
  if (!step) return false;
  std::vector<OptionButton*> group;
  for (Control* c : controls_)
    if (c->kind() == ControlKind::OptionButton && c->container() == button.container() && c->reachable())
      group.push_back(static_cast<OptionButton*>(c));
  std::stable_sort(group.begin(), group.end(),
                   [](const Control* a, const Control* b) { return a->geometry().top < b->geometry().top; });
  const auto at = std::find(group.begin(), group.end(), &button);
  if (at == group.end() || group.size() < 2) return true;
  const auto index = static_cast<std::size_t>(at - group.begin());
  OptionButton& next = *group[(index + group.size() + static_cast<std::size_t>(step)) % group.size()];
  userAction(next, [&] { next.setValue(true); });
  if (QWidget* w = widgetOf(next)) w->setFocus(Qt::TabFocusReason);
  return true;
}

bool QtView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    // A window manager frames the window once it is shown: the frame takes room too.
    if (*alive_ && event->type() == QEvent::Move && frameMargins() != fittedFrame_) fitToScreen();
    return false;
  }
  if (auto list = listsByViewport_.find(watched); list != listsByViewport_.end()) return listEvent(*list->second, event);
  if (event->type() == QEvent::KeyPress) {
    auto it = controlsByWidget_.find(watched);
    auto* key = static_cast<QKeyEvent*>(event);

    if (it != controlsByWidget_.end() && it->second->kind() == ControlKind::OptionButton)
      return optionKey(static_cast<OptionButton&>(*it->second), key);
    if (it != controlsByWidget_.end() && it->second->kind() == ControlKind::ListView && key->key() == Qt::Key_Delete) {
      auto& list = static_cast<ListView&>(*it->second);
      userAction(list, [&] { list.keyDown(kDeleteKeyCode, key->modifiers() & Qt::ShiftModifier ? 1 : 0); });
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::MouseMove) return false;
  // A move is delivered to the innermost control under the pointer only, once.
  auto* move = static_cast<QMouseEvent*>(event);
  QWidget* under = QApplication::widgetAt(move->globalPosition().toPoint());
  while (under && !controlsByWidget_.count(under)) under = under->parentWidget();
  if (under != watched) return false;
  Control* c = controlsByWidget_.at(watched);
  const QPointF local = static_cast<QWidget*>(watched)->mapFromGlobal(move->globalPosition());
  userAction(*c, [&] { c->mouseMove(ArgsOf(local, move->buttons(), move->modifiers())); });
  return false;
}

}  // namespace rastelle
