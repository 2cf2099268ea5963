// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window on the screen: one widget per control model, at the model's place, showing
// the model's state. User actions go to the models' setters; model changes come back
// with the widgets' signals blocked, so nothing is reported twice. The form's menu bar, if
// it has one, sits above its client area, and the client area scrolls on a screen too
// small for it.

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QKeyEvent>
#include <QMargins>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/Controls.h"

namespace rastelle {

class QtView : public QObject {
 public:
  // controls: the window first, then every control inside it. screen: the program-wide
  // pointer, shown over the whole program while it is not the default.
  explicit QtView(const std::vector<Control*>& controls, Screen* screen = nullptr);
  ~QtView() override;

  // The top-level window: the form's menu bar, if it has one, above its client area.
  QWidget* window() const { return window_; }
  // The widget of a control; the form's is its client area.
  QWidget* widgetOf(const Control& control) const;
  QMenuBar* menuBar() const { return menuBar_; }
  QMenu* menuOf(const Control& menu) const;
  QAction* actionOf(const Control& item) const;
  // Scrolls the client area when the window is smaller than it.
  QScrollArea* scrollArea() const { return scroll_; }
  // The tip of a list item with its picture, while one is shown.
  QWidget* itemTip() const { return itemTip_ && itemTip_->isVisible() ? itemTip_ : nullptr; }

  // Called inside a catch block when a user action's handler failed.
  void setFailureHandler(std::function<void(const Control&)> handler) { onFailure_ = std::move(handler); }

  // Shows the window, centred on the screen.
  void show();
  // Sizes the window for a screen's available area and keeps it inside: its designed size
  // when that fits, else as much of the area as it needs, with the client area scrolling.
  void fitTo(const QRect& available);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The widget of each control kind, placed and watched (QtViewWidgets.cpp).
  void addWidget(Control& c);
  QWidget* create(Control& c, QWidget* parent);
  QWidget* createPushButton(PushButton& model, QWidget* parent);
  QWidget* createOptionButton(OptionButton& model, QWidget* parent);
  QWidget* createCheckBox(CheckBox& model, QWidget* parent);
  QWidget* createTextBox(TextBox& model, QWidget* parent);
  QWidget* createComboBox(ComboBox& model, QWidget* parent);
  QWidget* createSlider(Slider& model, QWidget* parent);
  QWidget* createListView(ListView& model, QWidget* parent);

  // The models' changes shown on their widgets (QtViewMirror.cpp).
  void watchSkins();
  void mirror(Control& c, Prop p);
  bool mirrorShared(Control& c, QWidget& w, Prop p);
  void mirrorOwn(Control& c, QWidget& w, Prop p);
  void mirrorList(ListView& list, Prop p);
  void applyLook(Control& c);
  void fitCaption(Control& c);
  void spanColumn(ListView& list);
  void mirrorListPointer(ListView& list);
  void applyCursor();
  void applyScreenPointer();

  // The list's mouse and drops, and the tip of its items (QtViewList.cpp).
  bool listEvent(ListView& list, QEvent* event);
  bool listTip(ListView& list, QHelpEvent* event);
  bool listDrop(ListView& list, QDropEvent* event);
  // The tip of a list's item with its picture, at a point of the screen.
  void showItemTip(ListView& list, int position, QPoint where);
  void makeItemTip();
  void hideItemTip();

  // The window around the client area, its menus, its keys and its size (QtViewWindow.cpp).
  void buildWindow();
  void buildMenus(MenuBar& bar);
  void watchMenus(MenuBar& bar);
  void mirrorMenu(Control& c, Prop p);
  void takeEscape();
  void setTabOrder();
  QMargins frameMargins() const;
  void fitToScreen();

  // The arrow keys in a group of option buttons (QtView.cpp).
  bool optionKey(OptionButton& button, QKeyEvent* key);
  // Runs a user action's handler; a failure goes to the failure handler (QtViewShared.h).
  template <class F>
  void userAction(Control& c, F&& action);

  std::vector<Control*> controls_;
  Form* form_ = nullptr;
  Screen* screen_ = nullptr;
  bool overridingCursor_ = false;
  QWidget* window_ = nullptr;
  QWidget* client_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QMargins fittedFrame_;  // the window frame the last fit allowed for
  std::map<const Control*, QMenu*> menus_;
  std::map<const Control*, QAction*> actions_;
  std::map<const Control*, QWidget*> widgets_;
  std::map<const QObject*, Control*> controlsByWidget_;
  std::map<const QObject*, ListView*> listsByViewport_;
  std::function<void(const Control&)> onFailure_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QFrame* itemTip_ = nullptr;
  QLabel* tipPicture_ = nullptr;
  QLabel* tipText_ = nullptr;
  QLabel* tipHint_ = nullptr;
  ListView* tipList_ = nullptr;
  int tipPosition_ = 0;
};

}  // namespace rastelle
