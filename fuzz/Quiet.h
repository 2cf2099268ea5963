// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Services for the fuzzing harnesses: boxes answer OK without showing anything, settings
// live in memory (the tests' store), and nothing outside the process is started.

#include <optional>
#include <string>

#include "fakes/MemorySettings.h"
#include "platform/Components.h"
#include "platform/Environment.h"
#include "platform/Ui.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "support/Context.h"

namespace rastelle::fuzz {

// Every box answers OK, and input boxes, open dialogs and folder pickers return empty text, so a
// caller always sees no entry and no choice; event pumping and sleeps return at once.
class QuietUi : public Ui {
 public:
  MsgResult messageBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override { return MsgResult::OK; }
  std::string inputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string showOpen(const OpenFileRequest&) override { return {}; }
  std::string pickFolder(const std::string&, const std::string&) override { return {}; }
  void doEvents() override {}
  void sleepMs(int) override {}
  ScreenPoint cursorPos() override { return {}; }
};

// No special folder is found and the program and temp folders point under /nonexistent; endProgram
// returns, so the code after a request to end keeps running.
class NowhereEnvironment : public Environment {
 public:
  std::optional<std::string> specialFolderPath(int) override { return std::nullopt; }
  std::string programFolder() override { return "/nonexistent/program"; }
  std::string tempFolder() override { return "/nonexistent/temp"; }
  void endProgram() override {}
};

// Members are built in declaration order, so ctx must stay last: its Services takes each member
// above it, which must already exist.
struct QuietServices {
  QuietUi ui;
  test::MemorySettings store;
  PosixFiles files;
  NowhereEnvironment env;
  FilePictures pictures;
  PosixShell shell{"/nonexistent/rastelle-cmd"};
  Components components;
  Context ctx{Services{ui, store, files, env, pictures, shell, components}};
};

}  // namespace rastelle::fuzz
