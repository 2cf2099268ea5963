// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names of written pages from a template: "{name}" the document's name stem, "{page}" the
// page's number, "{page:0N}" the number zero-padded to N digits, "{pages}" the document's
// page count and "{method}" the method ("ghostscript", "bw", "acrobat", "gflax"); every
// other character stands as it is. The format's extension is added by the caller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

struct NameFields {
  std::string name;
  int page = 1;
  int pages = 1;
  std::string method;
};

class NameTemplate {
 public:
  // The template, or nothing with `error` saying what is wrong in one line: an unknown or
  // unclosed field, a padding outside 1 to 9 digits, a '/', or a name that would be empty.
  static std::optional<NameTemplate> Parse(std::string_view text, std::string& error);

  std::string expand(const NameFields& fields) const;
  // Every page's name at once: kAnyNumber (NameGroups.h) where {page} and {pages} go.
  std::string pattern(const std::string& name, const std::string& method) const;
  bool hasPage() const;  // "{page}" or "{page:0N}"
  bool hasName() const;

 private:
  struct Part {
    enum class Kind { Text, Name, Page, Pages, Method } kind = Kind::Text;
    std::string text;  // Kind::Text
    int width = 0;     // Kind::Page: zero-padded to this many digits
  };
  static std::optional<Part> FieldPart(std::string_view field, std::string& error);
  std::string Expanded(const NameFields& fields, bool anyNumber) const;
  std::vector<Part> parts_;
};

}  // namespace rastelle
