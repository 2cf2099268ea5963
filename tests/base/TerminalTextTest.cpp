// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/TerminalText.h"

namespace rastelle {
namespace {

struct TerminalCase {
  std::string text;
  const char* shown;
};

class ForTerminalTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(ForTerminalTest, ShowsControlCharactersAndBrokenBytesInsteadOfObeyingThem) {
  EXPECT_EQ(ForTerminal(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForTerminalTest,
    testing::Values(
        TerminalCase{"1/3 report.pdf: report-001.bmp", "1/3 report.pdf: report-001.bmp"},
        TerminalCase{"", ""},
        // Colour, a window title, a line wiped, a bell.
        TerminalCase{"\x1b[31mred.pdf", "\\x1b[31mred.pdf"},
        TerminalCase{"\x1b]0;owned\x07.pdf", "\\x1b]0;owned\\x07.pdf"},
        TerminalCase{"a\rb\nc\td", "a\\rb\\nc\\td"},
        TerminalCase{std::string("nul\0.pdf", 8), "nul\\x00.pdf"},
        TerminalCase{"\x7f.pdf", "\\x7f.pdf"},
        // C1 controls as UTF-8 (CSI, and the last of them) and as single bytes.
        TerminalCase{"\xC2\x9B" "31m.pdf", "\\xc2\\x9b31m.pdf"},
        TerminalCase{"\xC2\x80|\xC2\x9F|\xC2\xA0", "\\xc2\\x80|\\xc2\\x9f|\xC2\xA0"},
        TerminalCase{"\x9B" "31m \x80", "\\x9b31m \\x80"},
        // Not UTF-8: a Latin-1 name, a sequence cut short, a surrogate, the byte 0xff.
        TerminalCase{"caf\xE9.pdf", "caf\\xe9.pdf"},
        TerminalCase{"\xE2\x82" "z", "\\xe2\\x82z"},
        TerminalCase{"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        TerminalCase{"\xFF.pdf", "\\xff.pdf"},
        // Other languages and marks stay readable; so does a '?' and a backslash.
        TerminalCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E ?\\",
                     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E ?\\"}));

}  // namespace
}  // namespace rastelle
