// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtEnvironment.h"

#include <unistd.h>

#include <QStandardPaths>
#include <chrono>
#include <utility>

#include "platform/Shell.h"
#include "platform/pictures/CodecVersions.h"
#include "sys/WriteThenRename.h"
#include "sys/Spawn.h"

namespace rastelle {

namespace {
// Shell folder numbers and where they are on this desktop.
constexpr std::pair<int, QStandardPaths::StandardLocation> kSpecialFolders[] = {
    {0x00, QStandardPaths::DesktopLocation},   {0x05, QStandardPaths::DocumentsLocation},
    {0x0D, QStandardPaths::MusicLocation},     {0x0E, QStandardPaths::MoviesLocation},
    {0x10, QStandardPaths::DesktopLocation},   {0x14, QStandardPaths::FontsLocation},
    {0x1A, QStandardPaths::AppDataLocation},   {0x27, QStandardPaths::PicturesLocation},
    {0x28, QStandardPaths::HomeLocation},
};

// A helper's first line of output when asked with --version; empty when it cannot say.
std::string HelperVersion(const std::string& program) {
  constexpr std::chrono::seconds kLimit{5};
  const std::optional<std::string> output = OutputOf({program, "--version"}, kLimit);
  if (!output) return {};
  return output->substr(0, output->find('\n'));
}

}  // namespace

std::vector<LibraryVersion> LibraryVersionsBeside(const std::string& programFolder) {
  std::vector<LibraryVersion> versions{{"Qt", qVersion()},
                                       {"poppler", HelperVersion(programFolder + "/rastelle-render")}};
  for (const LibraryVersion& codec : CodecVersions()) versions.push_back(codec);
  versions.push_back({"Ghostscript", HelperVersion(programFolder + "/ps/gskeeper")});
  return versions;
}

std::optional<std::string> QtEnvironment::specialFolderPath(int folderNumber) {
  for (const auto& [number, location] : kSpecialFolders) {
    if (number != folderNumber) continue;
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }
  return std::nullopt;
}


std::string QtEnvironment::tempFolder() {
  if (!work_) work_ = std::make_unique<WorkFolder>();
  return work_->path();
}

void QtEnvironment::endWith(int status) {
  // Every option was stored when it changed; nothing is left to save.
  if (shell_) shell_->endAll();
  RemoveUnfinishedFiles();  // pages being decoded beside their bitmaps
  if (work_) work_->remove();
  ::_exit(status);
}

}  // namespace rastelle
