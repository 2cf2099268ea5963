// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/OutputChoices.h"

#include <algorithm>
#include <utility>

#include "output/NameTemplate.h"
#include "output/PageRange.h"

namespace rastelle {
namespace {

// One spelling used on the command line and in the settings, paired with its value. Each table is
// searched by text when reading and by value when writing.
template <class Value>
struct Spelling {
  std::string_view text;
  Value value;
};

struct FormatSpelling {
  std::string_view text;
  ImageFormat value;
  std::string_view extension;
};

// For TIFF and JPEG the extension differs from the spelling, so it is kept as a separate column.
constexpr FormatSpelling kFormats[] = {
    {"bmp", ImageFormat::Bmp, ".bmp"},
    {"png", ImageFormat::Png, ".png"},
    {"tiff", ImageFormat::Tiff, ".tif"},
    {"jpeg", ImageFormat::Jpeg, ".jpg"},
};
// A depth that has no entry here makes DepthText return an empty string.
constexpr Spelling<int> kDepths[] = {{"24", 24}, {"8", 8}, {"1", 1}, {"auto", kSmallestDepth}};
constexpr Spelling<ExistingFiles> kExisting[] = {
    {"replace", ExistingFiles::Replace}, {"skip", ExistingFiles::Skip}, {"keep-both", ExistingFiles::KeepBoth}};
// Only these capitalised spellings are accepted, because ByText compares exactly: "true" and
// "TRUE" are refused.
constexpr Spelling<bool> kSwitches[] = {{"True", true}, {"False", false}};

// Returns the value of the first entry whose text is exactly `text`, with case mattering. The
// return type follows the table's value column.
template <class Table>
auto ByText(const Table& table, std::string_view text) -> std::optional<decltype(std::begin(table)->value)> {
  for (const auto& entry : table)
    if (entry.text == text) return entry.value;
  return std::nullopt;
}

// The table's entry for `value`; every enumerator has one, so only a depth can miss.
template <class Table, class Value>
const auto* ByValue(const Table& table, Value value) {
  // Returns the first entry whose value is equal, or nullptr when there is none. The Text and
  // Extension functions dereference the result without checking it.
  const auto entry = std::find_if(std::begin(table), std::end(table), [&](auto& e) { return e.value == value; });
  return entry == std::end(table) ? nullptr : &*entry;
}

// The choices with their name template read once, for the rules below.
struct Facts {
  // This is a reference to the choices being checked, so a Facts must not outlive the call to
  // ConflictIn that builds it.
  const OutputChoices& choices;
  std::optional<NameTemplate> name;  // nothing for the usual names, or a template refused on its own
  bool pagesMayClash;                // one name for several pages of a document would lose all but one
};

// One rule: a captureless lambda that tests the facts, and the one-line reason reported when it
// holds.
struct Conflict {
  bool (*applies)(const Facts&);
  const char* reason;
};

// The rules are tested in this order and only the first that holds is reported. When several
// apply, this order decides which reason the user sees.
constexpr Conflict kConflicts[] = {
    {[](const Facts& f) { return f.choices.multipage && f.choices.page.format != ImageFormat::Tiff; },
     "several pages in one file need the TIFF format"},
    {[](const Facts& f) { return f.choices.page.format == ImageFormat::Jpeg && f.choices.lossless; },
     "lossless pages cannot be kept as JPEG"},
    {[](const Facts& f) { return f.choices.page.format == ImageFormat::Jpeg && f.choices.page.depth != kDepthAsItComes; },
     "a JPEG page is kept as the renderer wrote it, so its depth cannot be chosen"},
    {[](const Facts& f) { return f.choices.fit && f.choices.resolution != 0; },
     "a size in pixels sets the resolution itself: choose one or the other"},
    {[](const Facts& f) {
       // Only PNG and TIFF pass here. A transparent ground with BMP or JPEG is refused.
       return f.choices.look.transparent && f.choices.page.format != ImageFormat::Png &&
              f.choices.page.format != ImageFormat::Tiff;
     },
     "a transparent ground needs the PNG or TIFF format: BMP and JPEG pages have no alpha channel"},
    {[](const Facts& f) { return f.choices.look.transparent && f.choices.page.depth != kDepthAsItComes; },
     "a transparent page keeps its colours and alpha channel, so its depth cannot be chosen"},
    {[](const Facts& f) { return f.choices.multipage && f.name && f.name->hasPage(); },
     "a file that holds all pages of a document has no one page number for {page}"},
    {[](const Facts& f) { return !f.choices.multipage && f.name && !f.name->hasPage() && f.pagesMayClash; },
     "without {page} in the name every page of a document gets the same name: add {page}, choose a single page, "
     "or write one file per document"},
};

}  // namespace

std::optional<ImageFormat> FormatFromText(std::string_view text) { return ByText(kFormats, text); }
// Maps a format to its spelling and FormatExtension maps it to its file extension. Both read the
// table entry directly.
std::string FormatText(ImageFormat format) { return std::string(ByValue(kFormats, format)->text); }
std::string FormatExtension(ImageFormat format) { return std::string(ByValue(kFormats, format)->extension); }

std::optional<int> DepthFromText(std::string_view text) { return ByText(kDepths, text); }
std::string DepthText(int depth) {
  const auto* entry = ByValue(kDepths, depth);
  return entry ? std::string(entry->text) : std::string();
}

std::optional<ExistingFiles> ExistingFromText(std::string_view text) { return ByText(kExisting, text); }
std::string ExistingText(ExistingFiles existing) { return std::string(ByValue(kExisting, existing)->text); }

std::optional<bool> SwitchFromText(std::string_view text) { return ByText(kSwitches, text); }
std::string SwitchText(bool on) { return std::string(ByValue(kSwitches, on)->text); }

// The text must equal one of the four spellings exactly, so "090", " 90" and "45" are all refused.
std::optional<int> TurnFromText(std::string_view text) {
  for (const int degrees : {0, 90, 180, 270})
    if (text == std::to_string(degrees)) return degrees;
  return std::nullopt;
}

namespace {

// The whole text as a number of digits from `least` to `most`; nothing for any other text.
std::optional<int> WholeNumberIn(std::string_view text, int least, int most) {
  // An empty text is refused, and so is any sign, blank or other non-digit. Leading zeros are
  // allowed: "0300" is 300.
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The check runs after each digit, and `most` is at most 10000, so value * 10 + 9 always fits
    // in an int. For example, "2401" as a resolution stops as soon as it exceeds 2400.
    if (value > most) return std::nullopt;  // also keeps a long number from overflowing
  }
  // The lower bound is checked only at the end: "0" is refused as a fit side and "5" is refused as
  // a resolution.
  if (value < least) return std::nullopt;
  return value;
}

std::optional<int> FitSide(std::string_view text) { return WholeNumberIn(text, 1, kMaxFitSide); }

}  // namespace

std::optional<PixelFit> FitFromText(std::string_view text) {
  // The text is split at the first "x" or "X". "800x600" gives 800 by 600. "x600" is refused for
  // its empty width, and "800x600x2" is refused because "600x2" is not a number.
  const std::size_t by = text.find_first_of("xX");
  if (by == std::string_view::npos) {
    const auto side = FitSide(text);
    if (!side) return std::nullopt;
    // A single number gives a square box, whose side limits the page's longer side.
    return PixelFit{*side, *side};
  }
  const auto width = FitSide(text.substr(0, by)), height = FitSide(text.substr(by + 1));
  if (!width || !height) return std::nullopt;
  return PixelFit{*width, *height};
}

// FitText undoes FitFromText: no box gives "", and a square box is written as one number. Reading
// the text back therefore gives an equal PixelFit.
std::string FitText(const PixelFit& fit) {
  if (!fit) return {};
  if (fit.width == fit.height) return std::to_string(fit.width);
  return std::to_string(fit.width) + "x" + std::to_string(fit.height);
}

std::optional<int> ResolutionFromText(std::string_view text) {
  return WholeNumberIn(text, kMinResolution, kMaxResolution);
}

std::string ConflictIn(const OutputChoices& choices) {
  // Parse errors are thrown away on purpose: a refused template or range is treated as if it were
  // absent, and it is reported where it is read.
  std::string ignored;
  std::optional<NameTemplate> name;
  if (!choices.nameTemplate.empty()) name = NameTemplate::Parse(choices.nameTemplate, ignored);
  // An empty range is each method's own pages: how many those are, only the run can tell
  // from the documents. A refused range is reported on its own.
  bool severalPages = false;
  if (!choices.pageRange.empty()) {
    const auto range = PageRange::Parse(choices.pageRange, ignored);
    // This holds only when the range parses and may select more than one page. "3" and "last" do
    // not count, while "3,5" and "2-" do.
    severalPages = range && !range->atMostOnePage();
  }
  // With keep-both, a second page of the same name is renamed rather than replacing the first.
  // Same names then lose no page, so they count as a clash only for the other two choices.
  const Facts facts{choices, std::move(name), severalPages && choices.existing != ExistingFiles::KeepBoth};
  for (const Conflict& conflict : kConflicts)
    if (conflict.applies(facts)) return conflict.reason;
  return {};
}

}  // namespace rastelle
