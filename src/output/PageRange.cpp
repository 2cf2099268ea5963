// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PageRange.h"

#include <algorithm>
#include <utility>

#include "base/Conversions.h"

namespace rastelle {
namespace {

// Far beyond any real document; a longer number is a typing slip, not a page.
constexpr int kLargestPage = 1'000'000;

constexpr std::string_view kBlanks = " \t";

// Removes spaces and tabs from both ends; text made only of blanks becomes empty. The result is a
// view into `text`, which PageNumber relies on.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

constexpr const char* kForms = "a page, a range such as \"2-5\" or \"7-\", \"last\", \"odd\" or \"even\"";

// A page number: digits only, 1 to kLargestPage. Otherwise `error` names the item, and the
// number within it when the item is a range.
std::optional<int> PageNumber(std::string_view digits, std::string_view item, std::string& error) {
  // `whole` is true when the digits are the whole item, that is a single page rather than one end
  // of a range. It is tested by the view's position and size, so "2-x" reports ""2-x": ... "x" is
  // not one".
  const bool whole = digits.data() == item.data() && digits.size() == item.size();
  const std::string where = whole ? Quoted(item) : Quoted(item) + ": " + Quoted(digits);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    error = whole ? Quoted(item) + " is not " + kForms
                  : Quoted(item) + ": a range runs between page numbers, and " + Quoted(digits) + " is not one";
    return std::nullopt;
  }
  int value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value at most 1,000,000 before the next step, so no digit
    // string can overflow an int.
    if (value > kLargestPage) {
      error = where + " is past the largest page number, " + std::to_string(kLargestPage);
      return std::nullopt;
    }
  }
  // Digits that are all zeros, such as "0" or "000", reach this point.
  if (value == 0) {
    error = where + ": pages count from 1";
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<PageRange> PageRange::Parse(std::string_view text, std::string& error) {
  static constexpr std::pair<std::string_view, Item::Kind> kWords[] = {
      {"last", Item::Kind::Last}, {"odd", Item::Kind::Odd}, {"even", Item::Kind::Even}};

  // Blank input is refused here as a whole, so "" and "  " say "no pages given" rather than
  // reporting an empty item.
  if (Trimmed(text).empty()) {
    error = "no pages given";
    return std::nullopt;
  }
  PageRange range;
  // The loop condition `<=` makes a trailing comma produce one more, empty, item, which is
  // refused. After the last item `start` is one past the end and the loop stops.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = Trimmed(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) {
      error = "an empty item: two commas together, or a comma at the start or end";
      return std::nullopt;
    }
    // The words match exactly in lower case. "Last" falls through to PageNumber and is refused as
    // not a page.
    const auto word = std::find_if(std::begin(kWords), std::end(kWords), [&](auto& w) { return w.first == item; });
    if (word != std::end(kWords)) {
      range.items_.push_back({word->second});
      continue;
    }
    // Only the first dash splits the item, so "2-5-7" leaves "5-7" as the end, and that is refused
    // as not a page number.
    const std::size_t dash = item.find('-');
    if (dash == 0) {
      error = Quoted(item) + " has no first page: write \"1" + std::string(item) + "\"";
      return std::nullopt;
    }
    // For a single page `dash` is npos, so the substring is the whole item, `whole` is true, and
    // the span is first..first.
    const auto first = PageNumber(Trimmed(item.substr(0, dash)), item, error);
    if (!first) return std::nullopt;
    Item span{Item::Kind::Span, *first, *first};
    if (dash != std::string_view::npos) {
      const std::string_view end = Trimmed(item.substr(dash + 1));
      // A last page of 0 marks an open end such as "7-", meaning up to the document's last page.
      span.last = 0;
      if (!end.empty()) {
        const auto last = PageNumber(end, item, error);
        if (!last) return std::nullopt;
        if (*last < *first) {
          error = Quoted(item) + " runs backwards: write \"" + std::to_string(*last) + "-" + std::to_string(*first) + "\"";
          return std::nullopt;
        }
        span.last = *last;
      }
    }
    range.items_.push_back(span);
  }
  return range;
}

std::vector<int> PageRange::pagesOf(int pageCount) const {
  // Spans clipped to the document, then merged; odd and even pages are woven in while walking.
  std::vector<std::pair<int, int>> spans;
  bool odd = false, even = false;
  for (const Item& item : items_) {
    switch (item.kind) {
      case Item::Kind::Span:
        // A span starting past the document is dropped and its end is clipped. With 5 pages,
        // "3-10" gives 3..5, "8-" adds nothing, and "2-" gives 2..5.
        if (item.first <= pageCount) spans.emplace_back(item.first, item.last == 0 ? pageCount : std::min(item.last, pageCount));
        break;
      case Item::Kind::Last:
        // For a document with no pages, "last" adds nothing.
        if (pageCount > 0) spans.emplace_back(pageCount, pageCount);
        break;
      case Item::Kind::Odd: odd = true; break;
      case Item::Kind::Even: even = true; break;
    }
  }
  // Spans are sorted by first page so one forward walk can merge them. Because `next` only grows,
  // pages shared by overlapping spans are taken once.
  std::sort(spans.begin(), spans.end());

  std::vector<int> pages;
  int next = 1;  // the first page not yet decided
  // Without odd or even this only moves `next` forward. Otherwise it takes the odd or even pages
  // below `end`.
  auto takeUpTo = [&](int end) {  // pages next..end-1 by parity alone
    if (!odd && !even) next = std::max(next, end);
    for (; next < end; ++next)
      if (next % 2 == 1 ? odd : even) pages.push_back(next);
  };
  // For "odd,4-5" on 7 pages: takeUpTo(4) gives 1 and 3, the span gives 4 and 5, and the final
  // step gives 7. The result is 1,3,4,5,7.
  for (const auto& [first, last] : spans) {
    takeUpTo(first);
    for (; next <= last; ++next) pages.push_back(next);
  }
  // The pages after the last span are added by parity, up to and including pageCount.
  if (odd || even) takeUpTo(pageCount + 1);
  return pages;
}

bool PageRange::atMostOnePage() const {
  const auto one = [](const Item& item) {
    return item.kind == Item::Kind::Last || (item.kind == Item::Kind::Span && item.first == item.last);
  };
  // "last" and a fixed page are two pages of a longer document, though one of a short one.
  return std::all_of(items_.begin(), items_.end(), [&](const Item& item) {
    // Every item must be the same one-page item. "3,3" and "last,last" count, but "3,last", "2-"
    // (whose last is 0) and "odd" do not.
    return one(item) && item.kind == items_.front().kind && item.first == items_.front().first;
  });
}

// The message for a range that selects no page of a document, with the range inserted as it was
// written.
std::string NoneOfThePages(const std::string& range, int pageCount) {
  return "none of the pages " + range + " (it has " + CountOf(pageCount, "page", "pages") + ")";
}

}  // namespace rastelle
