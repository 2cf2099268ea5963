// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HotFolder.h"

#include <algorithm>
#include <utility>

#include "app/ConvertCommand.h"
#include "app/WatchedRun.h"
#include "base/PathSeparator.h"
#include "base/Wildcard.h"
#include "input/AddFolder.h"
#include "support/FileHelpers.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

constexpr const char* kDocuments = "*.pdf";  // as a folder added to the list is searched

// True when `path` is `folder` or lies below it; never for no folder.
bool IsIn(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  const std::string p = WithoutTrailingSeparators(path), f = WithoutTrailingSeparators(folder);
  return p == f || (p.starts_with(f) && (f == kSepText || p[f.size()] == kSep));
}

// `folder` with one separator at its end.
std::string AsFolder(const std::string& folder) { return folder.ends_with(kSep) ? folder : folder + kSep; }

// How long the watch waits for news before it looks for a stop signal that came just before
// the wait began (one that comes during it ends the wait at once).
constexpr std::chrono::milliseconds kQuietWait{1000};

// The documents remembered before the first look for those gone; after each look, twice as
// many as are left, so that each document is looked at a few times at most.
constexpr std::size_t kRememberedBeforeForgetting = 4096;

}  // namespace

HotFolderQueue::HotFolderQueue(Context& ctx, FolderWatch& watch, std::string root, std::string leftOut)
    : ctx_(ctx), watch_(watch), root_(WithoutTrailingSeparators(std::move(root))),
      leftOut_(WithoutTrailingSeparators(std::move(leftOut))), forgetAt_(kRememberedBeforeForgetting) {}

void HotFolderQueue::Start() {
  watch_.watch(root_);  // first: what comes while the tree is looked through is told
  Scan(root_);
}

bool HotFolderQueue::Takes(const std::string& path) {
  if (!IsIn(path, root_) || IsIn(path, leftOut_)) return false;
  return MatchesPattern(FileNameOnly(path), kDocuments) && ScanTakesFile(ctx_, path);
}

void HotFolderQueue::Offer(const std::string& path) {
  if (queued_.contains(path) || !Takes(path)) return;
  // Told again without being written again (a scan after lost changes, a close with nothing
  // written): converted once is enough.
  if (const auto done = converted_.find(path); done != converted_.end() && watch_.version(path) == done->second)
    return;
  queued_.insert(path);
  waiting_.push_back(path);
}

void HotFolderQueue::Scan(const std::string& folder) {
  if (IsIn(folder, leftOut_)) return;
  std::vector<std::string> folders{AsFolder(folder)};
  GetSubDirectories2016(ctx_, folders, true);
  for (const std::string& entry : folders) {
    if (IsIn(entry, leftOut_)) continue;
    for (const std::string& name : ListFolderFiles(ctx_, entry, kDocuments)) {
      const std::string path = CollapseBackslashes(entry + name);
      if (!watch_.beingWritten(path)) Offer(path);
    }
  }
}

HotFolderQueue::Heard HotFolderQueue::Take(std::chrono::milliseconds wait) {
  Heard heard = Heard::Changes;
  for (const FolderWatch::Change& change : watch_.next(wait)) {
    switch (change.kind) {
      case FolderWatch::Change::Kind::Written:
        Offer(change.path);
        break;
      case FolderWatch::Change::Kind::FolderMade:
        Scan(change.path);
        break;
      case FolderWatch::Change::Kind::Overflowed:
        Scan(root_);
        heard = Heard::LookedAgain;
        break;
      case FolderWatch::Change::Kind::Gone:
        return Heard::FolderGone;
    }
  }
  return heard;
}

std::optional<HotFolderQueue::Document> HotFolderQueue::Next() {
  while (!waiting_.empty()) {
    Document document{waiting_.front(), {}};
    waiting_.pop_front();
    queued_.erase(document.path);
    const std::optional<FileVersion> version = watch_.version(document.path);
    // Opened for writing again while it waited: it comes again when closed.
    if (version && watch_.beingWritten(document.path)) continue;
    const std::string folder = FolderOnly(document.path), top = AsFolder(root_);
    document.foundIn = folder.size() > top.size() ? folder.substr(top.size()) : std::string();
    document.gone = !version;
    if (version) converted_[document.path] = *version;
    ForgetGone();
    return document;
  }
  return std::nullopt;
}

void HotFolderQueue::ForgetGone() {
  if (converted_.size() < forgetAt_) return;
  // One that comes back is converted again, as any document the queue has not seen.
  std::erase_if(converted_, [this](const auto& document) { return !watch_.version(document.first); });
  forgetAt_ = std::max(kRememberedBeforeForgetting, 2 * converted_.size());
}

int ConvertWatched(Console& console, Form1& form, RunReport& report, const CommandLine& line, HotFolderQueue& queue,
                   const std::string& shownFolder) {
  console.holdBack("Done.");  // said after every document, it would say nothing
  console.line("Watching " + shownFolder + " for PDF files; Ctrl-C or SIGTERM ends the watch", false);
  int turns = 0;
  for (;;) {
    switch (queue.Take(queue.waiting() > 0 ? std::chrono::milliseconds(0) : kQuietWait)) {
      case HotFolderQueue::Heard::FolderGone:
        console.line("rastelle-studio: the watched folder " + shownFolder + " was removed or moved away", true);
        return kExitFailed;
      case HotFolderQueue::Heard::LookedAgain:
        console.line("rastelle-studio: more changes came at once than could be told one by one; " + shownFolder +
                         " was looked through again",
                     false);
        break;
      case HotFolderQueue::Heard::Changes:
        break;
    }
    console.doEvents();
    const std::optional<HotFolderQueue::Document> document = queue.Next();
    if (!document) continue;
    const int number = ++turns, known = number + static_cast<int>(queue.waiting());
    if (document->gone) {
      console.line(std::to_string(number) + "/" + std::to_string(known) + " " + FileNameOnly(document->path) +
                       ": removed before its turn, skipped",
                   false);
      continue;
    }
    form.pdfList.clear();
    form.fileList.Append(document->path, document->foundIn);
    console.forgetSaid();
    ConvertListed(console, form, report, line, [&](int) { return std::pair(number, known); });
  }
}

}  // namespace rastelle
