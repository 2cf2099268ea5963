// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls as plain objects: the state the program reads and sets, and the
// events it handles. A view (Qt, or nothing in tests) mirrors the state and forwards the
// user's actions to the setters, so a value set from code and a value set by the user
// fire the same event, and only when the value actually changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Colors.h"
#include "platform/Pictures.h"
#include "platform/PointerImage.h"

namespace rastelle {

// Position and size within the container, in twips (15 to a pixel).
struct Twips {
  int left = 0, top = 0, width = 0, height = 0;
};
inline constexpr int kTwipsPerPixel = 15;

struct FontSpec {
  std::string family = "Arial";
  double pointSize = 9;
  bool bold = true;
  bool operator==(const FontSpec&) const = default;
};

inline constexpr int kEscapeKey = 27;

// The window pointer values the program uses.
namespace pointer {
inline constexpr int kDefault = 0;
inline constexpr int kArrow = 1;
inline constexpr int kHourglass = 11;
inline constexpr int kCustom = 99;
}  // namespace pointer

struct MouseArgs {
  int button = 0;
  int shift = 0;
  double x = 0;  // twips, within the control
  double y = 0;
};

enum class ControlKind {
  Form, ListView, PushButton, Frame, OptionButton, CheckBox, TextBox, ComboBox, Label,
  Slider, ProgressBar, Image, CommonDialog, SkinFramework, MenuBar, Menu, MenuItem,
};

// Which part of a control's state changed; the view refreshes that part.
enum class Prop {
  Enabled, Caption, Text, Value, BackColor, ForeColor, Font, MousePointer, MouseIcon,
  Items, Selection, Columns, ToolTip, Icon, Skin, Range, Scroll, ItemTip,
};

// Data dragged over or dropped on a control.
struct DataObject {
  static constexpr int kFileList = 15;  // the shell's file-drop format
  bool hasFiles = false;
  std::vector<std::string> files;  // full paths, in the order of the drag
  bool GetFormat(int format) const { return format == kFileList && hasFiles; }
};

namespace dropeffect {
inline constexpr int kNone = 0;
inline constexpr int kCopy = 1;
}  // namespace dropeffect

class Control {
 public:
  using Observer = std::function<void(Prop)>;

  Control(std::string name, Control* container, Twips geometry, std::optional<int> tabIndex);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual ControlKind kind() const = 0;
  // Components (file dialog, skin) have no place on the screen.
  virtual bool isVisual() const { return true; }

  const std::string& name() const { return name_; }
  Control* container() const { return container_; }
  const std::vector<Control*>& children() const { return children_; }
  const Twips& geometry() const { return geometry_; }
  std::optional<int> tabIndex() const { return tabIndex_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { assign(enabled_, on, Prop::Enabled); }
  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& text) { assign(caption_, text, Prop::Caption); }
  OleColor backColor() const { return backColor_; }
  void setBackColor(OleColor c) { assign(backColor_, c, Prop::BackColor); }
  OleColor foreColor() const { return foreColor_; }
  void setForeColor(OleColor c) { assign(foreColor_, c, Prop::ForeColor); }
  const FontSpec& font() const { return font_; }
  void setFont(const FontSpec& f) { assign(font_, f, Prop::Font); }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(const std::string& t) { assign(toolTip_, t, Prop::ToolTip); }

  // True when this control and every container up to the window are enabled.
  bool reachable() const;

  // The mouse moved over the control (called by the view).
  std::function<void(const MouseArgs&)> MouseMove;
  void mouseMove(const MouseArgs& args) {
    if (MouseMove) MouseMove(args);
  }

  void observe(Observer observer) { observers_.push_back(std::move(observer)); }

 protected:
  void changed(Prop p);
  template <class T>
  bool assign(T& field, const T& value, Prop p) {
    if (field == value) return false;
    field = value;
    changed(p);
    return true;
  }
  static void fire(const std::function<void()>& event) {
    if (event) event();
  }

 private:
  std::string name_;
  Control* container_;
  std::vector<Control*> children_;
  Twips geometry_;
  std::optional<int> tabIndex_;
  bool enabled_ = true;
  std::string caption_;
  OleColor backColor_ = kColorButtonFace;
  OleColor foreColor_ = kColorButtonText;
  FontSpec font_;
  std::string toolTip_;
  std::vector<Observer> observers_;
};

class MenuBar;

// The window itself. Its geometry's width and height are the client area.
class Form : public Control {
 public:
  Form(std::string name, Twips clientArea, std::string caption);
  ControlKind kind() const override { return ControlKind::Form; }

  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int value) { assign(mousePointer_, value, Prop::MousePointer); }
  const PointerPicture& mouseIcon() const { return mouseIcon_; }
  void setMouseIcon(PointerPicture picture);
  const PointerPicture& icon() const { return icon_; }
  void setIcon(PointerPicture picture);

  std::function<void()> Unload;
  void unload() { fire(Unload); }
  // A key pressed anywhere in the window that no control kept for itself (Escape).
  std::function<void(int keyCode)> KeyDown;
  void keyDown(int keyCode) {
    if (KeyDown) KeyDown(keyCode);
  }

  // The menu bar above the client area, if the window has one. Set before the window is shown.
  MenuBar* menuBar() const { return menuBar_; }
  void setMenuBar(MenuBar* bar) { menuBar_ = bar; }

 private:
  int mousePointer_ = pointer::kDefault;
  PointerPicture mouseIcon_;
  PointerPicture icon_;
  MenuBar* menuBar_ = nullptr;
};

class PushButton : public Control {
 public:
  PushButton(std::string name, Control* container, Twips g, int tab, std::string caption);
  ControlKind kind() const override { return ControlKind::PushButton; }
  std::function<void()> Click;
  void click() { fire(Click); }
};

class Frame : public Control {
 public:
  Frame(std::string name, Control* container, Twips g, int tab, std::string caption);
  ControlKind kind() const override { return ControlKind::Frame; }
};

class Label : public Control {
 public:
  Label(std::string name, Control* container, Twips g, int tab, std::string caption);
  ControlKind kind() const override { return ControlKind::Label; }
};

// Selecting one option button clears the others of its container; Click fires when a
// button becomes selected.
class OptionButton : public Control {
 public:
  OptionButton(std::string name, Control* container, Twips g, int tab, std::string caption,
               bool selected = false);
  ControlKind kind() const override { return ControlKind::OptionButton; }
  bool value() const { return value_; }
  void setValue(bool selected);
  std::function<void()> Click;

 private:
  void clear() { assign(value_, false, Prop::Value); }
  bool value_;
};

// Values 0 clear, 1 ticked, 2 greyed; Click fires when the value changes.
class CheckBox : public Control {
 public:
  CheckBox(std::string name, Control* container, Twips g, int tab, std::string caption);
  ControlKind kind() const override { return ControlKind::CheckBox; }
  int value() const { return value_; }
  void setValue(int value);  // 380 "Invalid property value" outside 0 to 2
  void userToggle() { setValue(value_ == 1 ? 0 : 1); }
  std::function<void()> Click;

 private:
  int value_ = 0;
};

class TextBox : public Control {
 public:
  TextBox(std::string name, Control* container, Twips g, int tab, std::string text = {});
  ControlKind kind() const override { return ControlKind::TextBox; }
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  std::function<void()> Change;

 private:
  std::string text_;
};

// A drop-down combo box that also takes typed text.
class ComboBox : public Control {
 public:
  ComboBox(std::string name, Control* container, Twips g, int tab, std::string text = {});
  ControlKind kind() const override { return ControlKind::ComboBox; }
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::vector<std::string>& items() const { return items_; }
  void addItem(const std::string& item);
  std::function<void()> Change;

 private:
  std::string text_;
  std::vector<std::string> items_;
};

class Slider : public Control {
 public:
  Slider(std::string name, Control* container, Twips g, int tab, int min, int max, int value);
  ControlKind kind() const override { return ControlKind::Slider; }
  int min() const { return min_; }
  int max() const { return max_; }
  int value() const { return value_; }
  void setValue(int value);  // 380 "Invalid property value" outside the range
  std::function<void()> Change;
  std::function<void()> Click;
  void click() { fire(Click); }

 private:
  int min_, max_, value_;
};

class ProgressBar : public Control {
 public:
  ProgressBar(std::string name, Control* container, Twips g, int tab, std::string text);
  ControlKind kind() const override { return ControlKind::ProgressBar; }
  double value() const { return value_; }
  void setValue(double value);  // 380 "Invalid property value" outside 0 to 100
  const std::string& text() const { return text_; }
  void setText(const std::string& text) { assign(text_, text, Prop::Text); }

 private:
  double value_ = 0;
  std::string text_;
};

// A report-view list with one text per item. Positions count from 1; 0 means none.
class ListView : public Control {
 public:
  struct Column {
    std::string text;
    int width = 0;  // twips
    bool operator==(const Column&) const = default;
  };

  ListView(std::string name, Control* container, Twips g, int tab);
  ControlKind kind() const override { return ControlKind::ListView; }

  int count() const { return static_cast<int>(items_.size()); }
  const std::vector<std::string>& items() const { return items_; }
  const std::string& itemText(int position) const;  // 35600 "Index out of bounds" when absent
  void setItemText(int position, const std::string& text);
  void addItem(const std::string& text);
  void removeItem(int position);
  void clear();
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int position);

  const std::vector<Column>& columns() const { return columns_; }
  void addColumn(const std::string& text);
  void setColumnWidth(int column, int width);  // column counts from 1

  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int value) { assign(mousePointer_, value, Prop::MousePointer); }
  const PointerPicture& mouseIcon() const { return mouseIcon_; }
  void setMouseIcon(PointerPicture picture);

  // Whether pressing on an item starts dragging it out of the list (0: manual, never).
  int oleDragMode = 0;

  // The item at a point of the list (twips), 0 for none; the view answers it.
  std::function<int(double x, double y)> hitTest;
  int HitTest(double x, double y) const { return hitTest ? hitTest(x, y) : 0; }
  // Scrolls the item at the position into view.
  void ensureVisible(int position);
  int lastEnsuredVisible() const { return lastEnsuredVisible_; }

  // A tip of its own for an item, where the program gives one (else the list's tip shows).
  struct ItemTip {
    Picture picture;
    std::string text;
  };
  std::function<ItemTip(int position)> itemTip;
  // A tip shown may be out of date (its picture came): it is asked for again.
  void renewItemTips() { changed(Prop::ItemTip); }

  std::function<void(const MouseArgs&)> MouseDown;
  std::function<void(const MouseArgs&)> MouseUp;
  std::function<void(int position)> ItemClick;
  std::function<void()> DblClick;
  std::function<void(int keyCode, int shift)> KeyDown;
  std::function<void(const DataObject&, int& effect)> OLEDragOver;
  std::function<void(const DataObject&, int& effect, const MouseArgs&)> OLEDragDrop;

  void mouseDown(const MouseArgs& a) { if (MouseDown) MouseDown(a); }
  void mouseUp(const MouseArgs& a) { if (MouseUp) MouseUp(a); }
  void itemClick(int position) { if (ItemClick) ItemClick(position); }
  void dblClick() { fire(DblClick); }
  void keyDown(int keyCode, int shift) { if (KeyDown) KeyDown(keyCode, shift); }
  void dragOver(const DataObject& data, int& effect) { if (OLEDragOver) OLEDragOver(data, effect); }
  void dragDrop(const DataObject& data, int& effect, const MouseArgs& a) { if (OLEDragDrop) OLEDragDrop(data, effect, a); }

 private:
  void checkPosition(int position) const;
  int lastEnsuredVisible_ = 0;
  std::vector<std::string> items_;
  int selected_ = 0;
  std::vector<Column> columns_;
  int mousePointer_ = pointer::kDefault;
  PointerPicture mouseIcon_;
};

// A picture holder of an image control array (the window's page pictures).
class ImageBox : public Control {
 public:
  ImageBox(std::string name, Control* container, Twips g);
  ControlKind kind() const override { return ControlKind::Image; }
  Picture picture;
};

// A control array of picture holders: element 0 exists from the start, the others are
// loaded and unloaded by the program.
class ImageArray {
 public:
  ImageArray(std::string name, Control* container, Twips g) : name_(std::move(name)), container_(container), geometry_(g) {
    elements_.push_back(std::make_unique<ImageBox>(name_, container_, geometry_));
  }
  ImageBox& operator[](int index);    // 340 "Control array element does not exist"
  void load(int index);               // 360 "Object already loaded"
  void unload(int index);             // element 0 cannot be unloaded (362)
  int loadedCount() const;
  bool has(int index) const {
    return index >= 0 && index < static_cast<int>(elements_.size()) && elements_[index] != nullptr;
  }

 private:
  std::string name_;
  Control* container_;
  Twips geometry_;
  std::vector<std::unique_ptr<ImageBox>> elements_;
};

// The file-open dialog's settings; the dialog itself is a Ui service.
class CommonDialog : public Control {
 public:
  CommonDialog(std::string name, Control* container, int maxFileSize);
  ControlKind kind() const override { return ControlKind::CommonDialog; }
  bool isVisual() const override { return false; }

  std::string fileName;
  long flags = 0;
  std::string dialogTitle;
  std::string filter;
  const int maxFileSize;
};

// A menu bar: menus of items, outside the client area and its control table. In a caption,
// "&" marks the letter that opens the menu or chooses the item from the keyboard ("&&" is
// a plain "&").
class MenuBar : public Control {
 public:
  explicit MenuBar(std::string name);
  ControlKind kind() const override { return ControlKind::MenuBar; }
};

class Menu : public Control {
 public:
  Menu(std::string name, MenuBar* bar, std::string caption);
  ControlKind kind() const override { return ControlKind::Menu; }
};

class MenuItem : public Control {
 public:
  // shortcut: the key that chooses the item from anywhere in the window, as "Ctrl+Shift+O",
  // "F5" or "Esc"; empty for none. beginsGroup: a separator line above the item.
  MenuItem(std::string name, Menu* menu, std::string caption, std::string shortcut = {}, bool beginsGroup = false);
  ControlKind kind() const override { return ControlKind::MenuItem; }
  const std::string& shortcut() const { return shortcut_; }
  bool beginsGroup() const { return beginsGroup_; }

  std::function<void()> Click;
  // Chosen by the user: nothing happens while the item or its menu is disabled, whichever
  // way (menu, shortcut) it was chosen.
  void click() {
    if (reachable()) fire(Click);
  }

 private:
  std::string shortcut_;
  bool beginsGroup_;
};

// A caption as it reads, without its mnemonic marks: "Add &Folder…" gives "Add Folder…".
std::string PlainCaption(const std::string& caption);
// The letter a caption's "&" marks, in lower case; 0 when it marks none.
char MnemonicOf(const std::string& caption);

// The pointer of the whole program rather than of one window: while it is not the default it
// shows over every window, whatever their own pointers are. A window's own pointer is
// untouched by it, so the window's busy marker stays what the window set.
class Screen {
 public:
  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int value) {
    if (value == mousePointer_) return;
    mousePointer_ = value;
    for (const auto& observer : observers_) observer();
  }
  void observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

 private:
  int mousePointer_ = pointer::kDefault;
  std::vector<std::function<void()>> observers_;
};

// Themes the window: loads a style sheet and, once applied, the view uses it.
class SkinFramework : public Control {
 public:
  SkinFramework(std::string name, Control* container);
  ControlKind kind() const override { return ControlKind::SkinFramework; }
  bool isVisual() const override { return false; }

  void loadSkin(const std::string& path, const std::string& iniName);  // 53 when unreadable
  long applyOptions() const { return applyOptions_; }
  void setApplyOptions(long options) { applyOptions_ = options; }
  bool skinDialogs = false;
  bool skinScrollBars = false;
  void applyWindow(const Control& window);

  const std::string& styleSheet() const { return styleSheet_; }
  bool applied() const { return applied_; }

 private:
  std::string styleSheet_;
  long applyOptions_ = 0;
  bool applied_ = false;
};

}  // namespace rastelle
