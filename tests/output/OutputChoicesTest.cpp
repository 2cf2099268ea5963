// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "output/OutputChoices.h"

namespace rastelle {
namespace {

// Each spelling written by a *Text function reads back through its *FromText function to the same
// value.
TEST(OutputChoicesTest, EveryValueReadsBackFromItsOwnText) {
  for (const ImageFormat format : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Jpeg})
    EXPECT_EQ(FormatFromText(FormatText(format)), format) << FormatText(format);
  // kDepthAsItComes is left out: its text is empty, and empty text is refused as a depth in the
  // test below.
  for (const int depth : {24, 8, 1, kSmallestDepth}) EXPECT_EQ(DepthFromText(DepthText(depth)), depth) << depth;
  for (const ExistingFiles existing : {ExistingFiles::Replace, ExistingFiles::Skip, ExistingFiles::KeepBoth})
    EXPECT_EQ(ExistingFromText(ExistingText(existing)), existing) << ExistingText(existing);
  for (const bool on : {true, false}) EXPECT_EQ(SwitchFromText(SwitchText(on)), on);
}

// The extensions differ from the format names for TIFF and JPEG: tiff is written .tif and jpeg
// .jpg.
TEST(OutputChoicesTest, SpellsEachValueAsTheCommandLineAndTheSettingsFileDo) {
  EXPECT_EQ(FormatText(ImageFormat::Bmp), "bmp");
  EXPECT_EQ(FormatText(ImageFormat::Png), "png");
  EXPECT_EQ(FormatText(ImageFormat::Tiff), "tiff");
  EXPECT_EQ(FormatText(ImageFormat::Jpeg), "jpeg");
  EXPECT_EQ(FormatExtension(ImageFormat::Bmp), ".bmp");
  EXPECT_EQ(FormatExtension(ImageFormat::Png), ".png");
  EXPECT_EQ(FormatExtension(ImageFormat::Tiff), ".tif");
  EXPECT_EQ(FormatExtension(ImageFormat::Jpeg), ".jpg");
  EXPECT_EQ(DepthText(24), "24");
  EXPECT_EQ(DepthText(8), "8");
  EXPECT_EQ(DepthText(1), "1");
  // kSmallestDepth is spelled auto, while kDepthAsItComes has no spelling at all.
  EXPECT_EQ(DepthText(kSmallestDepth), "auto");
  EXPECT_EQ(DepthText(kDepthAsItComes), "");
  EXPECT_EQ(ExistingText(ExistingFiles::Replace), "replace");
  EXPECT_EQ(ExistingText(ExistingFiles::Skip), "skip");
  EXPECT_EQ(ExistingText(ExistingFiles::KeepBoth), "keep-both");
  // Switches are written capitalised, and only these exact spellings read back.
  EXPECT_EQ(SwitchText(true), "True");
  EXPECT_EQ(SwitchText(false), "False");
}

// Reading is exact: no case folding, no trimmed blanks, no aliases such as tif or jpg, and no
// leading zero on a depth.
TEST(OutputChoicesTest, RefusesEveryOtherSpellingExactly) {
  for (const char* text : {"BMP", "Png", " png", "png ", "tif", "jpg", "", "gif"})
    EXPECT_FALSE(FormatFromText(text)) << text;
  for (const char* text : {"", "0", "16", "32", "Auto", " 8", "08", "24bit"}) EXPECT_FALSE(DepthFromText(text)) << text;
  for (const char* text : {"Replace", "keep both", "keepboth", "keep-both ", ""})
    EXPECT_FALSE(ExistingFromText(text)) << text;
  for (const char* text : {"true", "FALSE", "1", "0", "", "True "}) EXPECT_FALSE(SwitchFromText(text)) << text;
}

// A text and the resolution it should give, or nullopt where it must be refused.
struct ResolutionCase {
  const char* text;
  std::optional<int> value;
};

class ResolutionTest : public testing::TestWithParam<ResolutionCase> {};

TEST_P(ResolutionTest, TakesOnlyAPlainWholeNumberFrom10To2400) {
  EXPECT_EQ(ResolutionFromText(GetParam().text), GetParam().value) << GetParam().text;
}

// Leading zeros are allowed however many there are. 4294967596 is 2^32 + 300, so a reading that
// wrapped at 32 bits would give 300; the case expects a refusal instead. Signs, blanks, decimals,
// exponents and units are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolutionTest,
    testing::Values(ResolutionCase{"300", 300}, ResolutionCase{"10", 10}, ResolutionCase{"2400", 2400},
                    ResolutionCase{"0300", 300}, ResolutionCase{"00000000000000000000072", 72},
                    ResolutionCase{"9", std::nullopt}, ResolutionCase{"0", std::nullopt},
                    ResolutionCase{"2401", std::nullopt}, ResolutionCase{"99999999999999999999", std::nullopt},
                    ResolutionCase{"4294967596", std::nullopt}, ResolutionCase{"", std::nullopt},
                    ResolutionCase{"+300", std::nullopt}, ResolutionCase{"-300", std::nullopt},
                    ResolutionCase{" 300", std::nullopt}, ResolutionCase{"300 ", std::nullopt},
                    ResolutionCase{"300.0", std::nullopt}, ResolutionCase{"3e2", std::nullopt},
                    ResolutionCase{"300dpi", std::nullopt}));

// A label for the failure message, the choices to check, and the text the reason must contain.
struct ConflictCase {
  const char* what;
  OutputChoices choices;
  const char* says;  // part of the reason; empty: the choices go together
};

// Choices that differ from the defaults only in page format and depth; the depth defaults to
// kDepthAsItComes.
OutputChoices With(ImageFormat format, int depth = kDepthAsItComes) {
  OutputChoices choices;
  choices.page = {format, depth};
  return choices;
}

OutputChoices Multipage(OutputChoices choices) {
  choices.multipage = true;
  return choices;
}

OutputChoices Lossless(OutputChoices choices) {
  choices.lossless = true;
  return choices;
}

// Sets the name template, the page range and what to do with existing files on top of other
// choices, which default to PNG pages.
OutputChoices Named(const char* nameTemplate, const char* pageRange = "",
                    ExistingFiles existing = ExistingFiles::Replace, OutputChoices choices = With(ImageFormat::Png)) {
  choices.nameTemplate = nameTemplate;
  choices.pageRange = pageRange;
  choices.existing = existing;
  return choices;
}

class ConflictTest : public testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTest, NamesTheOneThingThatCannotGoTogether) {
  const ConflictCase& c = GetParam();
  const std::string reason = ConflictIn(c.choices);
  // An empty says means the choices must go together, so ConflictIn must give an empty reason.
  if (*c.says == '\0') {
    EXPECT_EQ(reason, "") << c.what;
    return;
  }
  EXPECT_NE(reason.find(c.says), std::string::npos) << c.what << " -> " << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  // The reason must not contain "--", because, as the failure message notes, the window shows it
  // too.
  EXPECT_EQ(reason.find("--"), std::string::npos) << "the window shows it too: " << reason;
}

// Multipage output is allowed only as TIFF. JPEG refuses any chosen depth, even the smallest, and
// refuses lossless pages. A multipage file named with {page} is refused. A template without {page}
// is refused together with a range that can name more than one page. It is accepted with no range,
// with a range of at most one page, or when existing files are kept both. A template or range that
// is refused on its own gives no conflict here.
INSTANTIATE_TEST_SUITE_P(
    Table, ConflictTest,
    testing::Values(
        ConflictCase{"the usual pages", OutputChoices{}, ""},
        ConflictCase{"every format and depth one page a file", With(ImageFormat::Png, 1), ""},
        ConflictCase{"smallest TIFF", With(ImageFormat::Tiff, kSmallestDepth), ""},
        ConflictCase{"lossless BMP", Lossless(With(ImageFormat::Bmp, 8)), ""},
        ConflictCase{"kept JPEG", With(ImageFormat::Jpeg), ""},
        ConflictCase{"a book of pages", Multipage(With(ImageFormat::Tiff, 1)), ""},
        ConflictCase{"a book of BMP", Multipage(With(ImageFormat::Bmp)), "TIFF"},
        ConflictCase{"a book of PNG", Multipage(With(ImageFormat::Png)), "TIFF"},
        ConflictCase{"a book of JPEG", Multipage(With(ImageFormat::Jpeg)), "TIFF"},
        ConflictCase{"lossless JPEG", Lossless(With(ImageFormat::Jpeg)), "lossless pages cannot be kept as JPEG"},
        ConflictCase{"JPEG at 24", With(ImageFormat::Jpeg, 24), "depth"},
        ConflictCase{"JPEG at 8", With(ImageFormat::Jpeg, 8), "depth"},
        ConflictCase{"JPEG at 1", With(ImageFormat::Jpeg, 1), "depth"},
        ConflictCase{"JPEG smallest", With(ImageFormat::Jpeg, kSmallestDepth), "depth"},
        ConflictCase{"a book named by document", Named("{name}", "", ExistingFiles::Replace, Multipage(With(ImageFormat::Tiff))), ""},
        ConflictCase{"a book named by page", Named("{name}-{page}", "", ExistingFiles::Replace, Multipage(With(ImageFormat::Tiff))),
                     "{page}"},
        ConflictCase{"pages named by page", Named("{name}-{page:03}"), ""},
        ConflictCase{"each method's own pages under one name: the run counts them", Named("{name}"), ""},
        ConflictCase{"a range of pages under one name", Named("{name}", "1-3"), "same name"},
        ConflictCase{"two single pages under one name", Named("{name}", "1,last"), "same name"},
        ConflictCase{"skipped pages under one name", Named("{name}", "odd", ExistingFiles::Skip), "same name"},
        ConflictCase{"the first page under one name", Named("cover-{name}", "1"), ""},
        ConflictCase{"the last page under one name", Named("{name}", "last"), ""},
        ConflictCase{"every page kept beside the others", Named("{name}", "", ExistingFiles::KeepBoth), ""},
        ConflictCase{"a template refused on its own", Named("{foo}", "", ExistingFiles::Replace, Multipage(With(ImageFormat::Tiff))), ""},
        ConflictCase{"a range refused on its own", Named("{name}", "5-3"), ""}));

}  // namespace
}  // namespace rastelle
