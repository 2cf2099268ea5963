// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/PageSplit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string_view>

#include "protocol/Passwords.h"

namespace rastelle::ps {

namespace {
constexpr const char* kOutputOption = "-sOutputFile=";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

// Pads the number with zeros up to `width` but never cuts it: width 3 and page 7 give "007", width
// 2 and page 123 give "123".
std::string OutputPattern::format(int page) const {
  std::string digits = std::to_string(page);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return before + digits + after;
}

// Builds the pattern back in Ghostscript's form, doubling each literal percent sign so that Parse
// reads the same fields again: before "a%b", width 3 gives "a%%b%03d"; width 0 gives a bare "%d".
std::string OutputPattern::text() const {
  auto escaped = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
  };
  return escaped(before) + (width > 0 ? "%0" + std::to_string(width) + "d" : "%d") + escaped(after);
}

// Accepts exactly one "%d" field, with an optional run of width digits, and any number of "%%"; a
// second field, any other conversion, or a '%' at the end gives nothing.
std::optional<OutputPattern> OutputPattern::Parse(const std::string& pattern) {
  OutputPattern out;
  bool found = false;
  std::string* text = &out.before;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      text->push_back(pattern[i]);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {  // a literal percent sign
      text->push_back('%');
      ++i;
      continue;
    }
    if (found) return std::nullopt;
    std::size_t j = i + 1;
    int width = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 100) width = width * 10 + (pattern[j++] - '0');
    if (j >= pattern.size() || pattern[j] != 'd') return std::nullopt;
    out.width = width;
    found = true;
    text = &out.after;
    i = j;
  }
  if (!found) return std::nullopt;
  return out;
}

std::optional<std::string> InputOf(const std::vector<std::string>& args) {
  // The last argument is the input unless it is empty or starts with '-', so "-" for standard
  // input counts as no input.
  if (args.empty() || args.back().empty() || args.back().front() == '-') return std::nullopt;
  return args.back();
}

std::optional<OutputPattern> OutputOf(const std::vector<std::string>& args) {
  // The last -sOutputFile= wins, even when it does not parse and an earlier one did.
  std::optional<OutputPattern> output;
  for (const std::string& a : args)
    if (StartsWith(a, kOutputOption)) output = OutputPattern::Parse(a.substr(std::string(kOutputOption).size()));
  return output;
}

std::vector<std::string> WithSafer(std::vector<std::string> args) {
  // -dSAFER goes to the front only when it is absent; -dNOSAFER and -dDELAYSAFER are removed
  // wherever they stand.
  if (std::find(args.begin(), args.end(), "-dSAFER") == args.end()) args.insert(args.begin(), "-dSAFER");
  // An explicit -dNOSAFER would undo it: it goes.
  std::erase_if(args, [](const std::string& a) { return a == "-dNOSAFER" || a == "-dDELAYSAFER"; });
  return args;
}

bool SelectsPages(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    // Prefix tests, so an option written with or without a value counts.
    return StartsWith(a, "-sPageList") || StartsWith(a, "-dFirstPage") || StartsWith(a, "-dLastPage");
  });
}

namespace {

// The pages of a list of numbers and spans within 1..pages; nothing for another form.
std::optional<std::set<int>> ListedPages(const std::string& list, int pages) {
  std::set<int> listed;
  std::size_t at = 0;
  auto number = [&](int& value) {
    const std::size_t start = at;
    long n = 0;
    // Digits stop being read past 1,000,000, so a longer number leaves a digit where ',' or the
    // end must come, and the list is refused.
    while (at < list.size() && std::isdigit(static_cast<unsigned char>(list[at])) && n <= 1'000'000)
      n = n * 10 + (list[at++] - '0');
    value = static_cast<int>(n);
    return at > start;
  };
  // `<=` lets the part after the last comma be read; a trailing comma then fails there, since no
  // number follows. "1-3,9" with 4 pages gives {1,2,3}, and "3-" gives 3 up to `pages`.
  while (at <= list.size()) {
    int first = 0, last = 0;
    if (!number(first)) return std::nullopt;
    last = first;
    if (at < list.size() && list[at] == '-') {
      ++at;
      if (!number(last)) last = pages;
    }
    for (int page = std::max(first, 1); page <= std::min(last, pages); ++page) listed.insert(page);
    if (at == list.size()) return listed;
    if (list[at++] != ',') return std::nullopt;
  }
  return std::nullopt;
}

int IntegerOption(const std::vector<std::string>& args, const std::string& option, int otherwise) {
  for (const std::string& a : args)
    if (StartsWith(a, option + "=")) return std::atoi(a.c_str() + option.size() + 1);
  return otherwise;
}

}  // namespace

int RenderedPages(const std::vector<std::string>& args, int pages) {
  for (const std::string& a : args) {
    if (!StartsWith(a, "-sPageList=")) continue;
    const auto listed = ListedPages(a.substr(std::string("-sPageList=").size()), pages);
    // A page list this code cannot read is counted as one page, or none for an empty document.
    return listed ? static_cast<int>(listed->size()) : std::min(1, pages);
  }
  // With 6 pages, -dFirstPage=3 -dLastPage=10 gives 6 - 3 + 1 = 4; a first page past the last
  // gives 0.
  const int first = std::max(1, IntegerOption(args, "-dFirstPage", 1));
  const int last = std::min(pages, IntegerOption(args, "-dLastPage", pages));
  return std::max(0, last - first + 1);
}

PageOrder OrderOf(const std::vector<std::string>& args, int pages) {
  PageOrder order;
  for (const std::string& a : args) {
    if (!StartsWith(a, "-sPageList=")) continue;
    const auto listed = ListedPages(a.substr(std::string("-sPageList=").size()), pages);
    if (listed) order.listed.assign(listed->begin(), listed->end());
    // first 0 marks list mode; an unreadable list leaves `listed` empty, so page() is 0 at every
    // position.
    order.first = 0;
    return order;
  }
  order.first = std::max(1, IntegerOption(args, "-dFirstPage", 1));
  return order;
}

int PageOrder::page(int position) const {
  // Positions count from 1: with first 3, position 2 is page 4.
  if (first > 0) return first + position - 1;
  if (position < 1 || position > static_cast<int>(listed.size())) return 0;
  return listed[static_cast<std::size_t>(position) - 1];
}

bool NamesArgumentFile(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return StartsWith(a, "@"); });
}

std::string PasswordOf(const std::vector<std::string>& args) {
  // The value of the last argument GivesPassword accepts; empty when there is none.
  std::string password;
  for (const std::string& a : args)
    if (GivesPassword(a)) password = a.substr(kPasswordOption.size());
  return password;
}

double ResolutionOf(const std::vector<std::string>& args) {
  double resolution = 72;
  for (const std::string& a : args) {
    // "-r300x150" gives 300, "-r150" gives 150; an argument with no number before or after the 'x'
    // is skipped, leaving the default of 72.
    if (!StartsWith(a, "-r") || a.size() < 3) continue;
    char* end = nullptr;
    const double x = std::strtod(a.c_str() + 2, &end);
    const double y = *end == 'x' ? std::strtod(end + 1, nullptr) : x;
    if (x > 0 || y > 0) resolution = std::max(x, y);
  }
  return resolution;
}

std::optional<SplitPlan> PlanSplit(const std::vector<std::string>& args, int pages, const std::string& scratchFolder) {
  // Splitting needs at least two pages, an input, no page selection of its own and an output
  // pattern with a page field.
  if (pages < 2 || !InputOf(args)) return std::nullopt;
  for (const std::string& a : args)
    if (StartsWith(a, "-dFirstPage") || StartsWith(a, "-dLastPage") || StartsWith(a, "-sPageList")) return std::nullopt;
  const std::optional<OutputPattern> output = OutputOf(args);
  if (!output) return std::nullopt;

  SplitPlan plan;
  plan.output = *output;
  // The first run takes the larger half: 5 pages give 1-3 and 4-5.
  plan.firstPages = (pages + 1) / 2;
  plan.secondPages = pages - plan.firstPages;
  plan.secondOutput = *output;
  // Only the file name after the last '/' is kept, or all of `before` when it has none, so the
  // second run writes into the scratch folder.
  const std::string name = output->before.substr(output->before.find_last_of('/') + 1);
  plan.secondOutput.before = scratchFolder + "/" + name;
  const std::string secondPattern = plan.secondOutput.text();
  // InputOf succeeded, so `args` is not empty; the input is left out here and put back last in
  // both runs, where InputOf looks for it.
  const std::vector<std::string> options(args.begin(), args.end() - 1);
  for (const std::string& a : options) {
    plan.first.push_back(a);
    plan.second.push_back(StartsWith(a, kOutputOption) ? kOutputOption + secondPattern : a);
  }
  plan.first.push_back("-dFirstPage=1");
  plan.first.push_back("-dLastPage=" + std::to_string(plan.firstPages));
  plan.second.push_back("-dFirstPage=" + std::to_string(plan.firstPages + 1));
  plan.second.push_back("-dLastPage=" + std::to_string(pages));
  plan.first.push_back(args.back());
  plan.second.push_back(args.back());
  return plan;
}

}  // namespace rastelle::ps
