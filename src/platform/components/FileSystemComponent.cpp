// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/FileSystemComponent.h"

#include "base/Errors.h"
#include "base/PathSeparator.h"

namespace rastelle {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  // The root is kSepText alone, so a name joins it with no second separator.
  return folder == kSepText ? folder + name : folder + kSep + name;
}

class Folder : public FolderObject {
 public:
  Folder(Files& files, std::string path) : files_(files), path_(std::move(path)) {}
  int Attributes() override { return files_.attributes(path_); }
  bool IsRootFolder() override { return path_ == kSepText; }
  std::vector<std::shared_ptr<FolderObject>> SubFolders() override {
    std::vector<std::shared_ptr<FolderObject>> out;
    for (const std::string& name : files_.listFolders(path_)) out.push_back(std::make_shared<Folder>(files_, Join(path_, name)));
    return out;
  }
  std::string name() override {
    auto sep = path_.rfind(kSep);
    // The root's name is empty; any other folder's is the text after its last separator.
    return path_ == kSepText ? std::string{} : path_.substr(sep + 1);
  }

 private:
  Files& files_;
  std::string path_;
};

}  // namespace

bool FileSystemComponent::IsFolder(const std::string& path) {
  try {
    // Any Failure from reading attributes, as for a missing path, means not a folder.
    return (files_.attributes(path) & attr::kDirectory) != 0;
  } catch (const Failure&) {
    return false;
  }
}

void FileSystemComponent::CopyFolder(const std::string& sourceText, const std::string& destinationText) {
  // Trailing separators are removed so Join never doubles them.
  const std::string source = WithoutTrailingSeparators(sourceText);
  const std::string destination = WithoutTrailingSeparators(destinationText);
  if (!IsFolder(source)) Raise(Err::PathNotFound);
  // The destination is made first, then its files are copied and each subfolder is copied
  // recursively, depth first.
  files_.makeFolder(destination);
  for (const std::string& name : files_.listFiles(source, "*")) files_.copyFile(Join(source, name), Join(destination, name));
  for (const std::string& name : files_.listFolders(source)) CopyFolder(Join(source, name), Join(destination, name));
}

std::shared_ptr<FolderObject> FileSystemComponent::GetFolder(const std::string& pathText) {
  const std::string path = WithoutTrailingSeparators(pathText);
  // A path that exists but is a file also raises PathNotFound.
  if (!IsFolder(path)) Raise(Err::PathNotFound);
  return std::make_shared<Folder>(files_, path);
}

}  // namespace rastelle
