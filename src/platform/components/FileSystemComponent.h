// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Components.h"
#include "platform/Files.h"

namespace rastelle {

// The file-system object over the program's Files service.
class FileSystemComponent : public FileSystemObject {
 public:
  explicit FileSystemComponent(Files& files) : files_(files) {}
  void CopyFolder(const std::string& source, const std::string& destination) override;
  std::shared_ptr<FolderObject> GetFolder(const std::string& path) override;

 private:
  bool IsFolder(const std::string& path);
  Files& files_;
};

}  // namespace rastelle
