// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window on the screen: one widget per control model, at the model's place, showing
// the model's state. User actions go to the models' setters; model changes come back
// with the widgets' signals blocked, so nothing is reported twice.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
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

  QWidget* window() const { return window_; }
  QWidget* widgetOf(const Control& control) const;

  // Called inside a catch block when a user action's handler failed.
  void setFailureHandler(std::function<void(const Control&)> handler) { onFailure_ = std::move(handler); }

  // Shows the window, centred on the screen.
  void show();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* create(Control& c, QWidget* parent);
  void mirror(Control& c, Prop p);
  void applyLook(Control& c);
  void fitCaption(Control& c);
  void spanColumn(ListView& list);
  bool optionKey(OptionButton& button, QKeyEvent* key);
  void applyCursor();
  void applyScreenPointer();
  void setTabOrder();
  template <class F>
  void userAction(Control& c, F&& action);
  bool listEvent(ListView& list, QEvent* event);
  void mirrorListPointer(ListView& list);

  std::vector<Control*> controls_;
  Form* form_ = nullptr;
  Screen* screen_ = nullptr;
  bool overridingCursor_ = false;
  QWidget* window_ = nullptr;
  std::map<const Control*, QWidget*> widgets_;
  std::map<const QObject*, Control*> controlsByWidget_;
  std::map<const QObject*, ListView*> listsByViewport_;
  std::function<void(const Control&)> onFailure_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rastelle
