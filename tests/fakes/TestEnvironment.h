// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bundle of services for tests: scripted dialogs, settings in memory, the real file
// system, a program folder and desktop of the test's choosing.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fakes/FakeUi.h"
#include "fakes/MemorySettings.h"
#include "platform/Components.h"
#include "platform/Environment.h"
#include "platform/components/BuiltInComponents.h"
#include "platform/components/RendererDocuments.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/KeeperHints.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "support/Context.h"

#ifndef CMD_PATH
#define CMD_PATH "rastelle-cmd"
#endif
#ifndef RENDER_PATH
#define RENDER_PATH "rastelle-render"
#endif

namespace rastelle::test {

class FakeEnvironment : public Environment {
 public:
  std::optional<std::string> specialFolderPath(int folderNumber) override {
    if (folderNumber == 0) return desktop;
    return std::nullopt;
  }
  std::string programFolder() override { return programDir; }
  std::string tempFolder() override { return temp; }
  void endProgram() override { ++endRequests; }
  std::vector<LibraryVersion> libraryVersions() override { return libraries; }

  std::optional<std::string> desktop = std::string("/home/ann/Desktop");
  std::string programDir = "/nonexistent/program";
  std::string temp = "/nonexistent/temp";
  int endRequests = 0;
  std::vector<LibraryVersion> libraries;
};

// A fresh temporary folder, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

// The real hints, remembering what they told the converters about the document to come.
class RecordedHints : public KeeperHints {
 public:
  void tellNextDocument(const std::string& directory, const std::string& document) override {
    told.emplace_back(directory, document);
    KeeperHints::tellNextDocument(directory, document);
  }
  std::vector<std::pair<std::string, std::string>> told;
};

struct TestServices {
  TestServices() { AddBuiltInComponents(components, files, {RENDER_PATH, [this] { ui.doEvents(); }}); }
  FakeUi ui;
  MemorySettings store;
  PosixFiles files;
  FakeEnvironment env;
  FilePictures pictures;
  PosixShell shell{CMD_PATH};
  RecordedHints hints;
  Components components;
  RendererDocuments documents{{RENDER_PATH, [this] { ui.doEvents(); }}};
  Context ctx{Services{ui, store, files, env, pictures, shell, components, &hints, &documents}};
};

}  // namespace rastelle::test
