// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FileHelpers.h"

#include <algorithm>

#include "base/PathSeparator.h"
#include "base/Wildcard.h"
#include "platform/Files.h"
#include "platform/Ui.h"
#include "support/PathHelpers.h"

namespace rastelle {

// Existence is judged by whether modificationTime succeeds; any exception gives false.
bool HasFile(Context& ctx, const std::string& path) {
  try {
    ctx.sys.files.modificationTime(path);
    return true;
  } catch (...) {
    return false;
  }
}

bool GetAttrQuiet(Context& ctx, const std::string& path) {
  try {
    // Tests only the kDirectory bit of the attribute mask.
    return (ctx.sys.files.attributes(path) & attr::kDirectory) != 0;
  } catch (...) {
    return false;
  }
}

bool FileExistsAny(Context& ctx, const std::string& path) {
  // The empty text is answered before the files service is asked.
  if (path.empty()) return false;
  try {
    return ctx.sys.files.openExisting(path);
  } catch (...) {
    return false;
  }
}

// A last part without wildcards is deleted as the whole pattern, with no listing. Otherwise the
// folder is listed ("." when there is none) and each match is deleted as folder + match. The inner
// try lets the rest go on after one refusal, and the outer one swallows listing failures.
void DeleteFilesQuietly(Context& ctx, const std::string& pattern) {
  try {
    ctx.sys.ui.doEvents();
    const std::string folder = FolderOnly(pattern);
    const std::string name = FileNameOnly(pattern);
    if (!HasWildcards(name)) {
      ctx.sys.files.deleteFile(pattern);
      return;
    }
    for (const std::string& match : ctx.sys.files.listFiles(folder.empty() ? "." : folder, name)) {
      try {
        ctx.sys.files.deleteFile(folder + match);
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

// No wildcard test is made, so a name holding '*' or '?' is deleted as it stands.
void DeleteFileQuietly(Context& ctx, const std::string& path) {
  try {
    ctx.sys.ui.doEvents();
    ctx.sys.files.deleteFile(path);
  } catch (...) {
  }
}

// A leading separator is kept and empty parts are skipped. For example, "/a//b/" checks "/a" and
// then "/a/b", making only those whose kind is Missing. makeFolder failures propagate.
void MakeFolderTree(Context& ctx, const std::string& folder) {
  std::string path = folder.starts_with(kSep) ? std::string(1, kSep) : std::string();
  for (const std::string& part : SplitText(folder, kSep)) {
    if (part.empty()) continue;
    path += part;
    if (ctx.sys.files.kind(path) == FileKind::Missing) ctx.sys.files.makeFolder(path);
    path += kSep;
  }
}

std::vector<std::string> ListFolderFiles(Context& ctx, std::string folder, const std::string& pattern) {
  // A missing trailing separator is added so that folder + name forms a path, e.g. "out" becomes
  // "out/".
  if (folder.empty() || folder.back() != kSep) folder += kSep;
  std::vector<std::string> names = ctx.sys.files.listFiles(folder, pattern);
  // Names that do not open as existing files are dropped.
  std::erase_if(names, [&](const std::string& name) { return !FileExistsAny(ctx, folder + name); });
  return names;
}

void WriteTextFile(Context& ctx, const std::string& path, const std::string& text) {
  // Always ends the text with CR LF.
  ctx.sys.files.writeFile(path, text + "\r\n");
}

bool FindInList(const ListView& list, const std::string& path) {
  // An exact, case-sensitive comparison with every item, in list order.
  return std::find(list.items().begin(), list.items().end(), path) != list.items().end();
}

}  // namespace rastelle
