// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/AddFolder.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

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

// One pass of the scan over a list of folders: every folder is listed here and nowhere else.
class FolderScan {
 public:
  FolderScan(Context& ctx, Guard& g, std::vector<UnreadFolder>* unread) : ctx_(ctx), g_(g), unread_(unread) {}

  // What listing a level gave: the folders found directly inside its entries, in order, and
  // the entries that could not be listed and so leave the list.
  struct Level {
    std::vector<std::string> below;
    std::vector<std::string> takenOut;
  };

  void Start() {
    g_.step(100, [&] { fso_ = CreateObject<FileSystemObject>(ctx_.sys.components, FileSystemObject::kProgId); });
  }

  // `accepted`: the entries passed Accepted() just now, so their existence and attributes
  // are not asked again.
  Level List(const std::vector<std::string>& entries, bool accepted) {
    Level level;
    for (const std::string& folder : entries) ListInto(folder, accepted, level);  // 106
    return level;
  }

  // The found folders that the list takes: existing ones that may be looked into.
  std::vector<std::string> Accepted(const std::vector<std::string>& found) {
    std::vector<std::string> accepted;
    for (const std::string& folder : found) {  // 152
      if (!g_.test(154, [&] { return GetAttrQuiet(ctx_, folder); })) continue;
      g_.step(156, [&] { ctx_.sys.ui.doEvents(); });
      if (g_.test(158, [&] { return LooksInto(ctx_.sys.files.attributes(folder), IsRoot(folder)); }))
        g_.step(160, [&] { accepted.push_back(folder); });
    }
    return accepted;
  }

 private:
  void ListInto(const std::string& folder, bool accepted, Level& level) {
    if (!accepted && !g_.test(108, [&] { return GetAttrQuiet(ctx_, folder); })) return;
    if (!g_.test(110, [&] { return folder.size() < kMaxPathLength; })) return;
    std::shared_ptr<FolderObject> object;
    g_.step(112, [&] { object = Use(fso_).GetFolder(folder); });
    g_.step(114, [&] { ctx_.sys.ui.doEvents(); });
    if (!accepted && !g_.test(116, [&] {
          const int attributes = Use(object).Attributes();
          return LooksInto(attributes, object->IsRootFolder());
        }))
      return;
    try {
      for (const auto& sub : Use(object).SubFolders()) {  // 118
        ctx_.sys.ui.doEvents();                            // 120
        const std::string name = sub->name();              // 122
        if (AcceptsSubfolderName(name) && !LeadsBackUp(ctx_, folder, *sub))  // 124 to 130
          level.below.push_back(folder + name + kSep);                        // 132, 134
      }
    } catch (const Failure& f) {  // 138 to 148: a folder that cannot be listed leaves the list
      if (f.number == static_cast<long>(Err::PermissionDenied) || f.number == static_cast<long>(Err::PathNotFound))
        level.takenOut.push_back(folder);
      // One that is gone holds nothing to miss; one that was never got was reported at 112.
      if (unread_ && object && f.number != static_cast<long>(Err::PathNotFound))
        unread_->push_back({WithoutTrailingSeparators(folder), f.description});
      ctx_.err.clear();
    } catch (...) {
      ctx_.err.clear();
    }
  }

  Context& ctx_;
  Guard& g_;
  std::vector<UnreadFolder>* unread_;
  std::shared_ptr<FileSystemObject> fso_;
};

// Takes out of `list`, for each of `paths`, the first entry still there that equals it.
void TakeOut(std::vector<std::string>& list, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::unordered_map<std::string_view, int> left;
  for (const std::string& path : paths) ++left[path];
  std::vector<std::string> kept;
  kept.reserve(list.size());
  for (std::string& entry : list) {
    const auto it = left.find(entry);
    if (it != left.end() && it->second > 0)
      --it->second;
    else
      kept.push_back(std::move(entry));
  }
  list = std::move(kept);
}

}  // namespace

// Breadth-first, one level at a time: a level is listed once, the folders found in it are
// sorted out once, and the next level is what they hold. Listing each level again for every
// level above it would make a deep tree cost the cube of its depth.
void GetSubDirectories2016(Context& ctx, std::vector<std::string>& folders, bool recurse,
                           std::vector<UnreadFolder>* unread) {
  Guard g(ctx, location::kFolderScan);
  FolderScan scan(ctx, g, unread);
  scan.Start();
  // 104: the entries as they were; one taken out does not shift the walk.
  FolderScan::Level level = scan.List(std::vector<std::string>(folders), false);
  TakeOut(folders, level.takenOut);
  for (;;) {
    std::vector<std::string> accepted = scan.Accepted(level.below);
    if (!recurse || accepted.empty()) {  // 150
      folders.insert(folders.end(), accepted.begin(), accepted.end());
      return;
    }
    level = scan.List(accepted, true);
    TakeOut(accepted, level.takenOut);
    folders.insert(folders.end(), std::make_move_iterator(accepted.begin()), std::make_move_iterator(accepted.end()));
  }
}

std::string UnreadFoldersNote(const std::vector<UnreadFolder>& unread) {
  constexpr std::size_t kNamed = 10;  // a box of a thousand lines helps no one
  std::string text = unread.size() == 1 ? "This folder could not be read, so its files were not added:\r"
                                        : "These folders could not be read, so their files were not added:\r";
  for (std::size_t i = 0; i < unread.size() && i < kNamed; ++i)
    text += "\r" + unread[i].path + " (" + unread[i].why + ")";
  if (unread.size() > kNamed) text += "\rand " + std::to_string(unread.size() - kNamed) + " more";
  return text;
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
  std::vector<UnreadFolder> unread;
  g.step(122, [&] { GetSubDirectories2016(ctx_, folders, true, &unread); });
  AppendFolderFiles(ctx_, list_, folders, "*." + answer, &g);
  g.step(142, [&] { form_.setMousePointer(pointer::kDefault); });
  if (!unread.empty()) g.step(144, [&] { MsgBox(ctx_, UnreadFoldersNote(unread)); });
}

}  // namespace rastelle
