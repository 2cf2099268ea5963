#pragma once
// The four ways of turning one PDF into JPEG page images in the temporary folder. Each
// reports its own failures, never raises, and tells the run through JpgCreated whether it
// produced page images.

#include <chrono>
#include <string>

#include "convert/ConversionControls.h"
#include "support/Context.h"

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

  WaitLimits limits;

 private:
  void WaitForArrival(const std::string& path);
  void WaitForRemoval(const std::string& path);
  std::string Temp(const std::string& name) const;
  std::string ProgramFile(const std::string& name) const;
  void Hourglass() { c_.form.setMousePointer(pointer::kHourglass); }

  Context& ctx_;
  ConversionControls& c_;
};

// The two-line batch that has Ghostscript write current.pdf as JPEG pages.
std::string GhostscriptBatch(int quality);

}  // namespace rastelle
