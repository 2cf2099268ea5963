// SPDX-License-Identifier: GPL-3.0-or-later
// The top-level window: the form's menu bar above its client area, which scrolls on a screen
// too small for it; the window's keys (Escape, the tab order); its size and place on the screen.
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/QtView.h"
#include "platform/qt/QtViewShared.h"

namespace rastelle {

namespace {

class FormWidget : public QWidget {
 public:
  explicit FormWidget(Form& form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    form_.unload();
  }

 private:
  Form& form_;
};

}  // namespace

QWidget* NewFormWindow(Form& form) { return new FormWidget(form); }

// The menu bar on top; below it the client area, in a scroll area that shows scroll bars
// only when the window is smaller than the client area.
void QtView::buildWindow() {
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (MenuBar* bar = form_->menuBar()) buildMenus(*bar);
  scroll_ = new QScrollArea(window_);
  scroll_->setAccessibleName(QStringLiteral("Window contents"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // the tab order is the controls' own
  scroll_->setWidgetResizable(false);
  scroll_->setWidget(client_);
  layout->addWidget(scroll_);
  window_->installEventFilter(this);
  // Whatever takes the focus, by key, mnemonic or click, is scrolled into view.
  connect(qApp, &QApplication::focusChanged, this, [this, alive = alive_](QWidget*, QWidget* now) {
    if (*alive && now && client_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now);
  });
}

void QtView::buildMenus(MenuBar& bar) {
  menuBar_ = new QMenuBar(window_);
  menuBar_->setAccessibleName(QStringLiteral("Menu bar"));
  static_cast<QVBoxLayout*>(window_->layout())->setMenuBar(menuBar_);
  for (Control* menuControl : bar.children()) {
    QMenu* menu = menuBar_->addMenu(Q(menuControl->caption()));
    menu->setAccessibleName(Q(PlainCaption(menuControl->caption())));
    menus_[menuControl] = menu;
    for (Control* itemControl : menuControl->children()) {
      auto& item = static_cast<MenuItem&>(*itemControl);
      if (item.beginsGroup()) menu->addSeparator();
      QAction* action = menu->addAction(Q(item.caption()));
      if (!item.shortcut().empty())
        action->setShortcut(QKeySequence::fromString(Q(item.shortcut()), QKeySequence::PortableText));
      connect(action, &QAction::triggered, this, [this, &item] { userAction(item, [&] { item.click(); }); });
      actions_[&item] = action;
    }
  }
  watchMenus(bar);
}

// The bar, its menus and their items show their models' captions and states from now on.
void QtView::watchMenus(MenuBar& bar) {
  std::vector<Control*> parts{&bar};
  for (Control* menu : bar.children()) {
    parts.push_back(menu);
    for (Control* item : menu->children()) parts.push_back(item);
  }
  for (Control* c : parts) {
    mirrorMenu(*c, Prop::Enabled);
    c->observe([this, c, alive = alive_](Prop p) {
      if (*alive) mirrorMenu(*c, p);
    });
  }
}

void QtView::mirrorMenu(Control& c, Prop p) {
  if (p != Prop::Enabled && p != Prop::Caption) return;
  QAction* action = nullptr;
  if (QMenu* menu = menuOf(c)) action = menu->menuAction();
  if (!action) action = actionOf(c);
  if (!action) {
    if (c.kind() == ControlKind::MenuBar && menuBar_ && p == Prop::Enabled) menuBar_->setEnabled(c.enabled());
    return;
  }
  if (p == Prop::Enabled) action->setEnabled(c.enabled());
  if (p == Prop::Caption) action->setText(Q(c.caption()));
}

// Escape belongs to the window, wherever the focus is, unless a menu item takes it.
void QtView::takeEscape() {
  const bool menuTakesEscape = std::any_of(actions_.begin(), actions_.end(), [](const auto& action) {
    return action.second->shortcut() == QKeySequence(Qt::Key_Escape);
  });
  if (menuTakesEscape) return;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  connect(escape, &QShortcut::activated, this, [this] { userAction(*form_, [&] { form_->keyDown(kEscapeKey); }); });
}

void QtView::setTabOrder() {
  // The table's tab indexes, over the controls that take the focus (frames, labels and the
  // progress bar do not).
  std::vector<Control*> ordered;
  for (Control* c : controls_)
    if (c->tabIndex() && widgetOf(*c) && widgetOf(*c)->focusPolicy() != Qt::NoFocus) ordered.push_back(c);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Control* a, const Control* b) { return *a->tabIndex() < *b->tabIndex(); });
  for (std::size_t i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(widgetOf(*ordered[i - 1]), widgetOf(*ordered[i]));
}

QMargins QtView::frameMargins() const {
  const QRect outer = window_->frameGeometry(), inner = window_->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void QtView::fitToScreen() {
  QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (screen) fitTo(screen->availableGeometry());
}

void QtView::fitTo(const QRect& available) {
  fittedFrame_ = frameMargins();
  const QSize room = available.size().shrunkBy(fittedFrame_);
  const int bar = menuBar_ ? menuBar_->sizeHint().height() : 0;
  const QSize client = client_->size();
  const int scrollBar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  // A scroll bar that one direction needs takes room from the other.
  const bool tall = bar + client.height() > room.height();
  const int width = client.width() + (tall ? scrollBar : 0);
  const bool wide = width > room.width();
  const int height = bar + client.height() + (wide ? scrollBar : 0);
  window_->setFixedSize(std::min(width, room.width()), std::min(height, room.height()));

  QRect outer(window_->pos(), window_->size().grownBy(fittedFrame_));
  if (outer.right() > available.right()) outer.moveRight(available.right());
  if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
  if (outer.left() < available.left()) outer.moveLeft(available.left());
  if (outer.top() < available.top()) outer.moveTop(available.top());
  if (outer.topLeft() != window_->pos()) window_->move(outer.topLeft());
}

void QtView::show() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    fitTo(available);
    QRect frame = window_->frameGeometry();
    frame.moveCenter(available.center());
    window_->move(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
  }
  window_->show();
  window_->activateWindow();  // the keyboard reaches the menus from the start
  // Laid out and styled now: what a caption and a list's column need is known.
  for (Control* c : controls_) {
    fitCaption(*c);
    if (c->kind() == ControlKind::ListView) spanColumn(static_cast<ListView&>(*c));
  }
}

}  // namespace rastelle
