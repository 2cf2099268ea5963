// SPDX-License-Identifier: GPL-3.0-or-later
// Documents Ghostscript cannot draw to their end, through the two batch methods: every page
// it drew whole is converted under its own number, the others are said once for the
// document, and the document ends as soon as Ghostscript stops, whether the keeper had
// rendered it ahead in its waiting Ghostscript or renders it when its turn comes.

#include <gtest/gtest.h>

#include <filesystem>

#include "convert/ConvertRun.h"
#include "fakes/Bitmaps.h"
#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::BatchMethod;
using test::Conversion;
using test::ScopedEnv;
namespace fs = std::filesystem;

// The share of the middle row of a written page that is dark.
double DarkShare(const std::string& path) {
  const test::BmpInfo bmp = test::ReadBmp(path);
  EXPECT_TRUE(bmp.valid && (bmp.bits == 24 || bmp.bits == 8)) << path;
  if (!bmp.valid || (bmp.bits != 24 && bmp.bits != 8)) return -1;
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
  const std::uint8_t* row = bmp.pixels.data() + stride * static_cast<std::size_t>(bmp.height / 2);
  int dark = 0;
  for (int x = 0; x < bmp.width; ++x)
    dark += (bmp.bits == 24 ? row[3 * x + 1] : bmp.palette[4u * row[x]]) < 128;
  return static_cast<double>(dark) / bmp.width;
}

struct Damaged {
  const char* pages;      // as MakeDamagedPdf takes them
  std::vector<int> kept;  // the pages converted
  const char* lost;       // what is said of the others; empty: the document gives no page
  const char* pageSeconds = "30";
};

const Damaged kDamaged[] = {
    {"E", {}, ""},  // a page of no size: Ghostscript stops at once, and so must the document
    {"PE", {1}, "page 2 of 2 was not converted: Ghostscript could not draw it"},
    {"PMP", {1}, "pages 2-3 of 3 were not converted: Ghostscript could not draw them"},
    // Left out, and the files of the pages after it numbered one short by Ghostscript.
    {"PBP", {1, 3}, "page 2 of 3 was not converted: Ghostscript could not draw it"},
    // The halves of a long document each stop where they cannot go on.
    {"PEPPP", {1, 4, 5}, "pages 2-3 of 5 were not converted: Ghostscript could not draw them"},
    {"PPPPE", {1, 2, 3, 4}, "page 5 of 5 was not converted: Ghostscript could not draw it"},
    {"PS", {1}, "page 2 of 2 was not converted: it took longer than 6 seconds (3 seconds a page) and was stopped", "3"},
};

class DamagedPdfTest : public testing::TestWithParam<BatchMethod> {};

TEST_P(DamagedPdfTest, EveryPageDrawnWholeIsConvertedUnderItsNumberAndTheOthersAreSaidOnce) {
  const BatchMethod& m = GetParam();
  for (const Damaged& d : kDamaged) {
    SCOPED_TRACE(d.pages);
    ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", d.pageSeconds);
    const int count = static_cast<int>(std::string(d.pages).size());
    std::vector<std::string> pages[2];
    // First in its run, it is rendered when its turn comes; after another document, the
    // keeper renders it ahead, a short one in the Ghostscript that waits for documents.
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(ahead ? "rendered ahead" : "rendered in its turn");
      Conversion c;
      (m.option == 2 ? c.f.Option2 : c.f.Option3).setValue(true);
      if (ahead) c.pdf("before.pdf", 1);
      fs::create_directories(c.dir.file("in"));
      const std::string path = c.dir.file("in/damaged.pdf");
      test::MakeDamagedPdf(path, d.pages);
      c.f.ListView1.addItem(path);
      c.pdf("after.pdf", 1);
      if (*d.lost)
        c.t.ui.expectBox(ErrorReportText(std::string("damaged.pdf: ") + d.lost, m.location, m.shellLine));
      else
        c.t.ui.expectBox("Could not create JPG on " + path);
      c.t.ui.expectBox("Done.");
      c.f.PushButton2.click();

      std::vector<std::string> expected{"after-001.bmp"};
      if (ahead) expected.push_back("before-001.bmp");
      for (const int page : d.kept) expected.push_back("damaged-00" + std::to_string(page) + ".bmp");
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(c.names(c.out), expected);
      for (const int page : d.kept) {
        const std::string name = c.out + "/damaged-00" + std::to_string(page) + ".bmp";
        EXPECT_NEAR(DarkShare(name), test::DarkShareOf(page, count), 0.01) << "page " << page << " shows itself";
        pages[ahead].push_back(test::ReadFile(name));
      }
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the same pages either way";
  }
}

// Only the first page asked for: a document whose later pages cannot be drawn gives it.
TEST_P(DamagedPdfTest, TheFirstPageOnlyIsTheFirstPageOrNone) {
  const BatchMethod& m = GetParam();
  Conversion c;
  (m.option == 2 ? c.f.Option2 : c.f.Option3).setValue(true);
  c.f.Check5.setValue(1);
  fs::create_directories(c.dir.file("in"));
  test::MakeDamagedPdf(c.dir.file("in/late.pdf"), "PB");
  test::MakeDamagedPdf(c.dir.file("in/early.pdf"), "BP");
  c.f.ListView1.addItem(c.dir.file("in/late.pdf"));
  c.f.ListView1.addItem(c.dir.file("in/early.pdf"));
  for (const char* said : {"late.pdf: page 2 of 2 was not converted: Ghostscript could not draw it",
                           "early.pdf: page 1 of 2 was not converted: Ghostscript could not draw it"})
    c.t.ui.expectBox(ErrorReportText(said, m.location, m.shellLine));
  c.t.ui.expectBox("Could not create JPG on " + c.dir.file("in/early.pdf"));
  c.t.ui.expectBox("Done.");
  c.f.PushButton2.click();
  ASSERT_EQ(c.names(c.out), std::vector<std::string>{"late-001.bmp"}) << "page 2 of early.pdf does not pass for page 1";
  EXPECT_NEAR(DarkShare(c.out + "/late-001.bmp"), test::DarkShareOf(1, 2), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Methods, DamagedPdfTest,
                         testing::Values(BatchMethod{"Ghostscript", 2, location::kGhostscript, 128},
                                         BatchMethod{"BlackWhite", 3, location::kBlackWhite, 120}),
                         [](const testing::TestParamInfo<BatchMethod>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rastelle
