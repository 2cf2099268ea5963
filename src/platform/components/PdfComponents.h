#pragma once
// The GflAx and Acrobat components, rendering with poppler.

#include <future>

#include "platform/Components.h"
#include "platform/components/PdfPages.h"

namespace rastelle {

// Pages are asked for in order: while one is saved, the next renders on the other core.
class GflAxComponent : public GflAxObject {
 public:
  ~GflAxComponent() override;
  void setEpsDpi(double dotsPerInch) override { dpi_ = dotsPerInch; }
  void setPage(std::int16_t page) override { page_ = page; }
  void LoadBitmap(const std::string& path) override;
  void setSaveformat(int format) override { format_ = format; }
  void setSaveJPEGQuality(std::int32_t quality) override { quality_ = quality; }
  void saveBitmap(const std::string& path) override;

 private:
  double dpi_ = 72;
  int page_ = 1;
  int format_ = 1;
  int quality_ = 75;
  void FinishPrefetch();

  std::string openPath_;
  std::unique_ptr<PdfPages> document_;  // kept while pages of the same file are loaded
  std::unique_ptr<RenderedPage> loaded_;
  struct Prefetch {
    int page = 0;
    double dpi = 0;
    std::future<RenderedPage> rendering;
  } next_;
};

// Acrobat's JPEG export: "<stem>_Page_<n>.jpg" beside the target, at 150 dpi and quality 85.
class AcroAppComponent : public AcroAppObject {
 public:
  void Exit() override {}
};

class AcroPDDocComponent : public AcroPDDocObject {
 public:
  static constexpr double kExportDpi = 150;
  static constexpr int kExportQuality = 85;
  inline static const std::string kJpegConversion = "com.adobe.acrobat.jpeg";

  bool Open(const std::string& path) override;
  std::shared_ptr<AcroJSObject> GetJSObject() override;
  void Close() override { document_.reset(); }

 private:
  std::shared_ptr<PdfPages> document_;
};

void AddPdfComponents(Components& components);

}  // namespace rastelle
