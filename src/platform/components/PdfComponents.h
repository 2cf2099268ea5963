// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The GflAx and Acrobat components. They render with poppler in a page renderer
// (rastelle-render) lent by the program's pool for one document, never in the window's process.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <memory>
#include <tuple>

#include "platform/Components.h"
#include "platform/components/RendererPool.h"
#include "platform/components/RendererProcess.h"

namespace rastelle {

// A file as it is now: another file put in its place under the same name differs.
using FileVersion = std::tuple<dev_t, ino_t, off_t, std::time_t, long, std::time_t, long>;

// Pages are asked for in order: while one is saved, the next renders on the other core.
class GflAxComponent : public GflAxObject {
 public:
  GflAxComponent(std::shared_ptr<RendererPool> pool, std::function<void()> pump)
      : pool_(std::move(pool)), pump_(std::move(pump)) {}
  explicit GflAxComponent(const RendererSetup& renderer)
      : GflAxComponent(RendererPool::Shared(renderer.program), renderer.pump) {}
  void setEpsDpi(double dotsPerInch) override { dpi_ = dotsPerInch; }
  void setPage(std::int16_t page) override { page_ = page; }
  void LoadBitmap(const std::string& path) override;
  void setSaveformat(int format) override { format_ = format; }
  void setSaveJPEGQuality(std::int32_t quality) override { quality_ = quality; }
  void saveBitmap(const std::string& path) override;
  void expectLastPage(int page) override { lastPage_ = page; }
  int documentPages() const override { return pages_; }
  void usePassword(const std::string& password) override { password_ = password; }
  void chooseLook(const PageLook& look) override { look_ = look; }

 private:
  std::string pageName() const;

  std::shared_ptr<RendererPool> pool_;
  std::function<void()> pump_;
  double dpi_ = 72;
  int page_ = 1;
  int format_ = 1;
  int quality_ = 75;
  std::shared_ptr<RendererProcess> renderer_;  // kept while pages of the same file are loaded
  std::string openPath_;
  FileVersion openVersion_;
  int pages_ = 0;
  int lastPage_ = 0;  // 0: not known
  bool loaded_ = false;
  std::string password_;
  PageLook look_;
  PageLook lookOfRenderer_;  // what the renderer holding the document was told
};

// Acrobat's JPEG export: "<stem>_Page_<n>.jpg" beside the target, at 150 dpi and quality 85.
class AcroAppComponent : public AcroAppObject {
 public:
  void Exit() override {}
};

class AcroPDDocComponent : public AcroPDDocObject {
 public:
  inline static const std::string kJpegConversion = "com.adobe.acrobat.jpeg";

  AcroPDDocComponent(std::shared_ptr<RendererPool> pool, std::function<void()> pump)
      : pool_(std::move(pool)), pump_(std::move(pump)) {}
  explicit AcroPDDocComponent(const RendererSetup& renderer)
      : AcroPDDocComponent(RendererPool::Shared(renderer.program), renderer.pump) {}
  bool Open(const std::string& path) override;
  std::shared_ptr<AcroJSObject> GetJSObject() override;
  void Close() override { renderer_.reset(); }
  void usePassword(const std::string& password) override { password_ = password; }
  std::string openFailure() const override { return openFailure_; }

 private:
  std::shared_ptr<RendererPool> pool_;
  std::function<void()> pump_;
  std::shared_ptr<RendererProcess> renderer_;
  std::string path_;
  int pages_ = 0;
  std::string password_;
  std::string openFailure_;
};

// The components render with renderers of the program's pool, kept started between
// documents while the components are available.
void AddPdfComponents(Components& components, const RendererSetup& renderer);

}  // namespace rastelle
