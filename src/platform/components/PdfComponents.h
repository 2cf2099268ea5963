// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The GflAx and Acrobat components. They render with poppler in a page renderer of their
// own (rastelle-render), never in the window's process.

#include <memory>

#include "platform/Components.h"
#include "platform/components/RendererProcess.h"

namespace rastelle {

// Pages are asked for in order: while one is saved, the next renders on the other core.
class GflAxComponent : public GflAxObject {
 public:
  explicit GflAxComponent(RendererSetup renderer) : setup_(std::move(renderer)) {}
  void setEpsDpi(double dotsPerInch) override { dpi_ = dotsPerInch; }
  void setPage(std::int16_t page) override { page_ = page; }
  void LoadBitmap(const std::string& path) override;
  void setSaveformat(int format) override { format_ = format; }
  void setSaveJPEGQuality(std::int32_t quality) override { quality_ = quality; }
  void saveBitmap(const std::string& path) override;
  void expectLastPage(int page) override { lastPage_ = page; }
  int documentPages() const override { return pages_; }
  void usePassword(const std::string& password) override { password_ = password; }

 private:
  std::string pageName() const;

  RendererSetup setup_;
  double dpi_ = 72;
  int page_ = 1;
  int format_ = 1;
  int quality_ = 75;
  std::unique_ptr<RendererProcess> renderer_;  // kept while pages of the same file are loaded
  std::string openPath_;
  int pages_ = 0;
  int lastPage_ = 0;  // 0: not known
  bool loaded_ = false;
  std::string password_;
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

  explicit AcroPDDocComponent(RendererSetup renderer) : setup_(std::move(renderer)) {}
  bool Open(const std::string& path) override;
  std::shared_ptr<AcroJSObject> GetJSObject() override;
  void Close() override { renderer_.reset(); }
  void usePassword(const std::string& password) override { password_ = password; }
  std::string openFailure() const override { return openFailure_; }

 private:
  RendererSetup setup_;
  std::shared_ptr<RendererProcess> renderer_;
  std::string path_;
  int pages_ = 0;
  std::string password_;
  std::string openFailure_;
};

void AddPdfComponents(Components& components, const RendererSetup& renderer);

}  // namespace rastelle
