// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/AddFolder.h"

#include <algorithm>

#include "base/PathSeparator.h"
#include "platform/Components.h"
#include "platform/Files.h"
#include "platform/Ui.h"
#include "support/ErrorReport.h"
#include "support/FileHelpers.h"
#include "support/Locations.h"
#include "support/PathHelpers.h"
#include "support/Settings.h"

namespace rastelle {

namespace {

constexpr int kHiddenSystemFolder = 22;            // folder + system + hidden
constexpr int kHiddenSystemReparsePoint = 1046;    // the same, and a reparse point
constexpr int kHiddenArchiveFile = 34;             // hidden + archive, nothing else

bool IsRoot(const std::string& folder) { return !folder.empty() && folder.find_first_not_of(kSep) == std::string::npos; }

bool LooksInto(int attributes, bool root) {
  return (attributes != kHiddenSystemFolder && attributes != kHiddenSystemReparsePoint) || root;
}

// Any name the file system holds can be opened here, '?', control characters and bytes
// that are not UTF-8 included: only the names that are no folder of their own are left out.
bool AcceptsSubfolderName(const std::string& name) {
  return name.size() < kMaxPathLength && name != "." && name != "..";
}

// True for a link to `folder` itself or to a folder above it: following it would walk the
// same tree again and again, deeper each time, until the path length runs out.
bool LeadsBackUp(Context& ctx, const std::string& folder, FolderObject& sub) {
  try {
    if (!(sub.Attributes() & attr::kReparsePoint)) return false;
    const std::string target = ctx.sys.files.canonicalPath(folder + sub.name());
    for (std::string way = folder; !way.empty(); way = FolderOnly(way.substr(0, way.size() - 1)))
      if (ctx.sys.files.canonicalPath(way) == target) return true;
  } catch (const Failure&) {
  }
  return false;
}

}  // namespace

void GetSubDirectories2016(Context& ctx, std::vector<std::string>& folders, bool recurse) {
  Guard g(ctx, location::kFolderScan);
  std::shared_ptr<FileSystemObject> fso;
  g.step(100, [&] { fso = CreateObject<FileSystemObject>(ctx.sys.components, FileSystemObject::kProgId); });
  std::vector<std::string> below;  // 104

  // Walk the entries as they were: one taken out below does not shift the walk.
  const std::vector<std::string> entries = folders;
  for (const std::string& folder : entries) {  // 106
    if (!g.test(108, [&] { return GetAttrQuiet(ctx, folder); })) continue;
    if (!g.test(110, [&] { return folder.size() < kMaxPathLength; })) continue;
    std::shared_ptr<FolderObject> object;
    g.step(112, [&] { object = Use(fso).GetFolder(folder); });
    g.step(114, [&] { ctx.sys.ui.doEvents(); });
    if (!g.test(116, [&] {
          const int attributes = Use(object).Attributes();
          return LooksInto(attributes, object->IsRootFolder());
        }))
      continue;
    try {
      for (const auto& sub : Use(object).SubFolders()) {  // 118
        ctx.sys.ui.doEvents();                            // 120
        const std::string name = sub->name();             // 122
        if (AcceptsSubfolderName(name) && !LeadsBackUp(ctx, folder, *sub))  // 124 to 130
          below.push_back(folder + name + kSep);                             // 132, 134
      }
    } catch (const Failure& f) {  // 138 to 148: a folder that cannot be listed leaves the list
      if (f.number == static_cast<long>(Err::PermissionDenied) || f.number == static_cast<long>(Err::PathNotFound)) {
        auto it = std::find(folders.begin(), folders.end(), folder);
        if (it != folders.end()) folders.erase(it);
      }
      ctx.err.clear();
    } catch (...) {
      ctx.err.clear();
    }
  }

  if (g.test(150, [&] { return recurse && !below.empty(); }))
    g.step(150, [&] { GetSubDirectories2016(ctx, below, true); });

  for (const std::string& folder : below) {  // 152
    if (!g.test(154, [&] { return GetAttrQuiet(ctx, folder); })) continue;
    g.step(156, [&] { ctx.sys.ui.doEvents(); });
    if (g.test(158, [&] { return LooksInto(ctx.sys.files.attributes(folder), IsRoot(folder)); }))
      g.step(160, [&] { folders.push_back(folder); });
  }
}

namespace {
// The part of `folder` below `top` ("a/b/"), both as the scan gives them.
std::string Below(const std::string& top, const std::string& folder) {
  const std::string inside = folder + kSep;
  return inside.starts_with(top) ? inside.substr(top.size()) : std::string();
}
}  // namespace

bool ScanTakesFile(Context& ctx, const std::string& path) {
  if (!FileExistsAny(ctx, path)) return false;
  try {
    return ctx.sys.files.attributes(path) != kHiddenArchiveFile;
  } catch (const Failure&) {
    return false;
  }
}

void AppendFolderFiles(Context& ctx, FileList& list, const std::vector<std::string>& folders,
                       const std::string& pattern, Guard* guard) {
  auto step = [&](int line, const auto& body) {
    if (guard)
      guard->step(line, body);
    else
      body();
  };
  for (const std::string& entry : folders) {  // 124
    std::string folder;
    std::vector<std::string> names;
    step(126, [&] { folder = entry.substr(0, entry.size() - 1); });
    step(128, [&] { names = ListFolderFiles(ctx, folder, pattern); });
    // Every name is a file of the user's here, also one that starts with '~' (no program on
    // this system marks its scratch files so).
    for (const std::string& name : names) {  // 130 to 132
      const std::string path = folder + kSep + name;  // 134
      // 138: a file that vanished after the listing is skipped like one that does not open.
      step(138, [&] {
        if (ScanTakesFile(ctx, path)) list.Append(CollapseBackslashes(path), Below(folders.front(), folder));
      });
    }
  }
}

void AddFolder::AddFolderButton_Click() {
  Guard g(ctx_, location::kAddFolderClick);
  std::string extension, answer, chosen;
  g.step(100, [&] { extension = GetSetting(ctx_, key::kExtension, "pdf"); });
  g.step(100, [&] {
    answer = ctx_.sys.ui.inputBox(
        "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)",
        ctx_.app.title, extension);
  });
  if (g.test(102, [&] { return answer.empty(); })) return;
  g.step(104, [&] { SaveSetting(ctx_, key::kExtension, answer); });
  g.step(106, [&] { chosen = BrowseForFolder(ctx_, "Please select folder:", GetSetting(ctx_, key::kLastFolder, "")); });
  if (g.test(108, [&] { return chosen.empty(); })) return;
  g.step(110, [&] { lastFolder_ = chosen; });
  g.step(112, [&] { SaveSetting(ctx_, key::kLastFolder, chosen); });
  g.step(118, [&] { form_.setMousePointer(pointer::kHourglass); });
  std::vector<std::string> folders;
  g.step(120, [&] { folders = {chosen + kSep}; });
  g.step(122, [&] { GetSubDirectories2016(ctx_, folders, true); });
  AppendFolderFiles(ctx_, list_, folders, "*." + answer, &g);
  g.step(142, [&] { form_.setMousePointer(pointer::kDefault); });
}

}  // namespace rastelle
