// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which pages of a document to convert: a list such as "1-3,7,10-", "last", "odd", "even".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

class PageRange {
 public:
  // The range the text gives, or nothing with `error` saying what is wrong in one line
  // (`5-3`, `abc`, `0`, an empty item). Items are separated by commas, blanks around them
  // allowed; pages are 1-based; `10-` runs to the end; `last` is the last page; `odd` and
  // `even` the pages of that kind.
  static std::optional<PageRange> Parse(std::string_view text, std::string& error);

  // The pages of a document of `pageCount` pages the range names, ascending, each once;
  // pages past the end are left out.
  std::vector<int> pagesOf(int pageCount) const;

  // Never more than one page of any document ("3", "last", "2,2").
  bool atMostOnePage() const;

 private:
  struct Item {
    enum class Kind { Span, Last, Odd, Even } kind = Kind::Span;
    int first = 0, last = 0;  // a span; last 0: to the end
  };
  std::vector<Item> items_;
};

// Why a document gives no page of a range: "none of the pages 7- (it has 2 pages)".
std::string NoneOfThePages(const std::string& range, int pageCount);

}  // namespace rastelle
