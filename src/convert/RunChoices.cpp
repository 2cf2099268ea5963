// SPDX-License-Identifier: GPL-3.0-or-later
// The run's output choices: checked before it starts, and for each document which pages to
// render and where and under which names they go.

#include <algorithm>
#include <map>
#include <set>

#include "base/Conversions.h"
#include "base/Errors.h"
#include "base/FileNames.h"
#include "base/PathSeparator.h"
#include "convert/ConvertRun.h"
#include "output/NameGroups.h"
#include "platform/Components.h"
#include "platform/Documents.h"
#include "platform/Files.h"
#include "platform/Ui.h"
#include "support/PathHelpers.h"

namespace rastelle {

std::string ConvertRun::RefusedChoices() {
  // Checked before a run (by the command line) or as it starts: the documents are counted
  // afresh, with the password the run starts with, and the run keeps their counts.
  if (!running_) pageCounts_.clear();
  runPassword_ = password;
  Choices choices;
  choices.output = output;
  if (std::string conflict = ConflictIn(output); !conflict.empty()) return conflict;
  const bool ghostscript = plan_.Method() == MethodKind::Ghostscript || plan_.Method() == MethodKind::BlackWhite;
  if (ghostscript && !GhostscriptTakesPassword(password)) return kUnquotablePassword;
  if (output.look.transparent && plan_.Method() == MethodKind::BlackWhite)
    return "The black-and-white method draws black on white paper: a transparent ground needs another method.";
  if (output.resolution != 0 && (output.resolution < kMinResolution || output.resolution > kMaxResolution))
    return "The resolution must be " + std::to_string(kMinResolution) + " to " + std::to_string(kMaxResolution) + " dpi.";
  std::string error;
  if (!output.pageRange.empty() && !(choices.range = PageRange::Parse(output.pageRange, error)))
    return "The page range " + output.pageRange + " cannot be used: " + error;
  if (!output.nameTemplate.empty() && !(choices.names = NameTemplate::Parse(output.nameTemplate, error)))
    return "The name template " + output.nameTemplate + " cannot be used: " + error;
  choices_ = std::move(choices);
  if (choices_.names) return SameNames();
  return {};
}

// Two pages of a run may not take one name from a template: the run would write one over the other.
std::string ConvertRun::SameNames() {
  if (output.existing == ExistingFiles::KeepBoth) return {};  // each takes a name of its own then
  const NameTemplate& names = *choices_.names;
  std::map<std::string, std::string> firstOf;  // the first document to take each page-1 name
  std::set<std::string> claimedFirst;          // page-1 names whose first document's files are claimed
  std::map<std::string, std::string> owner;    // the document each file of those goes to
  auto claim = [&](const std::string& pdf) -> std::string {
    for (const std::string& file : ChosenFiles(pdf))
      if (const auto [at, added] = owner.emplace(file, pdf); !added && at->second != pdf) return at->second;
    return {};
  };
  for (int i = 1; i <= c_.pdfList.count(); ++i) {
    const std::string pdf = Upcoming(i);
    if (pdf.empty()) continue;
    const std::string name = CollapseBackslashes(OutputFolder(pdf, false) + BookName(pdf, 0));
    // Documents whose first pages' names meet clash only when the pages chosen of them do.
    if (const auto [at, added] = firstOf.emplace(name, pdf); !added) {
      if (claimedFirst.insert(name).second) claim(at->second);
      if (const std::string other = claim(pdf); !other.empty())
        return "The name template " + output.nameTemplate + " gives pages of " + other + " and " + pdf +
               " the same names.";
    }
    if (names.hasPage() || output.multipage) continue;
    int count = 0;
    try {
      count = PageCount(pdf);
    } catch (const Failure&) {
      continue;  // a document that cannot be read says so when its turn comes
    }
    const std::size_t chosen = choices_.range ? choices_.range->pagesOf(count).size() : plan_.MethodPages(count).size();
    if (chosen > 1)
      return "The name template " + output.nameTemplate + " gives every page of " + pdf +
             " the same name: it needs {page}.";
  }
  return {};
}

std::set<std::string> ConvertRun::ChosenFiles(const std::string& pdf) {
  int count = 0;
  try {
    count = PageCount(pdf);
  } catch (const Failure&) {
    return {};  // a document that cannot be read writes nothing
  }
  const std::vector<int> pages = choices_.range ? choices_.range->pagesOf(count) : plan_.MethodPages(count);
  const std::string folder = OutputFolder(pdf, false);
  std::set<std::string> files;
  if (output.multipage) {
    if (!pages.empty()) files.insert(CollapseBackslashes(folder + BookName(pdf, count)));
    return files;
  }
  for (int page : pages)
    files.insert(
        CollapseBackslashes(folder + OutputName(pdf, PageImageOf(plan_.Method(), NameStem(pdf), page), page, count)));
  return files;
}

std::optional<ConvertRun::DocumentPages> ConvertRun::PlanPages(const std::string& pdf) {
  DocumentPages pages;
  const bool skip = output.existing == ExistingFiles::Skip;
  if (!choices_.range && !choices_.names && !skip) return pages;
  try {
    pages.count = PageCount(pdf);
  } catch (const Failure&) {
    return pages;  // the method says what is wrong with it
  }
  if (choices_.range) {
    pages.chosen = choices_.range->pagesOf(pages.count);
    if (pages.chosen.empty()) {
      Note(pdf + ": " + NoneOfThePages(output.pageRange, pages.count));
      return std::nullopt;
    }
  }
  if (!skip) return pages;
  if (output.multipage) {
    const std::string book = CollapseBackslashes(OutputFolder(pdf, false) + BookName(pdf, pages.count));
    if (SkippedOrPlaced(book).empty()) return std::nullopt;
    return pages;
  }
  const std::vector<int> wanted = pages.chosen.empty() ? plan_.MethodPages(pages.count) : pages.chosen;
  std::vector<int> missing;
  for (int page : wanted) {
    const std::string name = OutputName(pdf, PageImageOf(plan_.Method(), NameStem(pdf), page), page, pages.count);
    if (!SkippedOrPlaced(CollapseBackslashes(OutputFolder(pdf, false) + name)).empty()) missing.push_back(page);
  }
  if (missing.empty()) return std::nullopt;
  if (missing != wanted || !pages.chosen.empty()) pages.chosen = std::move(missing);
  return pages;
}

bool ConvertRun::MayWritePagesTo(const std::string& pdf, const std::string& file) const {
  Files& files = ctx_.sys.files;
  const std::string folder = FolderOnly(file);
  const std::optional<FileIdentity> into = files.identity(folder.empty() ? "." : folder);
  return into && into == files.identity(plan_.OutputFolderFor(output.mirrorFolders, pdf)) &&
         MatchesNamePattern(FileNameOnly(file), plan_.NamePattern(output, pdf) + FormatExtension(output.page.format));
}

std::string ConvertRun::OutputFolder(const std::string& pdf, bool make) const {
  const std::vector<std::string> folders = plan_.OutputFolders(output.mirrorFolders, pdf);
  if (make)  // the output folder itself was checked as the run started
    for (auto folder = folders.begin() + 1; folder != folders.end(); ++folder)
      if (ctx_.sys.files.kind(*folder) == FileKind::Missing) ctx_.sys.files.makeFolder(*folder);
  return folders.back();
}

std::string ConvertRun::OutputName(const std::string& pdf, const std::string& image, int page, int pages) const {
  return plan_.NameFor(choices_.names ? &*choices_.names : nullptr, output.page.format, pdf, image, page, pages);
}

std::string ConvertRun::BookName(const std::string& pdf, int pages) const {
  return plan_.BookNameFor(choices_.names ? &*choices_.names : nullptr, output.page.format, pdf, pages);
}

bool ConvertRun::OnDisk(const std::string& path) const { return ctx_.sys.files.kind(path) != FileKind::Missing; }

std::string ConvertRun::Placed(const std::string& target) {
  switch (output.existing) {
    case ExistingFiles::Replace:
      break;
    case ExistingFiles::Skip:
      return SkippedOrPlaced(target);
    case ExistingFiles::KeepBoth:
      return Unclaimed(target, [&](const std::string& path) { return OnDisk(path); });
  }
  return Unclaimed(target, [](const std::string&) { return false; });
}

std::string ConvertRun::SkippedOrPlaced(const std::string& target) {
  // Whatever the run has not claimed and finds on disk was there before it: the run's other
  // documents whose names may meet these are converted before or after, never beside, it.
  const std::string name = Unclaimed(target, [](const std::string&) { return false; });
  if (!OnDisk(name)) return name;
  kept_.insert(name);
  Claim(name);
  return {};
}

double ConvertRun::FitDpi(const std::string& pdf, const std::vector<int>& chosen) {
  if (!output.fit) return 0;
  std::pair<double, double> points{0, 0};
  if (ctx_.sys.documents) try {
      points = ctx_.sys.documents->pageSize(SourceOf(pdf), runPassword_, chosen.empty() ? 1 : chosen.front(),
                                            plan_.DrawnBox(output));
    } catch (const Failure&) {
      // The method says what is wrong with the document.
    }
  const double dpi = PagePlan::FitDpi(output, points);
  // Pages of no known size are drawn at the usual resolution and resized.
  return dpi > 0 ? dpi : kBatchResolution;
}

void ConvertRun::WarnOfAbsentBoxes(const std::string& pdf) {
  // The media box is always there; the methods' own boxes are drawn as they always were.
  const PageBox box = output.look.box;
  if (!watcher.boxAbsent || !ctx_.sys.documents || box == PageBox::AsDrawn || box == PageBox::Media) return;
  std::vector<std::string> notes;
  try {
    notes = ctx_.sys.documents->absentBoxes(SourceOf(pdf), runPassword_, box);
  } catch (const Failure&) {
    return;  // the method says what is wrong with the document
  }
  for (const std::string& note : notes) watcher.boxAbsent(pdf, note);
}

int ConvertRun::PageCount(const std::string& pdf) {
  if (const auto known = pageCounts_.find(pdf); known != pageCounts_.end()) return known->second;
  if (!ctx_.sys.documents) return 0;
  return pageCounts_[pdf] = ctx_.sys.documents->pageCount(SourceOf(pdf), runPassword_);
}

bool ConvertRun::Unlocked(const std::string& pdf) {
  constexpr int kTries = 3;
  if (!ctx_.sys.ui.asksForPasswords() || !ctx_.sys.documents) return true;
  for (int tries = 0;; ++tries) {
    try {
      PageCount(pdf);
      passwords_.remember(pdf, runPassword_);
      return true;
    } catch (const Failure& f) {
      // Whatever else is wrong with the document, its method says.
      if (!IsPasswordFailure(f.description)) return true;
    }
    if (tries == kTries) return false;
    const std::string text = tries == 0 ? FileNameOnly(pdf) + " is protected by a password."
                                        : "The password for " + FileNameOnly(pdf) + " is wrong.";
    const std::optional<std::string> answer = ctx_.sys.ui.askPassword(text, "Password Required");
    if (!answer) return false;
    runPassword_ = *answer;
  }
}

void ConvertRun::Note(const std::string& text) {
  if (watcher.nothingToDo)
    watcher.nothingToDo(text);
  else
    notes_.push_back(text);
}

}  // namespace rastelle
