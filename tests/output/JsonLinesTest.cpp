// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "base/Utf8.h"
#include "output/JsonLines.h"

namespace rastelle {
namespace {

// Just enough of a JSON reader to prove a line valid: an object of strings, numbers, null
// and arrays of strings, with the strings decoded to bytes as a program reading file names
// does (in Python: os.fsencode): a lone surrogate U+DC80 to U+DCFF is the byte 0x80 to 0xFF.
// Nothing when the line is not valid JSON.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : s_(line) {}

  // Parses one whole line and returns its fields as key and value pairs in the order written; an
  // empty object is allowed.
  std::optional<std::vector<std::pair<std::string, std::string>>> object() {
    std::vector<std::pair<std::string, std::string>> fields;
    if (!take('{')) return std::nullopt;
    if (!take('}')) {
      do {
        auto key = string();
        if (!key || !take(':')) return std::nullopt;
        auto value = this->value();
        if (!value) return std::nullopt;
        fields.emplace_back(*key, *value);
      } while (take(','));
      if (!take('}')) return std::nullopt;
    }
    // The object must be followed by exactly one '\n' and nothing else, so a line with a missing
    // or extra newline fails.
    if (!take('\n') || i_ != s_.size()) return std::nullopt;
    return fields;
  }

 private:
  // Consumes c only if it is the next character; at the end of input it returns false.
  bool take(char c) { return i_ < s_.size() && s_[i_] == c ? (++i_, true) : false; }

  // Arrays come back as their strings joined by '|'; numbers and null as they stand.
  std::optional<std::string> value() {
    if (i_ < s_.size() && s_[i_] == '"') return string();
    // Takes "null" without checking what follows; a bad character after it is caught by the
    // caller's next take.
    if (s_.substr(i_, 4) == "null") return i_ += 4, std::string("null");
    if (take('[')) {
      std::string joined;
      if (take(']')) return joined;
      bool first = true;
      do {
        auto item = string();
        if (!item) return std::nullopt;
        joined += (first ? "" : "|") + *item;
        first = false;
      } while (take(','));
      // An array missing its closing ']' is rejected.
      return take(']') ? std::optional(joined) : std::nullopt;
    }
    return number();
  }

  std::optional<std::string> number() {
    const std::size_t start = i_;
    take('-');
    // JSON allows a single leading '0' but no other leading zeros: for "012" the reader takes "0",
    // and the caller then fails on '1'. A '-' with no digit after it is rejected.
    if (!take('0')) {
      if (i_ >= s_.size() || s_[i_] < '1' || s_[i_] > '9') return std::nullopt;
      digits();
    }
    // A '.' must be followed by at least one digit, so "1." fails.
    if (take('.') && !digits()) return std::nullopt;
    // The "|| true" makes the sign after 'e' optional while still requiring digits: "1e+5" and
    // "1e5" pass, "1e" fails.
    if ((take('e') || take('E')) && (take('+') || take('-') || true) && !digits()) return std::nullopt;
    return std::string(s_.substr(start, i_ - start));
  }

  // Returns whether at least one digit was consumed.
  bool digits() {
    const std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      const auto c = static_cast<unsigned char>(s_[i_]);
      // Raw control characters are invalid inside a JSON string; they must arrive escaped.
      if (c < 0x20) return std::nullopt;
      if (c == '\\') {
        if (++i_ >= s_.size()) return std::nullopt;
        // Each short escape in kFrom maps to the character at the same index of kTo, e.g. 'n' to a
        // newline.
        static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
        if (const auto k = kFrom.find(s_[i_]); k != std::string_view::npos) {
          out += kTo[k];
          ++i_;
        } else if (s_[i_] == 'u' && i_ + 4 < s_.size()) {
          const char32_t code = static_cast<char32_t>(std::stoul(std::string(s_.substr(i_ + 1, 4)), nullptr, 16));
          // The writer escapes control characters and the bytes that are not UTF-8, nothing else.
          if (code >= 0x80 && (code < 0xDC80 || code > 0xDCFF)) return std::nullopt;
          out += static_cast<char>(code & 0xFF);
          i_ += 5;
        } else {
          return std::nullopt;
        }
      } else if (c >= 0x80) {
        const std::size_t start = i_;
        // A decoded '?' is taken as invalid UTF-8; a real '?' is ASCII and never reaches this
        // branch, so raw bytes here must form a valid sequence.
        if (DecodeUtf8(s_, i_) == U'?') return std::nullopt;
        out.append(s_.substr(start, i_ - start));
      } else {
        out += static_cast<char>(c);
        ++i_;
      }
    }
    if (!take('"')) return std::nullopt;
    return out;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// One table row: the text to write, and how it is expected to appear in the line.
struct TextCase {
  std::string text;
  const char* written;  // the text as the line holds it, between the quotes; null: not checked
};

class JsonTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(JsonTextTest, KeepsValidTextAndWritesEachBrokenByteAsItsSurrogate) {
  const TextCase& c = GetParam();
  // The text serves as key, as value and as the first item of an array, so all three places go
  // through the same escaping.
  const std::string line = JsonLine().add(c.text, c.text).add("list", std::vector<std::string>{c.text, "x"}).text();
  const auto fields = LineReader(line).object();
  ASSERT_TRUE(fields) << "not valid JSON: " << line;
  ASSERT_EQ(fields->size(), 2u);
  EXPECT_EQ((*fields)[0].first, c.text) << line;
  EXPECT_EQ((*fields)[0].second, c.text) << line;
  EXPECT_EQ((*fields)[1].second, c.text + "|x") << line;
  if (c.written) {
    // The key is the part of the line before the first ':', after the opening brace.
    EXPECT_EQ(line.substr(0, line.find(':')), "{\"" + std::string(c.written) + "\"") << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonTextTest,
    testing::Values(
        TextCase{"report.pdf", "report.pdf"}, TextCase{"", ""},
        TextCase{"say \"hi\" \\ there/", "say \\\"hi\\\" \\\\ there/"},
        TextCase{"a\nb\tc\rd\be\ff", "a\\nb\\tc\\rd\\be\\ff"},
        TextCase{std::string("\x01\x0b\x1f\x00z", 5), "\\u0001\\u000b\\u001f\\u0000z"},
        TextCase{"\x7f", "\x7f"},
        TextCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF",
                 "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF"},
        TextCase{"report\xE9.pdf", "report\\udce9.pdf"},                                    // a Latin-1 name
        TextCase{"\xC0\x80|\xC1\xBF", "\\udcc0\\udc80|\\udcc1\\udcbf"},                    // overlong forms
        TextCase{"\xE0\x80\xAF", "\\udce0\\udc80\\udcaf"},                                 // overlong '/'
        TextCase{"\xED\xA0\x80\xED\xBF\xBF", "\\udced\\udca0\\udc80\\udced\\udcbf\\udcbf"},  // surrogates
        TextCase{"\x80 \xBF \xFE \xFF", "\\udc80 \\udcbf \\udcfe \\udcff"},
        TextCase{"\xF4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"},                    // past U+10FFFF
        TextCase{"\xF8\x88\x80\x80\x80", nullptr},
        TextCase{"a\xE2\x82", "a\\udce2\\udc82"},                                        // cut short at the end
        TextCase{"a\xF0\x9D\x84", nullptr},
        TextCase{"\xE2\x82z\"", "\\udce2\\udc82z\\\""},                                   // cut short in the middle
        TextCase{"\xC3\xA9\xE9\xC3\xA9", "\xC3\xA9\\udce9\xC3\xA9"},                         // broken between valid
        TextCase{"?\xC3\xA9?", "?\xC3\xA9?"}));

// Any bytes at all, as a file name may hold them, come back exactly.
TEST(JsonBytesTest, EveryByteStringComesBack) {
  // True when a line holding only this text parses back to exactly the same bytes.
  auto roundTrip = [](const std::string& text) {
    const auto fields = LineReader(JsonLine().add("input", text).text()).object();
    return fields && fields->size() == 1 && (*fields)[0].second == text;
  };
  // All 65536 two-byte strings, which covers every pair of lead and follow bytes.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string text{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_TRUE(roundTrip(text)) << a << " " << b;
    }
  // Longer names from pieces of valid and broken sequences.
  const std::string pieces[] = {"a",        "\xC3", "\xA9", "\xE2\x82", "\xAC", "\xF0\x9D",
                                "\x84\x9E", "\xED", "\xFF", "\"",       "\x1b"};
  // A fixed seed makes every run build the same 20000 names.
  std::uint32_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int k = 0; k < 8; ++k) {
      // One linear congruential step; unsigned overflow gives the wrap-around modulo 2^32.
      seed = seed * 1664525u + 1013904223u;
      // The upper bits pick the piece, since the low bits of this kind of generator repeat with a
      // short period.
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    ASSERT_TRUE(roundTrip(text)) << testing::PrintToString(text);
  }
}

struct NumberCase {
  double number;
  const char* written;
};

class JsonNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberTest, WritesWholeNumbersWholeAndOthersToThreeDecimals) {
  const std::string line = JsonLine().add("n", GetParam().number).text();
  // The whole line is compared, so no space and no trailing zero may appear.
  EXPECT_EQ(line, "{\"n\":" + std::string(GetParam().written) + "}\n");
  EXPECT_TRUE(LineReader(line).object()) << line;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Whole values are written without a decimal point, even 1e15 and 2^32. Others are rounded to
// three decimals with trailing zeros dropped: 1.23456 gives "1.235" and 1.9996 gives "2". A value
// that rounds to zero loses its sign, and NaN and both infinities become null.
INSTANTIATE_TEST_SUITE_P(Table, JsonNumberTest,
                         testing::Values(NumberCase{0, "0"}, NumberCase{3, "3"}, NumberCase{-7, "-7"},
                                         NumberCase{2.0, "2"}, NumberCase{1e15, "1000000000000000"},
                                         NumberCase{4294967296.0, "4294967296"}, NumberCase{0.5, "0.5"},
                                         NumberCase{-1.5, "-1.5"}, NumberCase{12.1, "12.1"},
                                         NumberCase{1.23456, "1.235"}, NumberCase{0.25, "0.25"},
                                         NumberCase{1.9996, "2"}, NumberCase{0.0001, "0"},
                                         NumberCase{-0.0001, "0"}, NumberCase{-0.0, "0"},
                                         NumberCase{std::nan(""), "null"}, NumberCase{kInfinity, "null"},
                                         NumberCase{-kInfinity, "null"}));

TEST(JsonLineTest, WritesTheFieldsInTheOrderAddedOnOneLine) {
  // A line with no fields is still a valid object ending in a newline.
  EXPECT_EQ(JsonLine().text(), "{}\n");
  EXPECT_EQ(JsonLine()
                .add("file", "a b.pdf")
                .add("pages", 3)
                .add("seconds", 1.25)
                .add("written", std::vector<std::string>{"a-1.png", "a-2.png"})
                .add("failed", std::vector<std::string>{})
                .text(),
            "{\"file\":\"a b.pdf\",\"pages\":3,\"seconds\":1.25,\"written\":[\"a-1.png\",\"a-2.png\"],\"failed\":[]}\n");
  // The exact text of 1e300 is not fixed here; it only has to parse as a valid number.
  const std::string huge = JsonLine().add("n", 1e300).text();
  EXPECT_TRUE(LineReader(huge).object()) << huge;
}

}  // namespace
}  // namespace rastelle
