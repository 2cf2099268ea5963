// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/NameTemplate.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "output/NameGroups.h"

namespace rastelle {
namespace {

// FieldPart accepts a padded page field only when it is this prefix plus exactly one digit from 1
// to 9: "page:03" gives width 3, while "page:3", "page:003" and "page:00" are refused.
constexpr std::string_view kPadded = "page:0";  // followed by one digit, the width
constexpr const char* kFieldList = "the fields are {name}, {page}, {page:03}, {pages} and {method}";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Writes the decimal digits of `number`, with zeros in front until there are at least `width`
// characters. A width of 0, or one not above the digit count, adds no zeros: 7 at width 3 gives
// "007", and 1234 at width 3 stays "1234".
void AppendNumber(std::string& out, int number, int width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const int length = static_cast<int>(end - digits);
  if (width > length) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, end);
}

}  // namespace

// The field between the braces as a part, or nothing with `error` set.
std::optional<NameTemplate::Part> NameTemplate::FieldPart(std::string_view field, std::string& error) {
  // Only exact spellings match. A plain {page} gets width 0, which means no padding.
  static constexpr std::pair<std::string_view, Part::Kind> kFields[] = {
      {"name", Part::Kind::Name}, {"page", Part::Kind::Page}, {"pages", Part::Kind::Pages}, {"method", Part::Kind::Method}};
  const auto known = std::find_if(std::begin(kFields), std::end(kFields), [&](auto& f) { return f.first == field; });
  if (known != std::end(kFields)) return Part{known->second, {}, 0};
  // Any other field that starts with "page:" is reported as a bad padding rather than as an
  // unknown field, because the user plainly meant a page number.
  if (field.starts_with("page:")) {
    if (field.size() == kPadded.size() + 1 && field.starts_with(kPadded) && field.back() >= '1' && field.back() <= '9')
      return Part{Part::Kind::Page, {}, field.back() - '0'};
    error = Quoted("{" + std::string(field) + "}") + ": a padding is 0 and one digit from 1 to 9, as in {page:03}";
    return std::nullopt;
  }
  error = "unknown field " + Quoted("{" + std::string(field) + "}") + ": " + kFieldList;
  return std::nullopt;
}

std::optional<NameTemplate> NameTemplate::Parse(std::string_view text, std::string& error) {
  // pattern() writes kAnyNumber, which is '\0', where numbers go. A NUL in the template could not
  // be told apart from a page number, so it is refused here.
  if (text.find('\0') != std::string_view::npos) {
    error = "a name cannot hold the NUL character";
    return std::nullopt;
  }
  if (text.find('/') != std::string_view::npos) {
    error = "a name cannot hold \"/\": pages are written into the output folder, never below it";
    return std::nullopt;
  }
  NameTemplate result;
  // Joins neighbouring pieces of plain text into one Text part and drops empty ones, so parts_
  // never holds two Text parts in a row.
  auto addText = [&](std::string_view plain) {
    if (plain.empty()) return;
    if (result.parts_.empty() || result.parts_.back().kind != Part::Kind::Text) result.parts_.push_back({});
    result.parts_.back().text.append(plain);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    // When no brace remains, `brace` is the text's end: the rest of the text is added as plain
    // text and the loop stops.
    const std::size_t brace = std::min(text.find_first_of("{}", pos), text.size());
    addText(text.substr(pos, brace - pos));
    if (brace == text.size()) break;
    // A lone '}' is refused rather than kept, so that braces stay free for a later escape.
    if (text[brace] == '}') {
      error = "a \"}\" without its \"{\" in " + Quoted(text);
      return std::nullopt;
    }
    // This is the next brace after the "{". Reaching a second "{" before any "}" means the field
    // is unclosed: "{name{page}" reports that "{name" is not closed.
    const std::size_t close = std::min(text.find_first_of("{}", brace + 1), text.size());
    if (close == text.size() || text[close] == '{') {
      error = "the field " + Quoted(text.substr(brace, close - brace)) + " is not closed with \"}\"";
      return std::nullopt;
    }
    const auto field = FieldPart(text.substr(brace + 1, close - brace - 1), error);
    if (!field) return std::nullopt;
    result.parts_.push_back(*field);
    pos = close + 1;
  }
  // This is also true when there are no parts at all, which covers the empty template. Any field
  // makes the template count as a name, so "..{page}" passes while "..", " . " or a lone tab are
  // refused.
  const bool nameless = std::all_of(result.parts_.begin(), result.parts_.end(), [](const Part& part) {
    return part.kind == Part::Kind::Text && part.text.find_first_not_of(". \t") == std::string::npos;
  });
  if (nameless) {
    error = text.empty() ? "the name template is empty" : Quoted(text) + " is not a name: it has only dots and blanks";
    return std::nullopt;
  }
  return result;
}

std::string NameTemplate::expand(const NameFields& fields) const { return Expanded(fields, false); }

std::string NameTemplate::pattern(const std::string& name, const std::string& method) const {
  // The zero page and page count are never written, because Expanded in pattern mode puts
  // kAnyNumber in place of every number.
  return Expanded({name, 0, 0, method}, true);
}

std::string NameTemplate::Expanded(const NameFields& fields, bool anyNumber) const {
  std::string out;
  out.reserve(64);
  // In pattern mode each number becomes a single kAnyNumber whatever its width, so {page},
  // {page:03} and {pages} all look alike in a pattern.
  auto number = [&](int value, int width) {
    if (anyNumber)
      out += kAnyNumber;
    else
      AppendNumber(out, value, width);
  };
  for (const Part& part : parts_) {
    switch (part.kind) {
      case Part::Kind::Text: out += part.text; break;
      case Part::Kind::Name: out += fields.name; break;
      case Part::Kind::Page: number(fields.page, part.width); break;
      case Part::Kind::Pages: number(fields.pages, 0); break;
      case Part::Kind::Method: out += fields.method; break;
    }
  }
  return out;
}

// A padded {page:0N} is a Page part too. {pages} does not count, since it is the same for every
// page of a document.
bool NameTemplate::hasPage() const {
  return std::any_of(parts_.begin(), parts_.end(), [](const Part& part) { return part.kind == Part::Kind::Page; });
}

bool NameTemplate::hasName() const {
  return std::any_of(parts_.begin(), parts_.end(), [](const Part& part) { return part.kind == Part::Kind::Name; });
}

}  // namespace rastelle
