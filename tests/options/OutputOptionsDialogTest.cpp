// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OutputOptionsDialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/Form1.h"
#include "fakes/FakeDrawings.h"
#include "fakes/TestEnvironment.h"
#include "options/OutputSettings.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

// The started window, with drawings the test answers, and its Output Options dialog.
struct Dialog {
  test::TestServices t;
  // The fake drawings let each test answer page counts, drawings and measurements when it chooses.
  test::FakeDrawings drawings;
  Context ctx{Services{t.ui, t.store, t.files, t.env, t.pictures, t.shell, t.components, &t.hints, &t.documents,
                       &drawings}};
  Form1 f{ctx};
  // open replaces the dialog, so a reopened dialog reads the stored choices afresh.
  std::unique_ptr<OutputOptionsDialog> d;

  explicit Dialog(std::vector<std::string> files = {"/docs/report.pdf"}) {
    f.Form_Load();
    for (const std::string& file : files) f.ListView1.addItem(file);
  }
  // Building the dialog already asks for the selected file's page count, before any edit is made.
  OutputOptionsDialog& open() {
    d = std::make_unique<OutputOptionsDialog>(ctx, f.conversion.plan(), f.conversion.output, f.conversion.passwords(),
                                              f.ListView1);
    return *d;
  }
  // Every edit goes through the dialog's whole field set: copied, changed, then handed back as a
  // user's edit would be.
  void edit(const std::function<void(OutputOptionsFields&)>& change) {
    OutputOptionsFields fields = d->fields();
    change(fields);
    d->edit(fields);
  }
  // "<absent>" tells a missing key apart from a key stored as an empty text, such as Resolution
  // after a size is chosen.
  std::string stored(const char* key) { return t.store.read(kSettingsApp, kOutputSection, key, "<absent>"); }
};

// Each row holds a bad edit, the edit that mends it, and the field expected to show the problem.
struct BadInput {
  const char* what;
  std::function<void(OutputOptionsFields&)> bad, mended;
  OutputField field;
};

// Each bad value is named at its own field and keeps OK from storing anything until mended.
TEST(OutputOptionsDialogTest, BadInputIsShownAtItsFieldAndNothingIsStoredUntilItIsMended) {
  // Mending can mean clearing a field, since an empty resolution or size is accepted. "odd" is
  // accepted as a page range where "abc" is not.
  const BadInput cases[] = {
      {"resolution below the least", [](auto& f) { f.resolution = "5"; }, [](auto& f) { f.resolution = "50"; },
       OutputField::Resolution},
      {"resolution above the most", [](auto& f) { f.resolution = "2401"; }, [](auto& f) { f.resolution = "2400"; },
       OutputField::Resolution},
      {"resolution not a number", [](auto& f) { f.resolution = "72dpi"; }, [](auto& f) { f.resolution.clear(); },
       OutputField::Resolution},
      {"size of no pixels", [](auto& f) { f.size = "0"; }, [](auto& f) { f.size = "1200"; }, OutputField::Size},
      {"size without a height", [](auto& f) { f.size = "800x"; }, [](auto& f) { f.size = "800x600"; },
       OutputField::Size},
      {"size too large", [](auto& f) { f.size = "20000"; }, [](auto& f) { f.size.clear(); }, OutputField::Size},
      {"backward range", [](auto& f) { f.pageRange = "5-3"; }, [](auto& f) { f.pageRange = "3-5"; },
       OutputField::PageRange},
      {"range of words", [](auto& f) { f.pageRange = "abc"; }, [](auto& f) { f.pageRange = "odd"; },
       OutputField::PageRange},
      {"unknown field", [](auto& f) { f.nameTemplate = "{title}"; }, [](auto& f) { f.nameTemplate = "{name}"; },
       OutputField::NameTemplate},
      {"folder in a name", [](auto& f) { f.nameTemplate = "a/{page}"; }, [](auto& f) { f.nameTemplate = "a_{page}"; },
       OutputField::NameTemplate},
      {"one name for several pages",
       [](auto& f) {
         // The fixed name "cover" would give three pages the same file name. Narrowing the range
         // to one page mends this while the template stays.
         f.pageRange = "1-3";
         f.nameTemplate = "cover";
       },
       [](auto& f) { f.pageRange = "1"; }, OutputField::NameTemplate},
      {"a page number in one file of all pages",
       [](auto& f) {
         // A multipage TIFF writes every page into one file, so a {page} field in its name is
         // refused.
         f.format = "tiff";
         f.multipage = true;
         f.nameTemplate = "{name}-{page}";
       },
       [](auto& f) { f.nameTemplate = "{name}"; }, OutputField::NameTemplate},
  };
  // Each row starts from a fresh window and dialog, so no earlier edit carries over.
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog w;
    OutputOptionsDialog& d = w.open();
    w.edit(c.bad);
    EXPECT_FALSE(d.acceptable());
    EXPECT_FALSE(d.problemAt(c.field).empty());
    // The problem must appear only at the row's own field; every other field listed reports an
    // empty problem.
    for (OutputField other : {OutputField::Format, OutputField::Depth, OutputField::Resolution, OutputField::PageRange,
                              OutputField::NameTemplate, OutputField::Existing})
      if (other != c.field) {
        EXPECT_EQ(d.problemAt(other), "");
      }
    // The store's write counter shows that accept writes nothing while the input is bad.
    const int writes = w.t.store.writes;
    d.accept();
    EXPECT_EQ(w.t.store.writes, writes) << "OK stored bad input";
    w.edit(c.mended);
    EXPECT_TRUE(d.acceptable()) << d.problemAt(c.field);
    EXPECT_EQ(d.problemAt(c.field), "");
    d.accept();
    // After mending, accept writes the output section, so Format is no longer absent.
    EXPECT_NE(w.stored("Format"), "<absent>");
  }
}

// The option in the window's own section is set first, to show that OK leaves it alone.
TEST(OutputOptionsDialogTest, OkStoresEveryChoiceForTheWindowsRunsAndCancelStoresNothing) {
  Dialog w;
  w.t.store.write(kSettingsApp, kSettingsSection, "Option", "2");
  OutputOptionsDialog& d = w.open();
  const auto choose = [](OutputOptionsFields& f) {
    f.format = "tiff";
    f.multipage = true;
    f.depth = "1";
    f.threshold = true;
    f.lossless = true;
    f.smooth = true;
    f.resolution = "150";
    f.pageRange = "2-";
    f.nameTemplate = "{name}_{method}";
    f.existing = "keep-both";
    f.mirrorFolders = true;
  };
  w.edit(choose);
  ASSERT_TRUE(d.acceptable());
  const int writes = w.t.store.writes;
  // close acts as Cancel: it makes no writes and leaves the window's output choices at their
  // defaults.
  d.close();  // Cancel
  EXPECT_EQ(w.t.store.writes, writes);
  EXPECT_EQ(w.f.conversion.output, OutputChoices{});

  w.open();
  w.edit(choose);
  w.d->accept();
  // Booleans are stored as "True" and the other choices as typed.
  const std::pair<const char*, const char*> expected[] = {
      {"Format", "tiff"},       {"Multipage", "True"},        {"Depth", "1"},        {"Threshold", "True"},
      {"Lossless", "True"},
      {"Smooth", "True"},       {"Resolution", "150"},        {"PageRange", "2-"},   {"NameTemplate", "{name}_{method}"},
      {"Existing", "keep-both"}, {"MirrorFolders", "True"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(w.stored(key), value) << key;
  std::vector<std::string> problems;
  // The window's choices after OK equal those loaded back from the store, with no loading
  // problems.
  EXPECT_EQ(w.f.conversion.output, LoadOutputChoices(w.ctx, problems)) << "the next run uses what was stored";
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(w.t.store.read(kSettingsApp, kSettingsSection, "Option", ""), "2") << "the window's own settings";

  // Opened again, the dialog shows what is stored.
  w.open();
  // Applying the same choices to empty fields gives what the reopened dialog shows.
  OutputOptionsFields shown;
  choose(shown);
  EXPECT_EQ(w.d->fields(), shown);
}

// restoreDefaults removes the whole output section but keeps the window's settings section. The
// fields and the window's choices return to their defaults.
TEST(OutputOptionsDialogTest, RestoreDefaultsEmptiesTheGroupAndTheFields) {
  Dialog w;
  w.t.store.write(kSettingsApp, kOutputSection, "Format", "png");
  w.t.store.write(kSettingsApp, kOutputSection, "Depth", "8");
  w.t.store.write(kSettingsApp, kSettingsSection, "Option", "2");
  std::vector<std::string> problems;
  w.f.conversion.output = LoadOutputChoices(w.ctx, problems);
  OutputOptionsDialog& d = w.open();
  EXPECT_EQ(d.fields().format, "png");
  d.restoreDefaults();
  EXPECT_FALSE(w.t.store.hasSection(kSettingsApp, kOutputSection));
  EXPECT_TRUE(w.t.store.hasSection(kSettingsApp, kSettingsSection));
  EXPECT_EQ(d.fields(), OutputOptionsFields{});
  EXPECT_EQ(w.f.conversion.output, OutputChoices{});
}

// Formats whose pages cannot have a choice clear it, so a box that cannot be changed never
// keeps OK disabled.
TEST(OutputOptionsDialogTest, ChoicesAFormatCannotHaveAreClearedWithIt) {
  // TIFF at 1 bit allows both multipage and threshold, so all of them are accepted first.
  Dialog w;
  OutputOptionsDialog& d = w.open();
  w.edit([](auto& f) {
    f.format = "tiff";
    f.multipage = true;
    f.lossless = true;
    f.depth = "1";
    f.threshold = true;
  });
  EXPECT_TRUE(d.applies(OutputField::Multipage));
  EXPECT_TRUE(d.applies(OutputField::Threshold));
  EXPECT_TRUE(d.fields().threshold);
  // JPEG cannot have multipage, lossless or a depth, so those are cleared. Threshold goes too,
  // since it applies only at 1 bit.
  w.edit([](auto& f) { f.format = "jpeg"; });
  EXPECT_FALSE(d.applies(OutputField::Multipage));
  EXPECT_FALSE(d.applies(OutputField::Lossless));
  EXPECT_FALSE(d.applies(OutputField::Depth));
  EXPECT_FALSE(d.fields().multipage);
  EXPECT_FALSE(d.fields().lossless);
  EXPECT_EQ(d.fields().depth, "");
  EXPECT_FALSE(d.applies(OutputField::Threshold)) << "a cut only at 1 bit";
  EXPECT_FALSE(d.fields().threshold);
  EXPECT_TRUE(d.acceptable());
}

// The second file is selected and has 7 pages. An empty template gives the method's own name with
// a 3-digit page and ".bmp". {page:04} pads to 4 digits, and TIFF takes ".tif". An unclosed
// "{bogus" gives no name at all.
TEST(OutputOptionsDialogTest, TheNameOfPageOneOfTheSelectedFileFollowsTheTemplateAsItIsTyped) {
  struct Case {
    const char* format;
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"bmp", "", "second-001.bmp"},  // the Ghostscript method's own
      {"png", "{name}_{page:04}", "second_0001.png"},
      {"tiff", "scan {page} of {pages} ({method})", "scan 1 of 7 (ghostscript).tif"},
      {"bmp", "{bogus", ""},
  };
  Dialog w({"/docs/first.pdf", "/docs/second.pdf"});
  w.f.ListView1.setSelectedIndex(2);
  OutputOptionsDialog& d = w.open();
  // answerCount returns the file it answered, which shows the selected file is counted before the
  // other.
  ASSERT_EQ(w.drawings.answerCount(7), "/docs/second.pdf") << "the selected file is counted first";
  for (const Case& c : cases) {
    w.edit([&](auto& f) {
      f.format = c.format;
      f.nameTemplate = c.name;
    });
    // The shown name is for page one of the selected file.
    EXPECT_EQ(d.nameShown(), c.shown) << c.name;
  }
}

// The preview's resolution divides the output's: 300/10, 150/5 and 600/20 give 30, and 144/4 gives
// 36. Each case sets the slider to 40, and the drawing request is checked for drawer, page,
// resolutions, format and quality.
TEST(OutputOptionsDialogTest, ThePreviewAsksTheChosenMethodsRendererForTheFirstChosenPage) {
  struct Case {
    const char* what;
    OptionButton Form1::*method;
    std::function<void(OutputOptionsFields&)> choose;
    PageDrawer drawer;
    bool blackAndWhite;
    int page;
    int outputDpi;
    PageOutput output;
    int previewDpi;  // fills the box, dividing the output's resolution where one near does
  };
  const Case cases[] = {
      {"Ghostscript at its own resolution", &Form1::Option2, [](auto&) {}, PageDrawer::Ghostscript, false, 1, 300, {}, 30},
      {"black and white, pages 3 on, grey", &Form1::Option3,
       [](auto& f) {
         f.pageRange = "3-";
         f.depth = "8";
         f.format = "png";
       },
       PageDrawer::Ghostscript, true, 3, 300, {ImageFormat::Png, 8, OneBit::Threshold}, 30},  // its pages are cut
      {"Acrobat at its own resolution, the last page", &Form1::Option1, [](auto& f) { f.pageRange = "last"; },
       PageDrawer::Renderer, false, 5, 150, {}, 30},
      {"Acrobat at a chosen resolution, 1 bit", &Form1::Option1,
       [](auto& f) {
         f.resolution = "600";
         f.depth = "1";
       },
       PageDrawer::Renderer, false, 1, 600, {ImageFormat::Bmp, 1}, 30},
      {"Acrobat at 1 bit, cut", &Form1::Option1,
       [](auto& f) {
         f.depth = "1";
         f.threshold = true;
       },
       PageDrawer::Renderer, false, 1, 150, {ImageFormat::Bmp, 1, OneBit::Threshold}, 30},
      {"GflAx at its own box", &Form1::Option4, [](auto& f) { f.pageRange = "even"; }, PageDrawer::Renderer, false, 2,
       144, {}, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog w;
    (w.f.*c.method).setValue(true);
    w.f.Slider2.setValue(40);
    OutputOptionsDialog& d = w.open();
    // The picture box is 340 by 440, and the preview's resolution is chosen to fill it.
    d.setPictureBox(340, 440);
    w.edit(c.choose);
    // Five pages are counted, so "last" selects page 5 and "even" starts at page 2.
    w.drawings.answerCount(5);
    const test::FakeDrawings::Asked* asked = w.drawings.drawing();
    ASSERT_TRUE(asked);
    const PageDrawingRequest& r = asked->request;
    EXPECT_EQ(r.pdf, "/docs/report.pdf");
    EXPECT_EQ(r.drawer, c.drawer);
    EXPECT_EQ(r.blackAndWhite, c.blackAndWhite);
    EXPECT_EQ(r.page, c.page);
    EXPECT_EQ(r.outputDotsPerInch, c.outputDpi);
    EXPECT_EQ(r.output, c.output);
    // The Acrobat method asks for quality 85 whatever the slider says. The other methods pass on
    // the slider's 40.
    EXPECT_EQ(r.quality, c.method == &Form1::Option1 ? 85 : 40) << "the slider's, or Acrobat's own";
    EXPECT_EQ(r.dotsPerInch, c.previewDpi);
    EXPECT_EQ(d.preview().title, "report.pdf, page " + std::to_string(c.page) + " of 5");
  }
}

// A size in pixels, a page box and a transparent ground reach the preview, its stated size,
// and the stored choices; what cannot go with them is cleared as they are chosen.
TEST(OutputOptionsDialogTest, ASizeInPixelsABoxAndATransparentGroundReachThePreviewAndAreStored) {
  // Resolution and depth are set first so that the size and transparency have something to clear.
  Dialog w;
  w.f.Option1.setValue(true);  // Acrobat: its page renderer draws the preview
  OutputOptionsDialog& d = w.open();
  w.edit([](auto& f) {
    f.resolution = "300";
    f.depth = "8";
    f.format = "png";
  });
  w.edit([](auto& f) {
    f.size = "800x600";
    f.box = "trim";
    f.transparent = true;
  });
  // A size clears the resolution, and a transparent ground clears the depth. The dialog stays
  // acceptable.
  EXPECT_FALSE(d.applies(OutputField::Resolution)) << "the size chooses the resolution";
  EXPECT_EQ(d.fields().resolution, "");
  EXPECT_FALSE(d.applies(OutputField::Depth)) << "a transparent page keeps its colours";
  EXPECT_EQ(d.fields().depth, "");
  ASSERT_TRUE(d.acceptable());
  w.drawings.answerCount(5);
  const test::FakeDrawings::Asked* asked = w.drawings.drawing();
  ASSERT_TRUE(asked);
  // The box and ground reach the request as its look, and "800x600" becomes the fit width and
  // height.
  EXPECT_EQ(asked->request.look, (PageLook{PageBox::Trim, true}));
  EXPECT_EQ(asked->request.fitWidth, 800);
  EXPECT_EQ(asked->request.fitHeight, 600);
  d.accept();
  EXPECT_EQ(w.stored("Size"), "800x600");
  EXPECT_EQ(w.stored("Box"), "trim");
  EXPECT_EQ(w.stored("Transparent"), "True");
  EXPECT_EQ(w.stored("Resolution"), "");
  std::vector<std::string> problems;
  EXPECT_EQ(LoadOutputChoices(w.ctx, problems), w.f.conversion.output);
  EXPECT_TRUE(problems.empty());
  // The stored size is loaded back as a pixel fit of 800 by 600.
  EXPECT_EQ(w.f.conversion.output.fit, (PixelFit{800, 600}));

  // A format without an alpha channel, or the black-and-white method, clears the ground.
  w.open();
  EXPECT_TRUE(w.d->fields().transparent);
  // BMP has no alpha channel, so the transparent choice is cleared along with its field.
  w.edit([](auto& f) { f.format = "bmp"; });
  EXPECT_FALSE(w.d->applies(OutputField::Transparent));
  EXPECT_FALSE(w.d->fields().transparent);
  // With the black-and-white method selected, transparency does not apply even for PNG.
  w.f.Option3.setValue(true);
  w.open();
  w.edit([](auto& f) { f.format = "png"; });
  EXPECT_FALSE(w.d->applies(OutputField::Transparent));
  EXPECT_TRUE(w.d->acceptable());
}

// A password given for a document in this program's runs opens it for the preview and the
// estimate too; the other documents are asked for with none.
TEST(OutputOptionsDialogTest, APasswordGivenInARunOpensItsDocumentForThePreview) {
  // The dialog is built by hand so that the passwords it gets can be chosen here. Only the locked
  // file's password is remembered.
  Dialog w({"/docs/locked.pdf", "/docs/report.pdf"});
  DocumentPasswords passwords;
  passwords.remember("/docs/locked.pdf", "given");
  OutputOptionsDialog d(w.ctx, w.f.conversion.plan(), w.f.conversion.output, passwords, w.f.ListView1);
  d.setPictureBox(340, 440);
  // Building the dialog and setting the box start one count, and it carries the locked file's
  // password.
  ASSERT_EQ(w.drawings.counts.size(), 1u);
  EXPECT_EQ(w.drawings.counts[0]->password, "given");
  // Once counted at 2 pages, the locked file's drawing is asked for with the same password.
  EXPECT_EQ(w.drawings.answerCount(2), "/docs/locked.pdf");
  const test::FakeDrawings::Asked* asked = w.drawings.drawing();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->request.password, "given");
  // Counting then goes on to the next file, which is asked for with an empty password.
  ASSERT_EQ(w.drawings.counts.size(), 2u);
  EXPECT_EQ(w.drawings.counts[1]->counted, "/docs/report.pdf");
  EXPECT_EQ(w.drawings.counts[1]->password, "");
}

// A drawing stays going while only choices that leave the picture unchanged are edited. Each edit
// that changes the picture drops the current drawing and asks for a new one.
TEST(OutputOptionsDialogTest, ADrawingForChoicesThatChangedIsDroppedAndTheNewOneAsked) {
  Dialog w;
  OutputOptionsDialog& d = w.open();
  w.drawings.answerCount(3);
  ASSERT_EQ(w.drawings.drawings.size(), 1u);
  EXPECT_EQ(d.preview().status, "Drawing page 1…");

  // The existing-file choice does not alter the picture, so the first drawing keeps going.
  w.edit([](auto& f) { f.existing = "skip"; });  // the picture stays the same
  EXPECT_EQ(w.drawings.drawings.size(), 1u);
  EXPECT_TRUE(w.drawings.drawings[0]->going());

  // The new depth drops the first drawing, and the second asks for 1 bit.
  w.edit([](auto& f) { f.depth = "1"; });
  ASSERT_EQ(w.drawings.drawings.size(), 2u);
  EXPECT_TRUE(w.drawings.drawings[0]->dropped);
  EXPECT_EQ(w.drawings.drawings[1]->request.output.depth, 1);

  // Page 2 drops the second drawing in turn, leaving a single drawing going.
  w.edit([](auto& f) { f.pageRange = "2"; });
  EXPECT_TRUE(w.drawings.drawings[1]->dropped);
  EXPECT_EQ(w.drawings.drawing()->request.page, 2);
  EXPECT_EQ(w.drawings.going(), 1) << "one drawing at a time";

  // The answered drawing becomes the preview's picture and clears its status. Closing leaves
  // nothing going.
  w.drawings.answerDrawing(100, 130, 4000);
  EXPECT_TRUE(d.preview().picture);
  EXPECT_EQ(d.preview().status, "");
  d.close();
  EXPECT_EQ(w.drawings.going(), 0);
}

// Counting failure, drawing failure and an empty page choice each give a status after "Preview
// unavailable: " and no picture. OK stays available.
TEST(OutputOptionsDialogTest, AFileThatCannotBeDrawnSaysWhyInsteadOfAPicture) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> answer;
    const char* status;
  };
  const Case cases[] = {
      {"cannot be counted", [](Dialog& w) { w.drawings.answerCount(0, "report.pdf: needs a password"); },
       "Preview unavailable: report.pdf: needs a password"},
      {"cannot be drawn",
       [](Dialog& w) {
         w.drawings.answerCount(2);
         w.drawings.failDrawing("it took longer than 120 seconds");
       },
       "Preview unavailable: it took longer than 120 seconds"},
      {"none of the pages chosen",
       [](Dialog& w) {
         // Range "9-" on a 2-page file selects nothing, and the status repeats the range and the
         // page count.
         w.edit([](auto& f) { f.pageRange = "9-"; });
         w.drawings.answerCount(2);
       },
       "Preview unavailable: none of the pages 9- (it has 2 pages)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog w;
    w.open();
    c.answer(w);
    EXPECT_EQ(w.d->preview().status, c.status);
    EXPECT_FALSE(w.d->preview().picture);
    EXPECT_TRUE(w.d->acceptable()) << "a file that cannot be shown does not keep the choices from being stored";
  }
}

// Range "2,4,5" on 6 pages gives three stops. The first stop has no way back and the last no way
// on.
TEST(OutputOptionsDialogTest, TheArrowsGoThroughTheChosenPagesOnly) {
  Dialog w;
  OutputOptionsDialog& d = w.open();
  w.edit([](auto& f) { f.pageRange = "2,4,5"; });
  w.drawings.answerCount(6);
  EXPECT_EQ(w.drawings.drawing()->request.page, 2);
  EXPECT_FALSE(d.preview().canGoBack);
  EXPECT_TRUE(d.preview().canGoOn);
  d.nextPage();
  d.nextPage();
  EXPECT_EQ(w.drawings.drawing()->request.page, 5);
  EXPECT_FALSE(d.preview().canGoOn);
  // nextPage at the last chosen page keeps page 5 instead of going to 6.
  d.nextPage();  // past the last: stays
  EXPECT_EQ(w.drawings.drawing()->request.page, 5);
  // previousPage goes back to the chosen page before, and the title still counts all 6 pages.
  d.previousPage();
  EXPECT_EQ(w.drawings.drawing()->request.page, 4);
  EXPECT_EQ(d.preview().title, "report.pdf, page 4 of 6");
}

// The list's estimate is built from each file's counted pages times the bytes of the drawn page,
// for the files counted so far.
TEST(OutputOptionsDialogTest, TheSizesTellTheWrittenPageAndEstimateTheWholeListFromCountedPages) {
  Dialog w({"/docs/a.pdf", "/docs/b.pdf", "/docs/locked.pdf"});
  OutputOptionsDialog& d = w.open();
  w.edit([](auto& f) { f.pageRange = "2-"; });
  // With range "2-", the 4-page a.pdf contributes pages 2 to 4, which is 3 pages.
  w.drawings.answerCount(4);  // a.pdf: pages 2 to 4
  // The drawn page's bytes are 2 MB, so 3 pages give about 6 MB while other files are still
  // counted.
  w.drawings.answerDrawing(120, 160, 2 * 1024 * 1024);
  EXPECT_EQ(d.preview().sizes,
            "240 × 320 pixels, 2.0 MB a page as BMP\nThe list: about 6.0 MB for 3 pages in 1 file, still counting…");
  // b.pdf adds its page 2, making 4 pages and 8 MB in 2 files. The failed count of the third file
  // is reported as one file that cannot be read.
  w.drawings.answerCount(2);  // b.pdf: page 2
  w.drawings.answerCount(0, "needs a password");
  EXPECT_EQ(d.preview().sizes,
            "240 × 320 pixels, 2.0 MB a page as BMP\nThe list: about 8.0 MB for 4 pages in 2 files (1 file cannot be "
            "read)");
  EXPECT_EQ(w.drawings.counts.size(), 3u) << "each file is counted once";
  // Changing the range reuses the counts already made; no file is counted again.
  w.edit([](auto& f) { f.pageRange = "1"; });  // the counts are kept
  EXPECT_EQ(w.drawings.counts.size(), 3u);
}

// A compressed page's bytes come first from the small picture, then from the page measured
// at full size; a bitmap's need no measuring, and a changed choice drops a measurement.
TEST(OutputOptionsDialogTest, ACompressedPageIsMeasuredAtFullSizeAfterItsPreview) {
  // A BMP page's bytes follow from its size, so nothing is measured for it.
  Dialog w;
  OutputOptionsDialog& d = w.open();
  w.drawings.answerCount(1);
  w.drawings.answerDrawing(120, 160, 2 * 1024 * 1024);
  EXPECT_TRUE(w.drawings.measures.empty()) << "a bitmap's bytes follow from its size";

  // For PNG, the preview's 900 KB is shown as "about" at first, and then a measurement at full
  // size is asked for.
  w.edit([](auto& f) { f.format = "png"; });
  w.drawings.answerDrawing(120, 160, 900 * 1024);
  EXPECT_TRUE(d.preview().sizes.starts_with("240 × 320 pixels, about 900 KB a page as PNG\n")) << d.preview().sizes;
  ASSERT_EQ(w.drawings.measures.size(), 1u);
  // The measurement asks for exactly the request the shown page was drawn with.
  EXPECT_EQ(w.drawings.measures[0]->request, *d.drawing()) << "the page shown, as it is drawn";
  // The measured 300 KB replaces the preview's bytes, both for the page and in the list's
  // estimate.
  w.drawings.answerMeasure(300 * 1024);
  EXPECT_EQ(d.preview().sizes, "240 × 320 pixels, about 300 KB a page as PNG\nThe list: about 300 KB for 1 page in 1 file");

  w.edit([](auto& f) { f.format = "tiff"; });
  w.drawings.answerDrawing(120, 160, 500 * 1024);
  ASSERT_EQ(w.drawings.measures.size(), 2u);
  // Ticking lossless after the TIFF measurement began drops that measurement.
  w.edit([](auto& f) { f.lossless = true; });
  EXPECT_TRUE(w.drawings.measures[1]->dropped) << "its choices changed";
  d.close();
}

// With no files, the preview explains how to get one, no name is shown, and no drawing starts.
TEST(OutputOptionsDialogTest, AnEmptyListAsksForNothing) {
  Dialog w(std::vector<std::string>{});
  OutputOptionsDialog& d = w.open();
  EXPECT_EQ(d.preview().status, "Add a PDF file to the list to see a preview.");
  EXPECT_EQ(d.nameShown(), "");
  EXPECT_EQ(w.drawings.going(), 0);
}

// The menu item hands the presenter to ui.onOutputOptions. Accepting PNG there sets the window's
// output format.
TEST(OutputOptionsDialogTest, TheMenuItemOpensTheDialogOverTheWindow) {
  Dialog w;
  bool shown = false;
  w.t.ui.onOutputOptions = [&](OutputOptionsPresenter& p) {
    shown = true;
    OutputOptionsFields f = p.fields();
    f.format = "png";
    p.edit(f);
    p.accept();
    return true;
  };
  EXPECT_TRUE(w.f.mnuOutputOptions.enabled());
  w.f.mnuOutputOptions.click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(w.f.conversion.output.page.format, ImageFormat::Png);
  // After the dialog closes, no drawing is left going.
  EXPECT_EQ(w.drawings.going(), 0) << "nothing draws for a closed dialog";
}

}  // namespace
}  // namespace rastelle
