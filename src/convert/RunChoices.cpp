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
  const bool ghostscript = Method() == MethodKind::Ghostscript || Method() == MethodKind::BlackWhite;
  if (ghostscript && !GhostscriptTakesPassword(password)) return kUnquotablePassword;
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
  for (int i = 1; i <= c_.ListView1.count(); ++i) {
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
    const std::size_t chosen = choices_.range ? choices_.range->pagesOf(count).size() : MethodPages(count).size();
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
  const std::vector<int> pages = choices_.range ? choices_.range->pagesOf(count) : MethodPages(count);
  const std::string folder = OutputFolder(pdf, false);
  std::set<std::string> files;
  if (output.multipage) {
    if (!pages.empty()) files.insert(CollapseBackslashes(folder + BookName(pdf, count)));
    return files;
  }
  for (int page : pages)
    files.insert(CollapseBackslashes(folder + OutputName(pdf, PageImageOf(Method(), NameStem(pdf), page), page, count)));
  return files;
}

int ConvertRun::RenderedDpi() const {
  switch (Method()) {
    case MethodKind::GflAx:
      try {
        return static_cast<int>(LeadingNumber(c_.Combo_Resolution.text()));
      } catch (const Failure&) {
        return 0;
      }
    case MethodKind::Acrobat:
      return output.resolution;  // 0: the component's own, which it does not tell
    case MethodKind::Ghostscript:
    case MethodKind::BlackWhite:
      break;
  }
  return output.resolution ? output.resolution : kBatchResolution;
}

int ConvertRun::KeptBitmapDepth(bool ownBatch) const {
  const int depth = output.page.depth;
  if (output.page.format != ImageFormat::Bmp || output.multipage) return 0;
  switch (Method()) {
    case MethodKind::Ghostscript:
      return output.lossless && (depth == kDepthAsItComes || depth == 24) ? 24 : 0;
    case MethodKind::BlackWhite:
      if (output.lossless) return depth == kDepthAsItComes || depth == 1 ? 1 : 0;
      // The program folder's converter hands over JPEG pages; the bitmaps are their pixels.
      return depth == 8 || (depth == kDepthAsItComes && ownBatch) ? 8 : 0;
    case MethodKind::GflAx:
    case MethodKind::Acrobat:
      break;
  }
  return 0;
}

MethodKind ConvertRun::Method() const {
  if (c_.Option2.value()) return MethodKind::Ghostscript;
  if (c_.Option3.value()) return MethodKind::BlackWhite;
  if (c_.Option4.value()) return MethodKind::GflAx;
  return MethodKind::Acrobat;
}

std::string ConvertRun::MethodName() const {
  static const std::map<MethodKind, std::string> kNames = {{MethodKind::Acrobat, "acrobat"},
                                                           {MethodKind::Ghostscript, "ghostscript"},
                                                           {MethodKind::BlackWhite, "bw"},
                                                           {MethodKind::GflAx, "gflax"}};
  return kNames.at(Method());
}

std::vector<int> ConvertRun::MethodPages(int count) const {
  int last = count;
  const MethodKind method = Method();
  if ((method == MethodKind::Ghostscript || method == MethodKind::BlackWhite) && c_.Check5.value() == 1)
    last = std::min(count, 1);
  if (method == MethodKind::GflAx) {
    try {
      last = std::min(count, std::max(0, int{RoundToInt16(LeadingNumber(c_.Txt_Pages.text()))}));
    } catch (const Failure&) {
      last = 0;  // a count that does not fit converts nothing, as the method will say
    }
  }
  std::vector<int> pages;
  for (int page = 1; page <= last; ++page) pages.push_back(page);
  return pages;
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
  const std::vector<int> wanted = pages.chosen.empty() ? MethodPages(pages.count) : pages.chosen;
  std::vector<int> missing;
  for (int page : wanted) {
    const std::string name = OutputName(pdf, PageImageOf(Method(), NameStem(pdf), page), page, pages.count);
    if (!SkippedOrPlaced(CollapseBackslashes(OutputFolder(pdf, false) + name)).empty()) missing.push_back(page);
  }
  if (missing.empty()) return std::nullopt;
  if (missing != wanted || !pages.chosen.empty()) pages.chosen = std::move(missing);
  return pages;
}

std::string ConvertRun::OutputFolder(const std::string& pdf, bool make) const {
  return OutputFolderFor(output.mirrorFolders, pdf, make);
}

std::string ConvertRun::OutputFolderFor(bool mirror, const std::string& pdf, bool make) const {
  if (c_.Option6.value()) return FolderOnly(pdf);
  std::string folder = c_.Text1.text() + kSep;
  if (!mirror || !foundIn) return folder;
  for (const std::string& part : SplitText(foundIn(pdf), kSep)) {
    if (part.empty()) continue;
    folder += part + kSep;
    if (make && ctx_.sys.files.kind(folder) == FileKind::Missing) ctx_.sys.files.makeFolder(folder);
  }
  return folder;
}

std::string ConvertRun::OutputName(const std::string& pdf, const std::string& image, int page, int pages) const {
  return NameFor(choices_.names ? &*choices_.names : nullptr, output.page.format, pdf, image, page, pages);
}

std::string ConvertRun::NameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf,
                                const std::string& image, int page, int pages) const {
  const std::string extension = FormatExtension(format);
  if (!names) return FileNameOnly(StripExtension(image)) + extension;
  return FitName(names->expand({NameStem(pdf), page, pages, MethodName()}), extension);
}

std::string ConvertRun::BookName(const std::string& pdf, int pages) const {
  return BookNameFor(choices_.names ? &*choices_.names : nullptr, output.page.format, pdf, pages);
}

std::string ConvertRun::BookNameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf,
                                    int pages) const {
  const std::string book = names ? names->expand({NameStem(pdf), 1, pages, MethodName()}) : NameStem(pdf);
  return FitName(book, FormatExtension(format));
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
  return {};
}

std::string ConvertRun::NamesKey(const std::string& pdf, bool anywhere) const {
  std::string error;
  const auto names = output.nameTemplate.empty() ? std::nullopt : NameTemplate::Parse(output.nameTemplate, error);
  const std::string stem = NameStem(pdf);
  std::string pattern = names ? names->pattern(stem, MethodName()) : stem;
  if (!names && !output.multipage) pattern = PageImagePattern(Method(), stem);
  std::string folder;
  if (!c_.Option6.value()) {
    folder = OutputFolder(pdf, false);
    if (anywhere) folder.erase(0, std::min(folder.size(), c_.Text1.text().size() + 1));  // the folders mirrored
  } else if (!anywhere) {
    folder = FolderOnly(pdf);
  }
  return folder + NameKey(pattern, FormatExtension(output.page.format).size());
}

int ConvertRun::PageCount(const std::string& pdf) {
  if (const auto known = pageCounts_.find(pdf); known != pageCounts_.end()) return known->second;
  if (!ctx_.sys.documents) return 0;
  return pageCounts_[pdf] = ctx_.sys.documents->pageCount(pdf, runPassword_);
}

bool ConvertRun::Unlocked(const std::string& pdf) {
  constexpr int kTries = 3;
  if (!ctx_.sys.ui.asksForPasswords() || !ctx_.sys.documents) return true;
  for (int tries = 0;; ++tries) {
    try {
      PageCount(pdf);
      return true;
    } catch (const Failure& f) {
      // Whatever else is wrong with the document, its method says.
      if (!IsPasswordFailure(f.description)) return true;
    }
    if (tries == kTries) return false;
    const std::string text =
        tries == 0 ? FileNameOnly(pdf) + " is protected by a password." : std::string("The password is wrong.");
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

std::vector<int> ConvertRun::PagesFor(const OutputChoices& choices, int count) const {
  std::string error;
  if (const auto range = choices.pageRange.empty() ? std::nullopt : PageRange::Parse(choices.pageRange, error))
    return range->pagesOf(count);
  return MethodPages(count);
}

int ConvertRun::DpiFor(const OutputChoices& choices) const {
  if (Method() == MethodKind::Acrobat)
    return choices.resolution ? choices.resolution : static_cast<int>(AcroJSObject::kExportDpi);
  if (Method() == MethodKind::GflAx) {
    try {
      return static_cast<int>(LeadingNumber(c_.Combo_Resolution.text()));
    } catch (const Failure&) {
      return 0;
    }
  }
  return choices.resolution ? choices.resolution : kBatchResolution;
}

int ConvertRun::JpegQuality() const {
  return Method() == MethodKind::Acrobat ? AcroJSObject::kExportQuality : c_.Slider2.value();
}

std::string ConvertRun::PageFileFor(const OutputChoices& choices, const std::string& pdf, int page, int pages) const {
  std::string error;
  const auto names = choices.nameTemplate.empty() ? std::nullopt : NameTemplate::Parse(choices.nameTemplate, error);
  const std::string folder = OutputFolderFor(choices.mirrorFolders, pdf, false);
  if (choices.multipage)
    return CollapseBackslashes(folder + BookNameFor(names ? &*names : nullptr, choices.page.format, pdf, pages));
  const std::string image = PageImageOf(Method(), NameStem(pdf), page);
  return CollapseBackslashes(folder + NameFor(names ? &*names : nullptr, choices.page.format, pdf, image, page, pages));
}

}  // namespace rastelle
