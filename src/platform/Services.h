// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the program reaches outside itself, handed to the feature code in one bundle.

namespace rastelle {

class Ui;
class SettingsStore;
class Files;
class Environment;
class Pictures;
class Shell;
class Components;
class ConverterHints;
class Documents;
class PreviewDrawings;

struct Services {
  Ui& ui;
  SettingsStore& store;
  Files& files;
  Environment& env;
  Pictures& pictures;
  Shell& shell;
  Components& components;
  ConverterHints* hints = nullptr;  // none: nothing is told ahead
  Documents* documents = nullptr;   // none: no document is read before its conversion
  PreviewDrawings* drawings = nullptr; // none: no page is shown before its conversion
};

}  // namespace rastelle
