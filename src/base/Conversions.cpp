// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/AsciiCase.h"
#include "base/Errors.h"

namespace rastelle {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are trimmed, not line ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Length of the longest prefix of s that reads as a decimal number
// ([+-] digits [. digits] [e[+-]digits]); 0 when s does not start with one.
std::size_t NumberPrefixLength(std::string_view s) {
  // "-.5" gives 3 and "." gives 0. "2.5e" gives 3, because an exponent counts only when it has
  // digits.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < s.size() && IsDigit(s[j])) ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

double ParseNumber(std::string_view s) {
  // from_chars takes no leading "+", so it is dropped first: "+4" reads as 4.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) return s.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  (void)ptr;
  return value;
}

// The whole (trimmed) text as a number, or nothing when it is not one.
std::optional<double> WholeNumber(std::string_view text) {
  std::string_view s = Trim(text);
  std::size_t n = NumberPrefixLength(s);
  // The trimmed text must be the number and nothing more: " 12 " gives 12, "12x" gives nothing.
  if (n == 0 || n != s.size()) return std::nullopt;
  return ParseNumber(s);
}

template <class Int>
Int RoundInto(double value) {
  double r = std::nearbyint(value);  // the default rounding mode sends halves to the even neighbour
  // The negated test also rejects NaN and infinities. For 16 bits, 32766.5 rounds to 32766, while
  // 32767.5 rounds to 32768 and overflows.
  if (!(r >= std::numeric_limits<Int>::min() && r <= std::numeric_limits<Int>::max())) Raise(Err::Overflow);
  return static_cast<Int>(r);
}

template <class Int>
Int ToInteger(std::string_view text) {
  auto number = WholeNumber(text);
  if (!number) Raise(Err::TypeMismatch);
  return RoundInto<Int>(*number);
}

}  // namespace

std::int16_t ToInt16(std::string_view text) { return ToInteger<std::int16_t>(text); }
std::int32_t ToInt32(std::string_view text) { return ToInteger<std::int32_t>(text); }

// " true " gives true, "0.0" gives false, and "yes" raises Type mismatch.
bool ToBool(std::string_view text) {
  std::string_view s = Trim(text);
  if (EqualsIgnoringCase(s, "True")) return true;
  if (EqualsIgnoringCase(s, "False")) return false;
  auto number = WholeNumber(s);
  if (!number) Raise(Err::TypeMismatch);
  return *number != 0;
}

std::string BoolText(bool value) { return value ? "True" : "False"; }

// Leading newlines and returns are skipped as well as spaces and tabs. Anything after the number
// is ignored: "2.5e pages" gives 2.5.
double LeadingNumber(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  std::size_t n = NumberPrefixLength(s);
  return n == 0 ? 0.0 : ParseNumber(s.substr(0, n));
}

std::int16_t RoundToInt16(double value) { return RoundInto<std::int16_t>(value); }

std::string FormatDash000(long value) {
  // The sign becomes a second dash: -7 gives "--007". Longer numbers keep all their digits: 1234
  // gives "-1234".
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string(value < 0 ? "--" : "-") + digits;
}

// Only exactly 1 takes the singular, so 0 gives "0 pages".
std::string CountOf(long n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace rastelle
