// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt widget of each control kind: made at the model's place with the model's font and
// state, its user actions sent to the model's setters and events.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include "platform/qt/QtView.h"
#include "platform/qt/QtViewShared.h"

namespace rastelle {

QFont ToQFont(const FontSpec& spec) {
  QFont f;
  f.setFamilies({QString::fromStdString(spec.family), QStringLiteral("Liberation Sans")});
  f.setPointSizeF(spec.pointSize);
  f.setBold(spec.bold);
  return f;
}

// The control's widget inside its container's, showing the model's state from now on.
void QtView::addWidget(Control& c) {
  QWidget* parent = c.container() ? widgets_.at(c.container()) : nullptr;
  QWidget* w = create(c, parent);
  widgets_[&c] = w;
  controlsByWidget_[w] = &c;
  if (c.container())
    w->setGeometry(Px(c.geometry().left), Px(c.geometry().top), Px(c.geometry().width), Px(c.geometry().height));
  w->setFont(ToQFont(c.font()));
  w->setMouseTracking(true);
  w->installEventFilter(this);
  for (Prop p : {Prop::Caption, Prop::Text, Prop::Value, Prop::Items, Prop::Selection, Prop::Columns, Prop::ToolTip,
                 Prop::Icon, Prop::Enabled})
    mirror(c, p);
  c.observe([this, c = &c, alive = alive_](Prop p) {
    if (*alive) mirror(*c, p);
  });
}

// A widget that only shows its model is made here; one that tells its model what the user
// did has a function of its own below.
QWidget* QtView::create(Control& c, QWidget* parent) {
  switch (c.kind()) {
    case ControlKind::Form: {  // the client area
      auto* w = new QWidget(parent);
      w->setAutoFillBackground(true);
      return w;
    }
    case ControlKind::PushButton:
      return createPushButton(static_cast<PushButton&>(c), parent);
    case ControlKind::Frame:
      return new QGroupBox(parent);
    case ControlKind::Label:
      return new QLabel(parent);
    case ControlKind::OptionButton:
      return createOptionButton(static_cast<OptionButton&>(c), parent);
    case ControlKind::CheckBox:
      return createCheckBox(static_cast<CheckBox&>(c), parent);
    case ControlKind::TextBox:
      return createTextBox(static_cast<TextBox&>(c), parent);
    case ControlKind::ComboBox:
      return createComboBox(static_cast<ComboBox&>(c), parent);
    case ControlKind::Slider:
      return createSlider(static_cast<Slider&>(c), parent);
    case ControlKind::ProgressBar: {
      auto* w = new CaptionBar(parent);
      w->setRange(0, 100);
      w->setTextVisible(true);
      w->setAlignment(Qt::AlignCenter);
      return w;
    }
    case ControlKind::ListView:
      return createListView(static_cast<ListView&>(c), parent);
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

QWidget* QtView::createPushButton(PushButton& model, QWidget* parent) {
  auto* w = new QPushButton(parent);
  connect(w, &QPushButton::clicked, this, [this, &model] { userAction(model, [&] { model.click(); }); });
  return w;
}

QWidget* QtView::createOptionButton(OptionButton& model, QWidget* parent) {
  auto* w = new QRadioButton(parent);
  w->setAutoExclusive(false);  // the models keep their groups; arrow keys: see eventFilter
  connect(w, &QRadioButton::clicked, this, [this, w, &model] {
    userAction(model, [&] { model.setValue(true); });
    QSignalBlocker block(w);
    w->setChecked(model.value());
  });
  return w;
}

QWidget* QtView::createCheckBox(CheckBox& model, QWidget* parent) {
  auto* w = new QCheckBox(parent);
  connect(w, &QCheckBox::clicked, this, [this, &model] {
    userAction(model, [&] { model.userToggle(); });
    mirror(model, Prop::Value);
  });
  return w;
}

QWidget* QtView::createTextBox(TextBox& model, QWidget* parent) {
  auto* w = new QLineEdit(parent);
  connect(w, &QLineEdit::textEdited, this,
          [this, &model](const QString& text) { userAction(model, [&] { model.setText(text.toStdString()); }); });
  return w;
}

QWidget* QtView::createComboBox(ComboBox& model, QWidget* parent) {
  auto* w = new QComboBox(parent);
  w->setEditable(true);
  w->setInsertPolicy(QComboBox::NoInsert);
  w->setCompleter(nullptr);  // what the box shows is what it holds: no completion typed ahead
  connect(w->lineEdit(), &QLineEdit::textEdited, this,
          [this, &model](const QString& text) { userAction(model, [&] { model.setText(text.toStdString()); }); });
  connect(w, &QComboBox::activated, this, [this, w, &model](int index) {
    userAction(model, [&] { model.setText(w->itemText(index).toStdString()); });
  });
  return w;
}

QWidget* QtView::createSlider(Slider& model, QWidget* parent) {
  auto* w = new QSlider(Qt::Horizontal, parent);
  w->setRange(model.min(), model.max());
  w->setPageStep(5);
  connect(w, &QSlider::valueChanged, this,
          [this, &model](int value) { userAction(model, [&] { model.setValue(value); }); });
  connect(w, &QSlider::sliderReleased, this, [this, &model] { userAction(model, [&] { model.click(); }); });
  return w;
}

// The list draws; its viewport's events go to the model (QtViewList.cpp).
QWidget* QtView::createListView(ListView& model, QWidget* parent) {
  auto* w = new QTreeWidget(parent);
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

}  // namespace rastelle
