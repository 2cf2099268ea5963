// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How stored texts and field texts turn into numbers and Booleans: the rules of the
// original runtime, kept in one place.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rastelle {

// Surrounding spaces are ignored; a decimal number with an optional fraction or exponent
// rounds half to even. Not a number: 13 "Type mismatch"; out of range: 6 "Overflow".
std::int16_t ToInt16(std::string_view text);
std::int32_t ToInt32(std::string_view text);

// "True"/"False" in any letter case, or a number (nonzero is true); anything else fails with 13.
bool ToBool(std::string_view text);

// The Boolean as the store holds it: "True" or "False".
std::string BoolText(bool value);

// The leading numeric part of a text, 0 when there is none ("2.5 pages" -> 2.5, "abc" -> 0).
double LeadingNumber(std::string_view text);

// A floating value rounded half to even into the 16-bit range; 6 "Overflow" outside it.
std::int16_t RoundToInt16(double value);

// A whole number in the "-000" format: a dash and at least three digits (7 -> "-007").
std::string FormatDash000(long value);

// A count with its noun: "1 page", "3 pages".
std::string CountOf(long n, std::string_view one, std::string_view many);

// The whole text as a decimal number of that type, as programs write numbers for each other:
// digits (after a minus sign for a signed type), nothing before or after them; nothing for
// any other text or a number out of the type's range.
template <class Number>
std::optional<Number> ParseWhole(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace rastelle
