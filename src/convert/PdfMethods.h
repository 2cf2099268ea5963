// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four ways of turning one PDF into JPEG page images in the temporary folder. Each
// reports its own failures, never raises, and tells the run through JpgCreated whether it
// produced page images.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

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

class PdfMethods {
 public:
  PdfMethods(Context& ctx, ConversionControls& c) : ctx_(ctx), c_(c) {}

  void PDF_To_BMP_GS(const std::string& pdf);
  void PDF_To_BMP_BW(const std::string& pdf);
  void PDF_To_BMP_Acro(const std::string& pdf);
  void PDF_To_BMP_GFAX(const std::string& pdf);

  // The document the run will most likely convert next (empty: none), for the converter
  // that ran last to start on while the run writes this one's pages.
  void ExpectNext(const std::string& pdf);

  WaitLimits limits;

 private:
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
  void HandOver(Guard& g, const HandOverLines& lines, const std::string& folder, const std::vector<std::string>& names,
                const std::string& stem);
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

  Context& ctx_;
  ConversionControls& c_;
  std::string lastConverter_;  // the work folder of the batch method that ran last
};

// The two-line batch that has Ghostscript write current.pdf as JPEG pages.
std::string GhostscriptBatch(int quality);

}  // namespace rastelle
