// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpBoxes.h"

#include <cctype>

namespace rastelle {

namespace {

constexpr const char* kLine = "\r\n";

std::string LibraryLine(const LibraryVersion& library) {
  // An empty version means the library was not found on this system.
  return library.name + (library.version.empty() ? ": not found" : " " + library.version);
}

// The window's own keys, beside those of the menus.
constexpr const char* kWindowKeys[] = {
    "Delete: removes the selected file from the list",
    "Tab, Shift+Tab: the next, the previous control",
    "Arrow keys: choose within a group of options",
};

}  // namespace

std::string AboutText(const std::string& productName, const std::vector<LibraryVersion>& libraries) {
  // The version comes from RASTELLE_VERSION. Each library follows "Libraries:" on a line of its
  // own.
  std::string text = productName + " " + RASTELLE_VERSION + kLine + kLine +
                     "Licence: GPL-3.0-or-later (the GNU General Public License, version 3 or later)" + kLine +
                     kLine + "Libraries:";
  for (const LibraryVersion& library : libraries) text += kLine + LibraryLine(library);
  return text;
}

std::string ShortcutsText(const MenuBar& bar) {
  std::string menus, items;
  // Menus without a mnemonic are left out of the Alt list, but their items' shortcuts are still
  // listed.
  for (const Control* menu : bar.children()) {
    if (const char letter = MnemonicOf(menu->caption()))
      menus += std::string(menus.empty() ? "" : ", ") + "Alt+" +
               static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) + " " + PlainCaption(menu->caption());
    for (const Control* child : menu->children()) {
      // Every child of a menu is treated as a MenuItem; items with no shortcut are skipped.
      const auto* item = static_cast<const MenuItem*>(child);
      if (!item->shortcut().empty()) items += PlainCaption(item->caption()) + ": " + item->shortcut() + kLine;
    }
  }
  // Item shortcuts come first, then the menus' Alt letters, then the window's own keys, each on a
  // line of its own.
  std::string text = items + kLine + "Menus: " + menus + "; in a menu, the underlined letter chooses an item";
  for (const char* key : kWindowKeys) text += kLine + std::string(key);
  return text;
}

}  // namespace rastelle
