// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/PageSplit.h"

#include <algorithm>
#include <cstdlib>

namespace rastelle::ps {

namespace {
constexpr const char* kOutputOption = "-sOutputFile=";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

std::string OutputPattern::format(int page) const {
  std::string digits = std::to_string(page);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return before + digits + after;
}

std::string OutputPattern::text() const {
  auto escaped = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
  };
  return escaped(before) + (width > 0 ? "%0" + std::to_string(width) + "d" : "%d") + escaped(after);
}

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
  if (args.empty() || args.back().empty() || args.back().front() == '-') return std::nullopt;
  return args.back();
}

std::optional<OutputPattern> OutputOf(const std::vector<std::string>& args) {
  std::optional<OutputPattern> output;
  for (const std::string& a : args)
    if (StartsWith(a, kOutputOption)) output = OutputPattern::Parse(a.substr(std::string(kOutputOption).size()));
  return output;
}

std::vector<std::string> WithSafer(std::vector<std::string> args) {
  if (std::find(args.begin(), args.end(), "-dSAFER") == args.end()) args.insert(args.begin(), "-dSAFER");
  // An explicit -dNOSAFER would undo it: it goes.
  std::erase_if(args, [](const std::string& a) { return a == "-dNOSAFER" || a == "-dDELAYSAFER"; });
  return args;
}

double ResolutionOf(const std::vector<std::string>& args) {
  double resolution = 72;
  for (const std::string& a : args) {
    if (!StartsWith(a, "-r") || a.size() < 3) continue;
    char* end = nullptr;
    const double x = std::strtod(a.c_str() + 2, &end);
    const double y = *end == 'x' ? std::strtod(end + 1, nullptr) : x;
    if (x > 0 || y > 0) resolution = std::max(x, y);
  }
  return resolution;
}

std::optional<SplitPlan> PlanSplit(const std::vector<std::string>& args, int pages, const std::string& scratchFolder) {
  if (pages < 2 || !InputOf(args)) return std::nullopt;
  for (const std::string& a : args)
    if (StartsWith(a, "-dFirstPage") || StartsWith(a, "-dLastPage") || StartsWith(a, "-sPageList")) return std::nullopt;
  const std::optional<OutputPattern> output = OutputOf(args);
  if (!output) return std::nullopt;

  SplitPlan plan;
  plan.output = *output;
  plan.firstPages = (pages + 1) / 2;
  plan.secondPages = pages - plan.firstPages;
  plan.secondOutput = *output;
  const std::string name = output->before.substr(output->before.find_last_of('/') + 1);
  plan.secondOutput.before = scratchFolder + "/" + name;
  const std::string secondPattern = plan.secondOutput.text();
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
