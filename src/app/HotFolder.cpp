// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HotFolder.h"

#include <algorithm>
#include <utility>

#include "app/ConvertCommand.h"
#include "app/WatchedRun.h"
#include "base/PathSeparator.h"
#include "base/Wildcard.h"
#include "platform/Environment.h"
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

// A file of another user that does not end as a PDF does may be cut short by a writer that
// pauses: it waits this many settle times more for the rest before it is taken as it is.
constexpr int kUnfinishedPatience = 30;

// A whole PDF ends with its end-of-file marker, in its last kilobyte.
bool EndsAsPdf(const std::string& tail) { return tail.find("%%EOF") != std::string::npos; }

struct KindText {
  EntryKind kind;
  const char* text;
};
constexpr KindText kLeftAlone[] = {
    {EntryKind::Link, "a symbolic link"},
    {EntryKind::LinkToFolder, "a symbolic link to a folder"},
    {EntryKind::Pipe, "a named pipe (FIFO)"},
    {EntryKind::Device, "a device"},
    {EntryKind::Socket, "a socket"},
    {EntryKind::Folder, "a folder"},
    {EntryKind::Elsewhere, "a file on another file system"},
};

std::string LeftAloneText(EntryKind kind) {
  for (const KindText& k : kLeftAlone)
    if (k.kind == kind) return k.text;
  return {};
}

}  // namespace

HotFolderQueue::HotFolderQueue(Context& ctx, FolderWatch& watch, std::string root, std::string leftOut,
                               std::chrono::milliseconds settle, Clock clock)
    : ctx_(ctx), watch_(watch), root_(WithoutTrailingSeparators(std::move(root))),
      leftOut_(WithoutTrailingSeparators(std::move(leftOut))), settle_(settle), clock_(std::move(clock)),
      forgetAt_(kRememberedBeforeForgetting) {}

void HotFolderQueue::Start() {
  watch_.watch(root_);  // what the tree holds is told first, and what comes meanwhile after it
  Take(std::chrono::milliseconds(0));
}

bool HotFolderQueue::Takes(const std::string& path) const {
  if (!IsIn(path, root_) || IsIn(path, leftOut_)) return false;
  const std::string name = FileNameOnly(path);
  return !name.starts_with('.') && MatchesPattern(name, kDocuments);  // hidden files left out, as the scan does
}

void HotFolderQueue::Enqueue(const std::string& path) {
  if (!queued_.insert(path).second) return;
  waiting_.push_back(path);
}

void HotFolderQueue::Offer(const std::string& path, bool found) {
  if (queued_.contains(path)) return;
  if (!Takes(path)) {
    // A folder reached by a link is never walked into; it is named, whatever its name.
    if (IsIn(path, root_) && !IsIn(path, leftOut_) && watch_.kind(path) == EntryKind::LinkToFolder) Enqueue(path);
    return;
  }
  const std::optional<FileVersion> version = watch_.version(path);
  if (!version) {
    if (watch_.kind(path) != EntryKind::Missing) Enqueue(path);  // named at its turn
    return;
  }
  // Told again without being written again (a walk after lost changes, a close with nothing
  // written): converted once is enough.
  if (const auto done = converted_.find(path); done != converted_.end() && done->second.version == *version) return;
  switch (watch_.beingWritten(path)) {
    case Writing::Yes:
      if (found) return;  // its close will be told
      return;             // opened for writing again since: likewise
    case Writing::Unknown: {
      const auto settling = settling_.find(path);
      if (settling == settling_.end() || settling->second.version != *version) settling_[path] = {*version, clock_()};
      return;
    }
    case Writing::No:
      return Enqueue(path);
  }
}

std::chrono::milliseconds HotFolderQueue::SettleTime(const Settling& settling) const {
  return settling.unfinished ? settle_ * kUnfinishedPatience : settle_;
}

void HotFolderQueue::Settle() {
  const auto now = clock_();
  for (auto it = settling_.begin(); it != settling_.end();) {
    const std::optional<FileVersion> version = watch_.version(it->first);
    if (!version) {
      Enqueue(it->first);  // gone, or no longer a regular file: said at its turn
      it = settling_.erase(it);
    } else if (*version != it->second.version) {
      it->second = {*version, now, false};  // written again: the wait starts again
      ++it;
    } else if (now - it->second.since >= SettleTime(it->second)) {
      settled_[it->first] = it->second;
      Enqueue(it->first);
      it = settling_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<std::chrono::milliseconds> HotFolderQueue::untilSettled() const {
  std::optional<std::chrono::milliseconds> first;
  const auto now = clock_();
  for (const auto& [path, settling] : settling_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(settling.since + SettleTime(settling) - now);
    const auto wait = std::max(left, std::chrono::milliseconds(0));
    if (!first || wait < *first) first = wait;
  }
  return first;
}

HotFolderQueue::Heard HotFolderQueue::Take(std::chrono::milliseconds wait) {
  Heard heard = Heard::Changes;
  for (const FolderWatch::Change& change : watch_.next(wait)) {
    switch (change.kind) {
      case FolderWatch::Change::Kind::Written:
        Offer(change.path, false);
        break;
      case FolderWatch::Change::Kind::Found:
        Offer(change.path, true);
        break;
      case FolderWatch::Change::Kind::FolderMade:
        named_.erase("folder:" + change.path);  // one that could not be read may be named again
        break;
      case FolderWatch::Change::Kind::Unreadable:
        if (!IsIn(change.path, leftOut_) && named_.insert("folder:" + change.path).second)
          unreadable_.emplace_back(change.path, change.why);
        break;
      case FolderWatch::Change::Kind::Overflowed:
        heard = Heard::LookedAgain;
        break;
      case FolderWatch::Change::Kind::Gone:
        return Heard::FolderGone;
    }
  }
  Settle();
  return heard;
}

std::optional<HotFolderQueue::Document> HotFolderQueue::Next() {
  if (!unreadable_.empty()) {
    Document folder;
    folder.path = unreadable_.front().first;
    folder.unreadable = unreadable_.front().second;
    unreadable_.pop_front();
    return folder;
  }
  while (!waiting_.empty()) {
    Document document;
    document.path = waiting_.front();
    waiting_.pop_front();
    queued_.erase(document.path);
    // Taken once it settled: its writer could not be told.
    Settling settled{};
    const bool unknownWriter = settled_.contains(document.path);
    if (unknownWriter) settled = settled_[document.path];
    settled_.erase(document.path);
    // Opened for writing again while it waited: it comes again when closed.
    if (watch_.version(document.path) && watch_.beingWritten(document.path) == Writing::Yes) continue;
    const std::string folder = FolderOnly(document.path), top = AsFolder(root_);
    document.foundIn = folder.size() > top.size() ? folder.substr(top.size()) : std::string();
    const std::string copies = ctx_.sys.env.tempFolder() + kSep + "watched";
    try {
      ctx_.sys.files.makeFolder(copies);
    } catch (const Failure& f) {
      document.failure = "no copy can be made to convert from: " + f.description;
      return document;
    }
    document.copy = copies + kSep + FileNameOnly(document.path);
    const FolderWatch::Taken taken = watch_.take(document.path, document.copy);
    if (taken.kind == EntryKind::Missing) {
      document.gone = true;
      return document;
    }
    if (taken.kind != EntryKind::Regular) {
      document.leftAlone = LeftAloneText(taken.kind);
      if (!named_.insert(document.leftAlone + ":" + document.path).second) continue;  // said already
      return document;
    }
    named_.erase(LeftAloneText(EntryKind::Link) + ":" + document.path);
    if (!taken.error.empty()) {
      document.failure = taken.error;
      return document;
    }
    if (!taken.version || (unknownWriter && *taken.version != settled.version)) {
      // Written while it was copied, or since it settled: taken when it is still again.
      if (const std::optional<FileVersion> now = watch_.version(document.path); now && unknownWriter)
        settling_[document.path] = {*now, clock_(), false};
      continue;
    }
    if (unknownWriter && !EndsAsPdf(taken.tail)) {
      if (!settled.unfinished) {
        settling_[document.path] = {*taken.version, settled.since, true};
        continue;
      }
      document.unfinished = true;
    }
    const auto done = converted_.find(document.path);
    document.again = done != converted_.end();
    converted_[document.path].version = *taken.version;
    ForgetGone();
    return document;
  }
  return std::nullopt;
}

bool HotFolderQueue::ReplacedSince(const Document& document) {
  const auto done = converted_.find(document.path);
  if (done == converted_.end()) return false;
  const std::optional<FileVersion> now = watch_.version(document.path);
  return now && *now != done->second.version;
}

void HotFolderQueue::ForgetGone() {
  if (converted_.size() < forgetAt_) return;
  // One that comes back is converted again, as any document the queue has not seen.
  std::erase_if(converted_, [this](const auto& document) { return !watch_.version(document.first); });
  forgetAt_ = std::max(kRememberedBeforeForgetting, 2 * converted_.size());
}

namespace {

// "3/7 a.pdf"
std::string Numbered(int number, int known, const std::string& path) {
  return std::to_string(number) + "/" + std::to_string(known) + " " + FileNameOnly(path);
}

// Names what the watch does not convert, on the terminal and in the report. False when
// the document is to be converted.
bool SaidInstead(Console& console, RunReport& report, const HotFolderQueue::Document& document, int number, int known) {
  if (document.gone) {
    console.line(Numbered(number, known, document.path) + ": removed before its turn, skipped", false);
    return true;
  }
  std::string text;
  ConvertRun::Outcome outcome = ConvertRun::Outcome::Converted;  // nothing written: failed
  if (!document.unreadable.empty()) {
    text = "the folder cannot be read (" + document.unreadable + "); its PDFs are taken once it can be";
    console.line("rastelle-studio: " + document.path + ": " + text, true);
  } else if (!document.leftAlone.empty()) {
    text = document.leftAlone + ", left alone";
    outcome = ConvertRun::Outcome::Skipped;
    console.line(Numbered(number, known, document.path) + ": " + text, false);
  } else if (!document.failure.empty()) {
    text = "cannot be read: " + document.failure;
    console.line(document.path + ": " + text, true);
  } else {
    return false;
  }
  report.started(document.path);
  report.failed(text);
  report.finished(document.path, outcome);
  return true;
}

// Before the line of a document converted again: the page files this watch wrote for its
// earlier version that the new one did not write again are removed, each only when it is
// still the very file written (another file put under its name stays). Named on the
// terminal and in the report.
void RemoveOldPages(Context& ctx, Console& console, RunReport& report, HotFolderQueue& queue,
                    const HotFolderQueue::Document& document) {
  auto& pages = queue.pagesOf(document.path);
  const std::vector<std::string>& now = report.writtenFiles();
  std::vector<std::string> removed;
  if (document.again)
    for (const auto& [file, identity] : pages) {
      if (std::find(now.begin(), now.end(), file) != now.end() || ctx.sys.files.identity(file) != identity) continue;
      try {
        ctx.sys.files.deleteFile(file);
        removed.push_back(file);
        console.line(document.path + ": " + FileNameOnly(file) + " of its earlier version removed", false);
      } catch (const Failure& f) {
        console.line(document.path + ": " + file + " of its earlier version cannot be removed: " + f.description, true);
      }
    }
  report.removed(removed);
  pages.clear();
  for (const std::string& file : now)
    if (const std::optional<FileIdentity> identity = ctx.sys.files.identity(file)) pages.emplace_back(file, *identity);
}

}  // namespace

int ConvertWatched(Context& ctx, Console& console, Form1& form, RunReport& report, const CommandLine& line,
                   HotFolderQueue& queue, const std::string& shownFolder) {
  console.holdBack("Done.");  // said after every document, it would say nothing
  console.line("Watching " + shownFolder + " for PDF files; Ctrl-C or SIGTERM ends the watch", false);
  const ExistingFiles existing = form.conversion.output.existing;
  int turns = 0;
  for (;;) {
    const std::chrono::milliseconds wait =
        queue.waiting() > 0 ? std::chrono::milliseconds(0) : std::min(kQuietWait, queue.untilSettled().value_or(kQuietWait));
    switch (queue.Take(wait)) {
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
    if (SaidInstead(console, report, *document, number, known)) continue;
    form.pdfList.clear();
    form.fileList.Append(document->path, document->foundIn);
    // Read only from the copy of the descriptor checked: the name may lead elsewhere by now.
    form.conversion.readFrom = [&](const std::string& pdf) { return pdf == document->path ? document->copy : pdf; };
    // A new version replaces every page of the one this watch converted.
    form.conversion.output.existing = document->again ? ExistingFiles::Replace : existing;
    console.forgetSaid();
    ConvertListed(console, form, report, line, [&](int) { return std::pair(number, known); },
                  [&](const std::string&) {
                    if (queue.ReplacedSince(*document))
                      report.replaced("replaced by a later version while it was converted; the later version is converted next");
                    else if (document->unfinished)
                      report.failed("it does not end as a whole PDF does (cut short by its writer, or damaged)");
                    RemoveOldPages(ctx, console, report, queue, *document);
                  });
    form.conversion.readFrom = nullptr;
    form.conversion.output.existing = existing;
    DeleteFileQuietly(ctx, document->copy);
  }
}

}  // namespace rastelle
