// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "output/NameTemplate.h"

namespace rastelle {
namespace {

// One template, the fields it is expanded with, the name it must give, and whether it holds a
// {page} and a {name} field; as the table shows, {pages} and {method} count as neither.
struct ExpandCase {
  const char* text;
  NameFields fields;
  const char* name;
  bool hasPage;
  bool hasName;
};

class NameTemplateExpandTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(NameTemplateExpandTest, WritesTheFieldsIntoTheName) {
  const ExpandCase& c = GetParam();
  std::string error;
  // Parse fills error and gives an empty result when it refuses the template; the assertion stops
  // the test there, so expand is never called on nothing.
  const auto name = NameTemplate::Parse(c.text, error);
  ASSERT_TRUE(name) << c.text << ": " << error;
  EXPECT_EQ(name->expand(c.fields), c.name) << c.text;
  EXPECT_EQ(name->hasPage(), c.hasPage) << c.text;
  EXPECT_EQ(name->hasName(), c.hasName) << c.text;
}

// The fields are stem, page, page count and method, so kReport expands as page 7 of 12.
const NameFields kReport{"report", 7, 12, "ghostscript"};

// The width in {page:0N} is a minimum: {page:03} of page 1234 still gives all four digits. Text
// that arrives in the name field is copied as it is and never expanded again, as the last case
// shows.
INSTANTIATE_TEST_SUITE_P(
    Table, NameTemplateExpandTest,
    testing::Values(ExpandCase{"{name}-{page}", kReport, "report-7", true, true},
                    ExpandCase{"{name}_p{page:03}", kReport, "report_p007", true, true},
                    ExpandCase{"{page:01}", kReport, "7", true, false},
                    ExpandCase{"{page:09}", kReport, "000000007", true, false},
                    ExpandCase{"{page:03}", {"a", 1234, 2000, "bw"}, "1234", true, false},
                    ExpandCase{"{page:02}", {"a", 10, 10, "bw"}, "10", true, false},
                    ExpandCase{"{name} ({page} of {pages}) {method}", kReport, "report (7 of 12) ghostscript", true, true},
                    ExpandCase{"{name}", kReport, "report", false, true},
                    ExpandCase{"cover", kReport, "cover", false, false},
                    ExpandCase{"{pages}{pages}", kReport, "1212", false, false},
                    ExpandCase{"{method}", {"x", 1, 1, "acrobat"}, "acrobat", false, false},
                    ExpandCase{". {name} .", kReport, ". report .", false, true},
                    ExpandCase{"..{page}", kReport, "..7", true, false},
                    ExpandCase{"page:{page}", kReport, "page:7", true, false},
                    ExpandCase{"\xE2\x82\xAC {name}", kReport, "\xE2\x82\xAC report", false, true},
                    ExpandCase{"{name}", {"a {page} b", 3, 3, "gflax"}, "a {page} b", false, true}));

// text is a std::string so that a case can hold a NUL inside it, as the last case does by giving
// an explicit length of 8.
struct RefusedCase {
  std::string text;
  const char* says;  // part of the one-line error
};

class NameTemplateRefusedTest : public testing::TestWithParam<RefusedCase> {};

// Each refused template must fail to parse, with a one-line error that contains the text in says.
TEST_P(NameTemplateRefusedTest, SaysWhatIsWrongInOneLine) {
  const RefusedCase& c = GetParam();
  std::string error;
  EXPECT_FALSE(NameTemplate::Parse(c.text, error)) << c.text;
  EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Field names match case exactly; an unclosed brace is quoted from where it opens; a width must be
// a 0 followed by one digit from 1 to 9, so 00, 010 and 5 are refused; a slash is refused even
// inside braces; and a template of nothing, or of dots and blanks only, is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, NameTemplateRefusedTest,
    testing::Values(RefusedCase{"{foo}", "unknown field \"{foo}\""}, RefusedCase{"{Page}", "unknown field \"{Page}\""},
                    RefusedCase{"{}", "unknown field \"{}\""}, RefusedCase{"{name}-{page", "\"{page\" is not closed"},
                    RefusedCase{"{pa{ge}", "\"{pa\" is not closed"}, RefusedCase{"{", "\"{\" is not closed"},
                    RefusedCase{"a}b", "\"}\" without"}, RefusedCase{"{page}}", "\"}\" without"},
                    RefusedCase{"{page:05x}", "\"{page:05x}\""}, RefusedCase{"{page:00}", "\"{page:00}\""},
                    RefusedCase{"{page:010}", "\"{page:010}\""}, RefusedCase{"{page:5}", "\"{page:5}\""},
                    RefusedCase{"{page:}", "\"{page:}\""}, RefusedCase{"{page:-3}", "\"{page:-3}\""},
                    RefusedCase{"{name}/{page}", "\"/\""}, RefusedCase{"/{page}", "\"/\""},
                    RefusedCase{"{page/}", "\"/\""}, RefusedCase{"", "empty"}, RefusedCase{".", "only dots and blanks"},
                    RefusedCase{"..", "only dots and blanks"}, RefusedCase{" ", "only dots and blanks"},
                    RefusedCase{". .", "only dots and blanks"},
                    RefusedCase{std::string("{page}\0x", 8), "NUL"}));

}  // namespace
}  // namespace rastelle
