// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "base/PathSeparator.h"
#include "platform/qt/LocalNames.h"
#include "platform/qt/QtBitmaps.h"
#include "platform/qt/QtPictures.h"

namespace rastelle {

namespace {

constexpr int kDeleteKeyCode = 46;

int Px(int twips) { return twips / kTwipsPerPixel; }

QColor ToQColor(OleColor c) {
  if (!IsSystemColor(c)) return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  const QPalette pal = QApplication::palette();
  switch (c) {
    case kColorButtonFace:
      return pal.color(QPalette::Active, QPalette::Window);
    case kColorGrayText:
      return pal.color(QPalette::Disabled, QPalette::WindowText);
    case kColorWindow:
      return pal.color(QPalette::Active, QPalette::Base);
    case kColorWindowText:
      return pal.color(QPalette::Active, QPalette::Text);
    default:
      return pal.color(QPalette::Active, QPalette::ButtonText);
  }
}

QFont ToQFont(const FontSpec& spec) {
  QFont f;
  f.setFamilies({QString::fromStdString(spec.family), QStringLiteral("Liberation Sans")});
  f.setPointSizeF(spec.pointSize);
  f.setBold(spec.bold);
  return f;
}

QString Q(const std::string& s) { return QString::fromUtf8(s); }

bool IsMenuPart(ControlKind kind) {
  return kind == ControlKind::MenuBar || kind == ControlKind::Menu || kind == ControlKind::MenuItem;
}

// The top-level window: closing it unloads the form.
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

template <class W>
W* As(QWidget* w) {
  return static_cast<W*>(w);
}

}  // namespace

QtView::QtView(const std::vector<Control*>& controls, Screen* screen) : controls_(controls), screen_(screen) {
  form_ = static_cast<Form*>(controls_.front());
  window_ = new FormWidget(*form_);
  for (Control* c : controls_) {
    if (!c->isVisual() || IsMenuPart(c->kind())) continue;
    QWidget* parent = c->container() ? widgets_.at(c->container()) : nullptr;
    QWidget* w = create(*c, parent);
    widgets_[c] = w;
    controlsByWidget_[w] = c;
    if (c->container()) w->setGeometry(Px(c->geometry().left), Px(c->geometry().top), Px(c->geometry().width),
                                       Px(c->geometry().height));
    w->setFont(ToQFont(c->font()));
    w->setMouseTracking(true);
    w->installEventFilter(this);
    for (Prop p : {Prop::Caption, Prop::Text, Prop::Value, Prop::Items, Prop::Selection, Prop::Columns,
                   Prop::ToolTip, Prop::Icon, Prop::Enabled})
      mirror(*c, p);
    c->observe([this, c, alive = alive_](Prop p) {
      if (*alive) mirror(*c, p);
    });
  }
  client_ = widgets_.at(form_);
  client_->setFixedSize(Px(form_->geometry().width), Px(form_->geometry().height));
  buildWindow();
  for (Control* c : controls_) {
    if (c->kind() != ControlKind::SkinFramework) continue;
    mirror(*c, Prop::Skin);
    c->observe([this, c, alive = alive_](Prop) {
      if (*alive) mirror(*c, Prop::Skin);
    });
  }
  applyCursor();
  // Escape belongs to the window, wherever the focus is, unless a menu item takes it.
  const bool menuTakesEscape = std::any_of(actions_.begin(), actions_.end(), [](const auto& action) {
    return action.second->shortcut() == QKeySequence(Qt::Key_Escape);
  });
  if (!menuTakesEscape) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    connect(escape, &QShortcut::activated, this, [this] { userAction(*form_, [&] { form_->keyDown(kEscapeKey); }); });
  }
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

template <class F>
void QtView::userAction(Control& c, F&& action) {
  try {
    action();
  } catch (...) {
    if (onFailure_) onFailure_(c);
    else std::cerr << "unhandled failure in " << c.name() << '\n';
  }
}

QWidget* QtView::create(Control& c, QWidget* parent) {
  switch (c.kind()) {
    case ControlKind::Form: {  // the client area
      auto* w = new QWidget(parent);
      w->setAutoFillBackground(true);
      return w;
    }
    case ControlKind::PushButton: {
      auto* w = new QPushButton(parent);
      auto& model = static_cast<PushButton&>(c);
      connect(w, &QPushButton::clicked, this, [this, &model] { userAction(model, [&] { model.click(); }); });
      return w;
    }
    case ControlKind::Frame:
      return new QGroupBox(parent);
    case ControlKind::Label:
      return new QLabel(parent);
    case ControlKind::OptionButton: {
      auto* w = new QRadioButton(parent);
      w->setAutoExclusive(false);  // the models keep their groups; arrow keys: see eventFilter
      auto& model = static_cast<OptionButton&>(c);
      connect(w, &QRadioButton::clicked, this, [this, w, &model] {
        userAction(model, [&] { model.setValue(true); });
        QSignalBlocker block(w);
        w->setChecked(model.value());
      });
      return w;
    }
    case ControlKind::CheckBox: {
      auto* w = new QCheckBox(parent);
      auto& model = static_cast<CheckBox&>(c);
      connect(w, &QCheckBox::clicked, this, [this, &model] {
        userAction(model, [&] { model.userToggle(); });
        mirror(model, Prop::Value);
      });
      return w;
    }
    case ControlKind::TextBox: {
      auto* w = new QLineEdit(parent);
      auto& model = static_cast<TextBox&>(c);
      connect(w, &QLineEdit::textEdited, this,
              [this, &model](const QString& text) { userAction(model, [&] { model.setText(text.toStdString()); }); });
      return w;
    }
    case ControlKind::ComboBox: {
      auto* w = new QComboBox(parent);
      w->setEditable(true);
      w->setInsertPolicy(QComboBox::NoInsert);
      w->setCompleter(nullptr);  // what the box shows is what it holds: no completion typed ahead
      auto& model = static_cast<ComboBox&>(c);
      connect(w->lineEdit(), &QLineEdit::textEdited, this,
              [this, &model](const QString& text) { userAction(model, [&] { model.setText(text.toStdString()); }); });
      connect(w, &QComboBox::activated, this, [this, w, &model](int index) {
        userAction(model, [&] { model.setText(w->itemText(index).toStdString()); });
      });
      return w;
    }
    case ControlKind::Slider: {
      auto* w = new QSlider(Qt::Horizontal, parent);
      auto& model = static_cast<Slider&>(c);
      w->setRange(model.min(), model.max());
      w->setPageStep(5);
      connect(w, &QSlider::valueChanged, this,
              [this, &model](int value) { userAction(model, [&] { model.setValue(value); }); });
      connect(w, &QSlider::sliderReleased, this, [this, &model] { userAction(model, [&] { model.click(); }); });
      return w;
    }
    case ControlKind::ProgressBar: {
      auto* w = new CaptionBar(parent);
      w->setRange(0, 100);
      w->setTextVisible(true);
      w->setAlignment(Qt::AlignCenter);
      return w;
    }
    case ControlKind::ListView: {
      auto* w = new QTreeWidget(parent);
      auto& model = static_cast<ListView&>(c);
      w->setRootIsDecorated(false);
      w->setUniformRowHeights(true);
      w->setSelectionMode(QAbstractItemView::SingleSelection);
      w->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      w->header()->setStretchLastSection(false);
      w->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name in view
      w->viewport()->setMouseTracking(true);
      w->viewport()->setAcceptDrops(true);
      w->viewport()->installEventFilter(this);
      listsByViewport_[w->viewport()] = &model;
      model.hitTest = [w](double x, double y) {
        QTreeWidgetItem* item = w->itemAt(QPoint(static_cast<int>(x) / kTwipsPerPixel, static_cast<int>(y) / kTwipsPerPixel));
        return item ? w->indexOfTopLevelItem(item) + 1 : 0;
      };
      // Moving through the list with the keyboard selects as a click would.
      connect(w, &QTreeWidget::currentItemChanged, this, [this, w, &model](QTreeWidgetItem* item) {
        userAction(model, [&] { model.setSelectedIndex(item ? w->indexOfTopLevelItem(item) + 1 : 0); });
      });
      return w;
    }
    case ControlKind::Image:
    case ControlKind::CommonDialog:
    case ControlKind::SkinFramework:
      return new QLabel(parent);
    case ControlKind::MenuBar:
    case ControlKind::Menu:
    case ControlKind::MenuItem:
      break;  // built with the window (buildMenus)
  }
  return new QWidget(parent);
}

void QtView::mirror(Control& c, Prop p) {
  if (c.kind() == ControlKind::SkinFramework) {
    auto& skin = static_cast<SkinFramework&>(c);
    if (p == Prop::Skin && skin.applied() && window_) window_->setStyleSheet(Q(skin.styleSheet()));
    return;
  }
  QWidget* w = widgetOf(c);
  if (!w) return;
  QSignalBlocker block(w);
  switch (p) {
    case Prop::Enabled:
      w->setEnabled(c.enabled());
      // A control looks disabled only when it is disabled itself; inside a disabled
      // frame it is unreachable but keeps its look.
      for (Control* other : controls_)
        if (widgetOf(*other)) applyLook(*other);
      return;
    case Prop::BackColor:
    case Prop::ForeColor:
      applyLook(c);
      return;
    case Prop::Font:
      w->setFont(ToQFont(c.font()));
      fitCaption(c);
      return;
    case Prop::ToolTip:
      w->setToolTip(Q(c.toolTip()));
      return;
    case Prop::ItemTip:
      if (itemTip_ && itemTip_->isVisible() && tipList_ == &c) showItemTip(*tipList_, tipPosition_, itemTip_->pos());
      return;
    case Prop::MousePointer:
    case Prop::MouseIcon:
      if (&c == form_) applyCursor();
      if (c.kind() == ControlKind::ListView) mirrorListPointer(static_cast<ListView&>(c));
      return;
    case Prop::Scroll:
      if (c.kind() == ControlKind::ListView) {
        auto& list = static_cast<ListView&>(c);
        if (QTreeWidgetItem* item = As<QTreeWidget>(w)->topLevelItem(list.lastEnsuredVisible() - 1))
          As<QTreeWidget>(w)->scrollToItem(item);
      }
      return;
    case Prop::Icon:
      if (&c == form_ && form_->icon()) window_->setWindowIcon(QIcon(ToQPixmap(*form_->icon())));
      return;
    default:
      break;
  }
  if (p == Prop::Caption) fitCaption(c);
  switch (c.kind()) {
    case ControlKind::Form:
      if (p == Prop::Caption) window_->setWindowTitle(Q(c.caption()));
      break;
    case ControlKind::PushButton:
      if (p == Prop::Caption) As<QPushButton>(w)->setText(Q(c.caption()));
      break;
    case ControlKind::Frame:
      if (p == Prop::Caption) As<QGroupBox>(w)->setTitle(Q(c.caption()));
      break;
    case ControlKind::Label:
      if (p == Prop::Caption) As<QLabel>(w)->setText(Q(c.caption()));
      break;
    case ControlKind::OptionButton: {
      auto* button = As<QRadioButton>(w);
      if (p == Prop::Caption) button->setText(Q(c.caption()));
      if (p == Prop::Value) {
        const bool selected = static_cast<OptionButton&>(c).value();
        button->setChecked(selected);
        // Tab enters a group at its selected button; the arrow keys move within the group.
        button->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
      }
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = As<QCheckBox>(w);
      if (p == Prop::Caption) box->setText(Q(c.caption()));
      if (p == Prop::Value) {
        static const Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
        box->setCheckState(kStates[static_cast<CheckBox&>(c).value()]);
      }
      break;
    }
    case ControlKind::TextBox: {
      auto* edit = As<QLineEdit>(w);
      QString text = Q(static_cast<TextBox&>(c).text());
      if (p == Prop::Text && edit->text() != text) edit->setText(text);
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = As<QComboBox>(w);
      auto& model = static_cast<ComboBox&>(c);
      if (p == Prop::Items) {
        combo->clear();
        for (const auto& item : model.items()) combo->addItem(Q(item));
        combo->setEditText(Q(model.text()));
      }
      if (p == Prop::Text && combo->currentText() != Q(model.text())) combo->setEditText(Q(model.text()));
      break;
    }
    case ControlKind::Slider:
      if (p == Prop::Value) As<QSlider>(w)->setValue(static_cast<Slider&>(c).value());
      break;
    case ControlKind::ProgressBar: {
      auto* bar = As<CaptionBar>(w);
      auto& model = static_cast<ProgressBar&>(c);
      if (p == Prop::Value) bar->setValue(static_cast<int>(std::lround(model.value())));
      if (p == Prop::Text) bar->setCaption(Q(model.text()));
      break;
    }
    case ControlKind::ListView: {
      auto* tree = As<QTreeWidget>(w);
      auto& model = static_cast<ListView&>(c);
      if (p == Prop::Columns) {
        tree->setColumnCount(std::max<int>(1, static_cast<int>(model.columns().size())));
        QStringList headers;
        for (const auto& column : model.columns()) headers << Q(column.text);
        tree->setHeaderLabels(headers);
        for (int i = 0; i < static_cast<int>(model.columns().size()); ++i)
          tree->setColumnWidth(i, Px(model.columns()[i].width));
        spanColumn(model);
      }
      if (p == Prop::Items) {
        int i = 0;
        for (; i < model.count(); ++i) {
          QTreeWidgetItem* item = tree->topLevelItem(i);
          if (!item) item = new QTreeWidgetItem(tree);
          if (item->text(0) != Q(model.items()[i])) {
            item->setText(0, Q(model.items()[i]));
            item->setToolTip(0, Q(model.items()[i]));
          }
        }
        while (tree->topLevelItemCount() > i) delete tree->takeTopLevelItem(i);
      }
      if (p == Prop::Items || p == Prop::Selection) {
        QTreeWidgetItem* item = model.selectedIndex() ? tree->topLevelItem(model.selectedIndex() - 1) : nullptr;
        tree->setCurrentItem(item);
      }
      break;
    }
    default:
      break;
  }
}

void QtView::fitCaption(Control& c) {
  QWidget* w = widgetOf(c);
  const bool captioned = c.kind() == ControlKind::Label || c.kind() == ControlKind::OptionButton ||
                         c.kind() == ControlKind::CheckBox;
  if (!w || !captioned || !c.container()) return;
  // A caption is shown whole: a control a little narrower than its text (the font the
  // desktop has in place of Arial may be wider) grows to the right.
  const int needed = w->sizeHint().width();
  if (needed > w->width()) w->resize(needed, w->height());
}

void QtView::applyLook(Control& c) {
  QWidget* w = widgetOf(c);
  if (!w || c.kind() == ControlKind::Image) return;
  QPalette pal = QApplication::palette();
  const QColor back = ToQColor(c.backColor());
  const QColor fore = ToQColor(c.foreColor());
  const bool fieldLike = c.kind() == ControlKind::TextBox || c.kind() == ControlKind::ComboBox ||
                         c.kind() == ControlKind::ListView;
  const QPalette::ColorRole backRole = fieldLike ? QPalette::Base : QPalette::Window;
  const QPalette::ColorRole foreRole = fieldLike ? QPalette::Text : QPalette::WindowText;
  const bool looksEnabled = c.enabled();
  if (c.kind() == ControlKind::PushButton) {
    // The skin greys a button that is disabled itself, not one inside a disabled frame.
    w->setProperty("modelDisabled", !looksEnabled);
    w->style()->unpolish(w);
    w->style()->polish(w);
  }
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, backRole, back);
    if (c.kind() == ControlKind::PushButton) {
      if (group == QPalette::Disabled && looksEnabled)
        for (auto role : {QPalette::ButtonText, QPalette::Button, QPalette::Light, QPalette::Mid, QPalette::Dark})
          pal.setColor(group, role, pal.color(QPalette::Active, role));
      continue;
    }
    if (group != QPalette::Disabled || looksEnabled) pal.setColor(group, foreRole, fore);
    // Disabled itself: its caption is greyed, whatever grey the desktop's palette has.
    if (group == QPalette::Disabled && !looksEnabled) pal.setColor(group, foreRole, ToQColor(kColorGrayText));
    if (group == QPalette::Disabled && looksEnabled) {
      // Copy the normal look into the disabled group, so only the control's own state greys it.
      for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::Button, QPalette::Base, QPalette::Light,
                        QPalette::Mid, QPalette::Dark, QPalette::Shadow, QPalette::Highlight})
        if (role != foreRole && role != backRole) pal.setColor(group, role, pal.color(QPalette::Active, role));
    }
  }
  w->setPalette(pal);
  // Captions and boxes are see-through: they show their container's colour, which is theirs too.
  w->setAutoFillBackground(c.kind() == ControlKind::Form || c.kind() == ControlKind::Frame);
}

void QtView::mirrorListPointer(ListView& list) {
  QWidget* viewport = As<QTreeWidget>(widgetOf(list))->viewport();
  if (list.mousePointer() == pointer::kCustom && list.mouseIcon())
    viewport->setCursor(ToQCursor(*list.mouseIcon()));
  else if (list.mousePointer() == pointer::kDefault)
    viewport->unsetCursor();
  else
    viewport->setCursor(Qt::ArrowCursor);
}

namespace {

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

DataObject DataOf(const QMimeData* mime) {
  DataObject data;
  if (!mime) return data;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    data.files.push_back(WithoutTrailingSeparators(LocalPath(url)));
  }
  data.hasFiles = !data.files.empty();
  return data;
}

}  // namespace

// The list's own mouse, key and drop handling: the models decide, Qt only draws.
bool QtView::listEvent(ListView& list, QEvent* event) {
  auto* tree = As<QTreeWidget>(widgetOf(list));
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      hideItemTip();
      tree->setFocus(Qt::MouseFocusReason);
      const MouseArgs args = ArgsOf(e->position(), e->buttons() | e->button(), e->modifiers());
      const int position = list.HitTest(args.x, args.y);
      userAction(list, [&] {
        list.mouseDown(args);
        if (position) list.itemClick(position);
      });
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const MouseArgs args = ArgsOf(e->position(), e->buttons(), e->modifiers());
      if (itemTip_ && itemTip_->isVisible() && list.HitTest(args.x, args.y) != tipPosition_) hideItemTip();
      userAction(list, [&] { list.mouseMove(args); });
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      userAction(list, [&] { list.mouseUp(ArgsOf(e->position(), e->button(), e->modifiers())); });
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      const MouseArgs args = ArgsOf(e->position(), e->buttons(), e->modifiers());
      userAction(list, [&] {
        if (int position = list.HitTest(args.x, args.y)) list.setSelectedIndex(position);
        list.mouseDown(args);
        list.dblClick();
      });
      return true;
    }
    case QEvent::ToolTip: {
      auto* e = static_cast<QHelpEvent*>(event);
      const MouseArgs args = ArgsOf(e->pos(), {}, {});
      const int position = list.itemTip ? list.HitTest(args.x, args.y) : 0;
      if (!position) {
        hideItemTip();
        return false;  // the list's own tip
      }
      showItemTip(list, position, e->globalPos() + QPoint(12, 16));
      return true;
    }
    case QEvent::Leave:
    case QEvent::Wheel:
      hideItemTip();
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      int effect = dropeffect::kCopy;
      userAction(list, [&] { list.dragOver(DataOf(e->mimeData()), effect); });
      if (effect == dropeffect::kNone)
        e->ignore();
      else
        e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      int effect = dropeffect::kCopy;
      const MouseArgs args = ArgsOf(e->position(), e->buttons(), e->modifiers());
      userAction(list, [&] { list.dragDrop(DataOf(e->mimeData()), effect, args); });
      e->acceptProposedAction();
      return true;
    }
    default:
      return false;
  }
}

void QtView::showItemTip(ListView& list, int position, QPoint where) {
  constexpr int kTipPictureSide = 160;
  constexpr int kTipHintWidth = 300;
  if (position < 1 || position > list.count()) return hideItemTip();
  ListView::ItemTip tip;
  userAction(list, [&] { tip = list.itemTip(position); });
  if (!itemTip_) {
    itemTip_ = new QFrame(window_, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
    itemTip_->setObjectName(QStringLiteral("ItemTip"));
    itemTip_->setFrameShape(QFrame::Box);
    itemTip_->setPalette(QToolTip::palette());
    itemTip_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(itemTip_);
    layout->setContentsMargins(6, 6, 6, 6);
    tipPicture_ = new QLabel;
    tipPicture_->setObjectName(QStringLiteral("ItemTipPicture"));
    tipPicture_->setAlignment(Qt::AlignCenter);
    tipText_ = new QLabel;
    tipText_->setObjectName(QStringLiteral("ItemTipText"));
    tipText_->setTextFormat(Qt::PlainText);
    // The list's own tip keeps its place under the item's: it says how the list is used.
    tipHint_ = new QLabel;
    tipHint_->setObjectName(QStringLiteral("ItemTipHint"));
    tipHint_->setTextFormat(Qt::PlainText);
    tipHint_->setWordWrap(true);
    tipHint_->setFixedWidth(kTipHintWidth);
    layout->addWidget(tipPicture_, 0, Qt::AlignHCenter);
    layout->addWidget(tipText_);
    layout->addWidget(tipHint_);
  }
  tipList_ = &list;
  tipPosition_ = position;
  const qreal ratio = window_->devicePixelRatioF();
  tipPicture_->setPixmap(tip.picture ? FittedPixmap(*tip.picture, {kTipPictureSide, kTipPictureSide}, ratio) : QPixmap());
  tipPicture_->setVisible(tip.picture != nullptr);
  tipText_->setText(Q(tip.text));
  tipHint_->setText(Q(list.toolTip()));
  tipHint_->setVisible(!list.toolTip().empty());
  itemTip_->setAccessibleName(Q(tip.text));
  itemTip_->adjustSize();
  const QRect screen = window_->screen()->availableGeometry();
  where.setX(std::max(screen.left(), std::min(where.x(), screen.right() + 1 - itemTip_->width())));
  where.setY(std::max(screen.top(), std::min(where.y(), screen.bottom() + 1 - itemTip_->height())));
  itemTip_->move(where);
  itemTip_->show();
}

void QtView::hideItemTip() {
  if (itemTip_) itemTip_->hide();
  tipList_ = nullptr;
  tipPosition_ = 0;
}

void QtView::applyCursor() {
  QWidget* w = window_;  // the menu bar's too
  switch (form_->mousePointer()) {
    case pointer::kHourglass:
      w->setCursor(Qt::WaitCursor);
      break;
    case pointer::kCustom:
      if (form_->mouseIcon())
        w->setCursor(ToQCursor(*form_->mouseIcon()));
      else
        w->setCursor(Qt::ArrowCursor);
      break;
    default:
      w->setCursor(Qt::ArrowCursor);
      break;
  }
}

void QtView::applyScreenPointer() {
  const bool busy = screen_->mousePointer() != pointer::kDefault;
  if (busy == overridingCursor_) return;
  overridingCursor_ = busy;
  if (busy)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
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

void QtView::spanColumn(ListView& list) {
  // One column spans the whole list (no empty stretch beside it); it can still be dragged
  // wider than the list.
  if (list.columns().size() != 1) return;
  auto* tree = As<QTreeWidget>(widgetOf(list));
  tree->setColumnWidth(0, std::max(tree->columnWidth(0), tree->viewport()->width()));
}

}  // namespace rastelle
