// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/FirstPageTips.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/Form1.h"
#include "fakes/FakeDrawings.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

// Width and height are divided by dpi to get inches, then turned into millimetres. For example,
// 306/36 = 8.5 in = 215.9 → 216 and 396/36 = 11 in = 279.4 → 279. 595×842 at 72 dpi gives the same
// A4 as 298×421 at 36, so the name follows the millimetres. 180/36 = 5 in = 127 mm matches no
// paper and gets no name.
TEST(FirstPageTipsTest, PageSizesAreNamedWhenTheyAreAPapersEitherWayRound) {
  struct Case {
    int width, height, dpi;
    const char* text;
  };
  // A swapped width and height still finds the paper, with ", landscape" added to its name.
  const Case cases[] = {
      {306, 396, 36, "216 × 279 mm (Letter)"},       // 8.5 × 11 in
      {298, 421, 36, "210 × 297 mm (A4)"},
      {421, 298, 36, "297 × 210 mm (A4, landscape)"},
      {595, 842, 72, "210 × 297 mm (A4)"},
      {180, 180, 36, "127 × 127 mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageSizeText(c.width, c.height, c.dpi), c.text);
}

struct Tips {
  test::TestServices t;
  test::FakeDrawings drawings;
  // The fake drawings are passed in so that each test decides when a requested drawing answers or
  // fails.
  Context ctx{Services{t.ui, t.store, t.files, t.env, t.pictures, t.shell, t.components, &t.hints, &t.documents,
                       &drawings}};
  test::TempDir dir;
};

// The first tipFor starts one drawing and returns only the placeholder text. The later call while
// it is pending starts no second drawing.
TEST(FirstPageTipsTest, AFileIsDrawnOnceUntilItChangesAndTheWindowIsToldWhenItsPictureCame) {
  Tips w;
  const std::string pdf = w.dir.file("report.pdf");
  w.dir.write("report.pdf", "%PDF-1.4 stand-in");
  FirstPageTips tips(w.ctx);
  std::vector<std::string> ready;
  tips.ready = [&](const std::string& file) { ready.push_back(file); };

  // The tip text is the file's name, a line break, then the drawing state.
  FirstPageTip tip = tips.tipFor(pdf);
  EXPECT_EQ(tip.text, "report.pdf\nDrawing the first page…");
  EXPECT_FALSE(tip.picture);
  tips.tipFor(pdf);  // hovered again while it draws
  ASSERT_EQ(w.drawings.drawings.size(), 1u);
  const PageDrawingRequest& asked = w.drawings.drawings[0]->request;
  EXPECT_EQ(asked.page, 1);
  EXPECT_EQ(asked.drawer, PageDrawer::Renderer);
  EXPECT_EQ(asked.dotsPerInch, FirstPageTips::kDotsPerInch);

  // Answering the drawing calls ready with the file. The next tip carries the picture and the page
  // count and paper from the answer, without drawing again.
  w.drawings.answerDrawing(298, 421, 0, 12);
  EXPECT_EQ(ready, std::vector<std::string>{pdf});
  tip = tips.tipFor(pdf);
  EXPECT_TRUE(tip.picture);
  EXPECT_EQ(tip.text, "report.pdf\n12 pages, 210 × 297 mm (A4)");
  EXPECT_EQ(w.drawings.drawings.size(), 1u) << "drawn once";

  // Replaced by another file of that name: drawn afresh.
  std::filesystem::last_write_time(pdf, std::filesystem::last_write_time(pdf) + std::chrono::seconds(5));
  // The write time now differs from the one the drawn tip was kept for, so tipFor starts a new
  // drawing.
  tips.tipFor(pdf);
  EXPECT_EQ(w.drawings.drawings.size(), 2u);
  // A failed drawing's message follows "Cannot be shown: " in the tip.
  w.drawings.failDrawing("report.pdf: needs a password");
  EXPECT_EQ(tips.tipFor(pdf).text, "report.pdf\nCannot be shown: report.pdf: needs a password");
}

// Form_Load connects the list's itemTip to the tips. A finished drawing renews the list's ItemTip
// property exactly once, and a single page is written as "1 page".
TEST(FirstPageTipsTest, TheWindowsListItemsGiveTheirTipsAndRenewThemWhenThePictureComes) {
  Tips w;
  Form1 f(w.ctx);
  f.Form_Load();
  f.ListView1.addItem(w.dir.file("a.pdf"));
  int renewed = 0;
  // The observer adds one for each change notice of the ItemTip property.
  f.ListView1.observe([&](Prop p) { renewed += p == Prop::ItemTip; });
  ASSERT_TRUE(f.ListView1.itemTip);
  EXPECT_EQ(f.ListView1.itemTip(1).text, "a.pdf\nDrawing the first page…");
  // The answered 306×396 is named Letter in the renewed tip.
  w.drawings.answerDrawing(306, 396, 0, 1);
  EXPECT_EQ(renewed, 1);
  EXPECT_EQ(f.ListView1.itemTip(1).text, "a.pdf\n1 page, 216 × 279 mm (Letter)");
}

}  // namespace
}  // namespace rastelle
