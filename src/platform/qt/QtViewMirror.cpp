// SPDX-License-Identifier: GPL-3.0-or-later
// The models' changes shown on their widgets, with the widgets' signals blocked so that
// nothing is reported back: captions, values, items, looks, fonts, tips and pointers.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "platform/qt/QtPictures.h"
#include "platform/qt/QtView.h"
#include "platform/qt/QtViewShared.h"

namespace rastelle {

namespace {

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

// The control's colours over the desktop's palette. A control looks disabled only when it is
// disabled itself.
QPalette LookOf(const Control& c) {
  QPalette pal = QApplication::palette();
  const QColor back = ToQColor(c.backColor());
  const QColor fore = ToQColor(c.foreColor());
  const bool fieldLike = c.kind() == ControlKind::TextBox || c.kind() == ControlKind::ComboBox ||
                         c.kind() == ControlKind::ListView;
  const QPalette::ColorRole backRole = fieldLike ? QPalette::Base : QPalette::Window;
  const QPalette::ColorRole foreRole = fieldLike ? QPalette::Text : QPalette::WindowText;
  const bool looksEnabled = c.enabled();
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
  return pal;
}

// The list's rows as the model has them: rows that did not change are left alone.
void MirrorItems(QTreeWidget& tree, const ListView& model) {
  int i = 0;
  for (; i < model.count(); ++i) {
    QTreeWidgetItem* item = tree.topLevelItem(i);
    if (!item) item = new QTreeWidgetItem(&tree);
    if (item->text(0) != Q(model.items()[i])) {
      item->setText(0, Q(model.items()[i]));
      item->setToolTip(0, Q(model.items()[i]));
    }
  }
  while (tree.topLevelItemCount() > i) delete tree.takeTopLevelItem(i);
}

}  // namespace

// The skin's style sheet, over the whole window, whenever it is applied.
void QtView::watchSkins() {
  for (Control* c : controls_) {
    if (c->kind() != ControlKind::SkinFramework) continue;
    mirror(*c, Prop::Skin);
    c->observe([this, c, alive = alive_](Prop) {
      if (*alive) mirror(*c, Prop::Skin);
    });
  }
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
  if (mirrorShared(c, *w, p)) return;
  if (p == Prop::Caption) fitCaption(c);
  mirrorOwn(c, *w, p);
}

// What every kind of control shows alike; false for what each kind shows its own way.
bool QtView::mirrorShared(Control& c, QWidget& w, Prop p) {
  switch (p) {
    case Prop::Enabled:
      w.setEnabled(c.enabled());
      // A control looks disabled only when it is disabled itself; inside a disabled
      // frame it is unreachable but keeps its look.
      for (Control* other : controls_)
        if (widgetOf(*other)) applyLook(*other);
      return true;
    case Prop::BackColor:
    case Prop::ForeColor:
      applyLook(c);
      return true;
    case Prop::Font:
      w.setFont(ToQFont(c.font()));
      fitCaption(c);
      return true;
    case Prop::ToolTip:
      w.setToolTip(Q(c.toolTip()));
      return true;
    case Prop::ItemTip:
      if (itemTip_ && itemTip_->isVisible() && tipList_ == &c) showItemTip(*tipList_, tipPosition_, itemTip_->pos());
      return true;
    case Prop::MousePointer:
    case Prop::MouseIcon:
      if (&c == form_) applyCursor();
      if (c.kind() == ControlKind::ListView) mirrorListPointer(static_cast<ListView&>(c));
      return true;
    case Prop::Scroll:
      if (c.kind() == ControlKind::ListView) {
        auto& list = static_cast<ListView&>(c);
        if (QTreeWidgetItem* item = As<QTreeWidget>(&w)->topLevelItem(list.lastEnsuredVisible() - 1))
          As<QTreeWidget>(&w)->scrollToItem(item);
      }
      return true;
    case Prop::Icon:
      if (&c == form_ && form_->icon()) window_->setWindowIcon(QIcon(ToQPixmap(*form_->icon())));
      return true;
    default:
      return false;
  }
}

void QtView::mirrorOwn(Control& c, QWidget& w, Prop p) {
  switch (c.kind()) {
    case ControlKind::Form:
      if (p == Prop::Caption) window_->setWindowTitle(Q(c.caption()));
      break;
    case ControlKind::PushButton:
      if (p == Prop::Caption) As<QPushButton>(&w)->setText(Q(c.caption()));
      break;
    case ControlKind::Frame:
      if (p == Prop::Caption) As<QGroupBox>(&w)->setTitle(Q(c.caption()));
      break;
    case ControlKind::Label:
      if (p == Prop::Caption) As<QLabel>(&w)->setText(Q(c.caption()));
      break;
    case ControlKind::OptionButton: {
      auto* button = As<QRadioButton>(&w);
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
      auto* box = As<QCheckBox>(&w);
      if (p == Prop::Caption) box->setText(Q(c.caption()));
      if (p == Prop::Value) {
        static const Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
        box->setCheckState(kStates[static_cast<CheckBox&>(c).value()]);
      }
      break;
    }
    case ControlKind::TextBox: {
      auto* edit = As<QLineEdit>(&w);
      QString text = Q(static_cast<TextBox&>(c).text());
      if (p == Prop::Text && edit->text() != text) edit->setText(text);
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = As<QComboBox>(&w);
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
      if (p == Prop::Value) As<QSlider>(&w)->setValue(static_cast<Slider&>(c).value());
      break;
    case ControlKind::ProgressBar: {
      auto* bar = As<CaptionBar>(&w);
      auto& model = static_cast<ProgressBar&>(c);
      if (p == Prop::Value) bar->setValue(static_cast<int>(std::lround(model.value())));
      if (p == Prop::Text) bar->setCaption(Q(model.text()));
      break;
    }
    case ControlKind::ListView:
      mirrorList(static_cast<ListView&>(c), p);
      break;
    default:
      break;
  }
}

void QtView::mirrorList(ListView& list, Prop p) {
  auto* tree = As<QTreeWidget>(widgetOf(list));
  if (p == Prop::Columns) {
    tree->setColumnCount(std::max<int>(1, static_cast<int>(list.columns().size())));
    QStringList headers;
    for (const auto& column : list.columns()) headers << Q(column.text);
    tree->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(list.columns().size()); ++i)
      tree->setColumnWidth(i, Px(list.columns()[i].width));
    spanColumn(list);
  }
  if (p == Prop::Items) MirrorItems(*tree, list);
  if (p == Prop::Items || p == Prop::Selection) {
    QTreeWidgetItem* item = list.selectedIndex() ? tree->topLevelItem(list.selectedIndex() - 1) : nullptr;
    tree->setCurrentItem(item);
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
  const QPalette look = LookOf(c);
  if (c.kind() == ControlKind::PushButton) {
    // The skin greys a button that is disabled itself, not one inside a disabled frame.
    w->setProperty("modelDisabled", !c.enabled());
    w->style()->unpolish(w);
    w->style()->polish(w);
  }
  w->setPalette(look);
  // Captions and boxes are see-through: they show their container's colour, which is theirs too.
  w->setAutoFillBackground(c.kind() == ControlKind::Form || c.kind() == ControlKind::Frame);
}

void QtView::spanColumn(ListView& list) {
  // One column spans the whole list (no empty stretch beside it); it can still be dragged
  // wider than the list.
  if (list.columns().size() != 1) return;
  auto* tree = As<QTreeWidget>(widgetOf(list));
  tree->setColumnWidth(0, std::max(tree->columnWidth(0), tree->viewport()->width()));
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

}  // namespace rastelle
