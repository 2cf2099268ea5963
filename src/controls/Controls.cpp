// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Controls.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "base/Errors.h"

namespace rastelle {

// The control adds itself to its container's child list and copies the container's font once, at
// construction; a later font change on the container does not reach it.
Control::Control(std::string name, Control* container, Twips geometry, std::optional<int> tabIndex)
    : name_(std::move(name)), container_(container), geometry_(geometry), tabIndex_(tabIndex) {
  if (container_) {
    container_->children_.push_back(this);
    font_ = container_->font_;
  }
}

// Walks up the container chain: an enabled item in a disabled menu is not reachable.
bool Control::reachable() const {
  for (const Control* c = this; c; c = c->container_)
    if (!c->enabled_) return false;
  return true;
}

// Observers run in the order they were registered.
void Control::changed(Prop p) {
  for (const auto& observer : observers_) observer(p);
}

Form::Form(std::string name, Twips clientArea, std::string caption)
    : Control(std::move(name), nullptr, clientArea, std::nullopt) {
  // Set through the setter, before any observer is registered, so the caption notifies no one.
  setCaption(caption);
}

void Form::setMouseIcon(PointerPicture picture) {
  mouseIcon_ = std::move(picture);
  changed(Prop::MouseIcon);
}

void Form::setIcon(PointerPicture picture) {
  icon_ = std::move(picture);
  changed(Prop::Icon);
}

PushButton::PushButton(std::string name, Control* container, Twips g, int tab, std::string caption)
    : Control(std::move(name), container, g, tab) {
  setCaption(caption);
}

Frame::Frame(std::string name, Control* container, Twips g, int tab, std::string caption)
    : Control(std::move(name), container, g, tab) {
  setCaption(caption);
}

Label::Label(std::string name, Control* container, Twips g, int tab, std::string caption)
    : Control(std::move(name), container, g, tab) {
  setCaption(caption);
}

OptionButton::OptionButton(std::string name, Control* container, Twips g, int tab, std::string caption,
                           bool selected)
    : Control(std::move(name), container, g, tab), value_(selected) {
  setCaption(caption);
}

void OptionButton::setValue(bool selected) {
  // Stops when nothing changed or when the button was cleared. Clearing directly selects no other
  // button and fires no Click.
  if (!assign(value_, selected, Prop::Value) || !selected) return;
  // Siblings are cleared through assign: each gets a Value notification but no Click. The kind
  // check is what makes the cast below hold.
  if (container())
    for (Control* sibling : container()->children())
      if (sibling != this && sibling->kind() == ControlKind::OptionButton)
        static_cast<OptionButton*>(sibling)->clear();
  // Fires after the siblings are cleared, so the handler sees only this button selected.
  fire(Click);
}

CheckBox::CheckBox(std::string name, Control* container, Twips g, int tab, std::string caption)
    : Control(std::move(name), container, g, tab) {
  setCaption(caption);
}

void CheckBox::setValue(int value) {
  // Checked before assigning, so a rejected value leaves the state as it was; Raise does not
  // return.
  if (value < 0 || value > 2) Raise(Err::InvalidPropertyValue);
  if (assign(value_, value, Prop::Value)) fire(Click);
}

TextBox::TextBox(std::string name, Control* container, Twips g, int tab, std::string text)
    : Control(std::move(name), container, g, tab), text_(std::move(text)) {
  // Text boxes take the window colours instead of the button-face defaults that Control starts
  // with.
  setForeColor(kColorWindowText);
  setBackColor(kColorWindow);
}

void TextBox::setText(const std::string& text) {
  // Setting the same text fires no Change.
  if (assign(text_, text, Prop::Text)) fire(Change);
}

ComboBox::ComboBox(std::string name, Control* container, Twips g, int tab, std::string text)
    : Control(std::move(name), container, g, tab), text_(std::move(text)) {
  setForeColor(kColorWindowText);
  setBackColor(kColorWindow);
}

void ComboBox::setText(const std::string& text) {
  if (assign(text_, text, Prop::Text)) fire(Change);
}

// Duplicates are kept, and Items is notified on every call.
void ComboBox::addItem(const std::string& item) {
  items_.push_back(item);
  changed(Prop::Items);
}

Slider::Slider(std::string name, Control* container, Twips g, int tab, int min, int max, int value)
    : Control(std::move(name), container, g, tab), min_(min), max_(max), value_(value) {}

void Slider::setValue(int value) {
  // The bounds are inclusive: with 0 to 100, the value 100 passes and 101 raises 380.
  if (value < min_ || value > max_) Raise(Err::InvalidPropertyValue);
  if (assign(value_, value, Prop::Value)) fire(Change);
}

ProgressBar::ProgressBar(std::string name, Control* container, Twips g, int tab, std::string text)
    : Control(std::move(name), container, g, tab), text_(std::move(text)) {}

void ProgressBar::setValue(double value) {
  // Written as a negation so that NaN, which fails both comparisons, raises too.
  if (!(value >= 0 && value <= 100)) Raise(Err::InvalidPropertyValue);
  // Progress changes notify the view but fire no event.
  assign(value_, value, Prop::Value);
}

ListView::ListView(std::string name, Control* container, Twips g, int tab)
    : Control(std::move(name), container, g, tab) {
  setForeColor(kColorWindowText);
  setBackColor(kColorWindow);
}

void ListView::checkPosition(int position) const {
  // On an empty list, every position raises 35600.
  if (position < 1 || position > count()) Raise(Err::IndexOutOfBounds);
}

const std::string& ListView::itemText(int position) const {
  checkPosition(position);
  return items_[position - 1];
}

void ListView::setItemText(int position, const std::string& text) {
  checkPosition(position);
  // An unchanged text sends no Items notification.
  if (items_[position - 1] == text) return;
  items_[position - 1] = text;
  changed(Prop::Items);
}

void ListView::addItem(const std::string& text) {
  items_.push_back(text);
  changed(Prop::Items);
}

void ListView::removeItem(int position) {
  checkPosition(position);
  items_.erase(items_.begin() + (position - 1));
  // The selection is only clamped to the new count: with 3 items and item 3 selected, removing any
  // one leaves 2.
  if (selected_ > count()) selected_ = count();
  changed(Prop::Items);
}

void ListView::clear() {
  items_.clear();
  selected_ = 0;
  changed(Prop::Items);
}

void ListView::setSelectedIndex(int position) {
  // 0 is accepted without a check and means no selection.
  if (position != 0) checkPosition(position);
  assign(selected_, position, Prop::Selection);
}

void ListView::addColumn(const std::string& text) {
  // New columns start 1440 twips wide, which is 96 pixels at 15 twips to the pixel.
  columns_.push_back({text, 1440});
  changed(Prop::Columns);
}

void ListView::setColumnWidth(int column, int width) {
  if (column < 1 || column > static_cast<int>(columns_.size())) Raise(Err::IndexOutOfBounds);
  if (width < 0) Raise(Err::InvalidPropertyValue);
  // Items is notified even when the width is unchanged.
  columns_[column - 1].width = width;
  changed(Prop::Columns);
}

void ListView::ensureVisible(int position) {
  checkPosition(position);
  lastEnsuredVisible_ = position;
  // Scroll is notified on every call, even for the same position, so the view scrolls again.
  changed(Prop::Scroll);
}

void ListView::setMouseIcon(PointerPicture picture) {
  mouseIcon_ = std::move(picture);
  changed(Prop::MouseIcon);
}

ImageBox::ImageBox(std::string name, Control* container, Twips g)
    : Control(std::move(name), container, g, std::nullopt) {}

ImageBox& ImageArray::operator[](int index) {
  // Indexes start at 0. An unloaded slot is null and, like an index past the end, raises 340.
  if (index < 0 || index >= static_cast<int>(elements_.size()) || !elements_[index]) Raise(Err::ArrayElementMissing);
  return *elements_[index];
}

void ImageArray::load(int index) {
  // Element 0 always exists, so index 0 and negative indexes give 360.
  if (index <= 0) Raise(Err::AlreadyLoaded);
  // Growing leaves the gaps null: load(5) with one element makes six slots, 1 to 4 empty.
  if (index >= static_cast<int>(elements_.size())) elements_.resize(index + 1);
  if (elements_[index]) Raise(Err::AlreadyLoaded);
  // Loaded elements are not placed on the window's control tree: nothing shows them.
  elements_[index] = std::make_unique<ImageBox>(name_, nullptr, geometry_);
}

void ImageArray::unload(int index) {
  // Unloading element 0 gives 362; any other absent index raises 340 through the lookup below.
  if (index == 0) Raise(Err::CannotUnload);
  (*this)[index];
  // The vector never shrinks; the slot becomes null and can be loaded again.
  elements_[index].reset();
}

// Counts element 0 as well as every loaded slot.
int ImageArray::loadedCount() const {
  int n = 0;
  for (const auto& e : elements_) n += e ? 1 : 0;
  return n;
}

CommonDialog::CommonDialog(std::string name, Control* container, int maxSize)
    : Control(std::move(name), container, {}, std::nullopt), maxFileSize(maxSize) {}

MenuBar::MenuBar(std::string name) : Control(std::move(name), nullptr, {}, std::nullopt) {}

// Menus become the bar's children and items become the menu's, so reachable() climbs item, menu,
// bar.
Menu::Menu(std::string name, MenuBar* bar, std::string caption) : Control(std::move(name), bar, {}, std::nullopt) {
  setCaption(caption);
}

MenuItem::MenuItem(std::string name, Menu* menu, std::string caption, std::string shortcut, bool beginsGroup)
    : Control(std::move(name), menu, {}, std::nullopt), shortcut_(std::move(shortcut)), beginsGroup_(beginsGroup) {
  setCaption(caption);
}

std::string PlainCaption(const std::string& caption) {
  std::string plain;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Drops the '&' and keeps the character after it: "A&&B" gives "A&B". A lone '&' at the end
    // stays.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

char MnemonicOf(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    // Only the first mark counts. A doubled "&&" is skipped whole, so "Save && &Quit" gives 'q'.
    if (caption[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
    ++i;
  }
  return 0;
}

SkinFramework::SkinFramework(std::string name, Control* container)
    : Control(std::move(name), container, {}, std::nullopt) {}

void SkinFramework::loadSkin(const std::string& path, const std::string& /*iniName*/) {
  // The whole file is read as bytes into the style sheet; the ini name is not used.
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(Err::FileNotFound);
  std::ostringstream text;
  text << in.rdbuf();
  styleSheet_ = text.str();
  // Skin is notified on every load, even of the same content.
  changed(Prop::Skin);
}

void SkinFramework::applyWindow(const Control& /*window*/) {
  // Nothing happens until a style sheet is loaded; the window passed in is not read.
  if (styleSheet_.empty()) return;
  // Once set, applied_ stays true; each call notifies Skin again.
  applied_ = true;
  changed(Prop::Skin);
}

}  // namespace rastelle
