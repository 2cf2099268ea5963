// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four ways of turning one PDF into JPEG page images in the temporary folder. Each
// reports its own failures, never raises, and tells the run through JpgCreated whether it
// produced page images.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/PageLook.h"
#include "convert/ConversionControls.h"
#include "support/Context.h"
#include "support/ErrorReport.h"

namespace rastelle {

// How long the waits may last before they are reported instead of going on for ever.
struct WaitLimits {
  std::chrono::milliseconds copyArrival{std::chrono::seconds(10)};  // the PDF copy appearing
  std::chrono::milliseconds renderer{std::chrono::hours(2)};        // the converter's process
  std::chrono::milliseconds batchFinish{std::chrono::seconds(10)};  // current.pdf gone once it ended
};

enum class MethodKind { Acrobat, Ghostscript, BlackWhite, GflAx };

// What a run chose beyond the window's own options, for the document at hand.
struct RenderChoices {
  int resolution = 0;      // dots per inch; 0: each method's own
  bool smooth = false;     // text and line art anti-aliased
  std::vector<int> pages;  // the pages to render; empty: each method's own
  bool lossless = false;   // pages handed over as portable pixmaps or bitmaps, not JPEGs
  std::string password;    // the documents' password; never on a disk or a command line
  int bitmapDepth = 0;     // 24, 8 or 1: the renderer writes the bitmaps to keep, at that depth
  double fitDpi = 0;       // pages of a size in pixels: the resolution that fits the document's first one
  PageLook look;           // the box drawn, and a transparent ground (the pages then come as PNG files)
  bool operator==(const RenderChoices&) const = default;
};

class PdfMethods {
 public:
  PdfMethods(Context& ctx, ConversionControls& c) : ctx_(ctx), c_(c) {}

  // Holds for the documents that follow, until chosen again.
  void choose(const RenderChoices& choices) { choices_ = choices; }
  const RenderChoices& chosen() const { return choices_; }
  // The page number of each page image the last method left in the temporary folder, by
  // its name, where the method knows it.
  const std::map<std::string, int>& pageNumbers() const { return pageNumbers_; }
  // Why the last method could not open its document (a password needed or wrong), where it
  // gave no page and raised nothing; empty otherwise.
  const std::string& notOpened() const { return notOpened_; }

  void PDF_To_BMP_GS(const std::string& pdf);
  void PDF_To_BMP_BW(const std::string& pdf);
  void PDF_To_BMP_Acro(const std::string& pdf);
  void PDF_To_BMP_GFAX(const std::string& pdf);

  // The document the run will most likely convert next (empty: none), for the converter
  // that ran last to start on while the run writes this one's pages.
  void ExpectNext(const std::string& pdf);

  WaitLimits limits;

 private:
  // The converter of the folder `work` may start now: its document comes.
  void StartConverterAhead(const std::string& work);
  // The line numbers under which the two batch methods hand their page images over.
  struct HandOverLines {
    int firstPageOnly, anyPage, firstPage, clear /* 0: none */, eachPage;
  };
  // Steps 100 to 114 of the batch methods: the work folder refreshed from the program's
  // folder of that name, without the page images an earlier call left there (`leftovers`),
  // holding a copy of the PDF as current.pdf. Returns the name stem.
  std::string PrepareWorkFolder(Guard& g, const std::string& folderName, const std::string& pdf,
                                const std::function<void()>& leftovers);
  // Deletes the files of the folder that match the pattern.
  void DeleteListed(const std::string& folder, const std::string& pattern);
  // Copies the converter's page images into the temporary folder as stem-001.jpg and on
  // (only the first with "Convert First Page Only"), setting JpgCreated.
  void HandOver(Guard& g, const HandOverLines& lines, MethodKind kind, const std::string& folder,
                const std::vector<std::string>& names, const std::string& stem);
  // Raises the reason a converter left in the work folder for a document it gave no pages.
  void RaiseConverterFailure(const std::string& work, const std::string& pdf);
  void WaitForArrival(const std::string& path);
  void WaitForRemoval(const std::string& path);
  std::string Temp(const std::string& name) const;
  std::string ProgramFile(const std::string& name) const;
  // The methods show their hourglass over the whole program; the window's own pointer stays
  // the run's busy marker until the run ends.
  void Hourglass() { c_.screen.setMousePointer(pointer::kHourglass); }
  void DefaultPointer() { c_.screen.setMousePointer(pointer::kDefault); }

  // The password the batch methods' Ghostscript reads from the pipe its batch names, for as
  // long as this lives; raises for a password Ghostscript cannot be given.
  class BatchPassword {
   public:
    BatchPassword(Context& ctx, const std::string& password);
    ~BatchPassword();
    BatchPassword(const BatchPassword&) = delete;
    BatchPassword& operator=(const BatchPassword&) = delete;

   private:
    Context& ctx_;
  };
  // Notes the numbers of the pages the Acrobat component exported for `stem`.
  void NoteExportedPages(const std::string& stem);
  // The name under which a page goes into the temporary folder, noted with its number.
  std::string PageImage(const std::string& name, int page);

  Context& ctx_;
  ConversionControls& c_;
  std::string lastConverter_;  // the work folder of the batch method that ran last
  RenderChoices choices_;
  std::map<std::string, int> pageNumbers_;
  std::string notOpened_;
};

// The name of the page image a method leaves in the temporary folder for a page.
std::string PageImageOf(MethodKind method, const std::string& stem, int page, const std::string& extension = ".jpg");
// Every page image's name at once, without its extension: kAnyNumber (NameGroups.h) for the page.
std::string PageImagePattern(MethodKind method, const std::string& stem);
// The extension of a lossless page image of the method: ".pbm" for black and white, else ".ppm".
std::string LosslessExtension(MethodKind method);
// The extension of the page images a method leaves for these choices.
std::string PageImageExtension(MethodKind method, const RenderChoices& choices);

// The place among the pages asked for that a batch converter's page file names by its
// number ("current-007.jpg", "page-0007.pgm"); 0 for a name without one.
int PlaceInName(const std::string& name);

// The two-line batch that has Ghostscript write current.pdf as JPEG pages.
std::string GhostscriptBatch(int quality, const RenderChoices& choices = {});
// Whether Ghostscript can be given the password as it is, and what is said when it cannot.
bool GhostscriptTakesPassword(const std::string& password);
inline constexpr const char* kUnquotablePassword =
    "This password cannot be handed to Ghostscript: it ends in a backslash or has one before a quote.";

// The resolution the batch methods render at unless the choices say otherwise.
inline constexpr int kBatchResolution = 300;
// The resolution the choices have a method render at: the one that fits a size in pixels, the
// one asked for, or `own` (0: the method's own, which it does not say).
double RenderDpi(const RenderChoices& choices, double own);

// The black-and-white method's batch for choices other than its own (which its program
// folder holds).
std::string BlackWhiteBatch(const RenderChoices& choices);

}  // namespace rastelle
