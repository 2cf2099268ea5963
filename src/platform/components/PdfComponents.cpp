// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/PdfComponents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "base/Errors.h"
#include "base/FileNames.h"
#include "protocol/RenderLimits.h"
#include "sys/PathParts.h"

namespace rastelle {

namespace {

// Only format 1, JPEG, can be saved; GflAxComponent's format_ also starts at 1.
constexpr int kJpegFormat = 1;

std::string Number(double value) {
  std::ostringstream text;
  // 17 significant digits let any double be written and read back unchanged, as 72 giving "72".
  text.precision(17);
  text << value;
  return text.str();
}

// Has the renderer draw the open document's pages in the box and on the ground asked.
void SendLook(RendererProcess& renderer, const PageLook& look, const std::string& what) {
  renderer.ask({"look", PageBoxText(look.box), look.transparent ? "1" : "0"}, PageTimeLimit(), what);
}

std::string PageName(const std::string& path, int page) { return NameOf(path) + ", page " + std::to_string(page); }

FileVersion VersionOf(const std::string& path) {
  struct stat file {};
  // A file that cannot be stat'ed gets the default version, which any existing file differs from.
  if (::stat(path.c_str(), &file) != 0) return {};
  return {file.st_dev, file.st_ino, file.st_size, file.st_mtim.tv_sec, file.st_mtim.tv_nsec, file.st_ctim.tv_sec,
          file.st_ctim.tv_nsec};
}

class AcroJSComponent : public AcroJSObject {
 public:
  AcroJSComponent(std::shared_ptr<RendererProcess> renderer, std::string path, int pages)
      : renderer_(std::move(renderer)), path_(std::move(path)), pages_(pages) {}

  // Every page, exported by the renderer on both cores. The time limit runs per page: each
  // finished page starts it anew. A page that fails takes the exported pages with it.
  void SaveAs(const std::string& target, const std::string& conversionId) override {
    if (conversionId != AcroPDDocComponent::kJpegConversion)
      Raise(Err::InvalidCall, "The conversion " + conversionId + " is not supported");
    if (!renderer_ || !renderer_->running()) Raise(Err::InvalidCall, "The document is closed");
    const std::string folder = FolderOf(target);
    std::string stem = NameOf(target);
    stem = stem.substr(0, stem.rfind('.'));
    // Transparency takes precedence: transparent pages are PNG, then lossless is PPM, else JPEG.
    const std::string extension = look_.transparent ? ".png" : lossless_ ? ".ppm" : ".jpg";
    auto pagePath = [&](int page) { return folder + "/" + FitName(stem, "_Page_" + std::to_string(page) + extension); };
    const std::vector<int> pages = chosenPages();
    std::set<int> done;
    // The first chosen page not yet reported names the page in progress in a timeout; with all
    // reported it names the last page, and with none chosen page 1.
    auto firstMissing = [&] {
      for (int page : pages)
        if (!done.count(page)) return page;
      return pages.empty() ? 1 : pages.back();
    };
    std::string list;
    // The chosen pages go as given, comma-joined, as {3, 5} giving "3,5".
    for (int page : chosen_) list += (list.empty() ? "" : ",") + std::to_string(page);
    try {
      if (look_ != PageLook{}) SendLook(*renderer_, look_, PageName(path_, firstMissing()));
      renderer_->send({"export", folder, stem, Number(dpi_ > 0 ? dpi_ : AcroJSObject::kExportDpi),
                       std::to_string(AcroJSObject::kExportQuality), list, extension});
      for (;;) {
        const std::string what = PageName(path_, firstMissing());
        // Each answer waits up to the page limit, so the limit restarts with each finished page.
        const render::Message m = renderer_->answer(PageTimeLimit(), what);
        if (m.front() == render::kOk) return;
        // A message kPage with a page number marks that page written; kOk ends the export.
        const int page = m.front() == render::kPage && m.size() == 2 ? std::atoi(m[1].c_str()) : 0;
        if (page < 1) renderer_->refuseAnswer(what);
        done.insert(page);
      }
    } catch (...) {
      // Every chosen page's file is removed, including pages already written, before the error is
      // rethrown.
      for (int page : pages) ::unlink(pagePath(page).c_str());
      throw;
    }
  }

  void choosePages(double dotsPerInch, const std::vector<int>& pages, bool lossless) override {
    dpi_ = dotsPerInch;
    chosen_ = pages;
    lossless_ = lossless;
  }
  void chooseLook(const PageLook& look) override { look_ = look; }

 private:
  // The pages SaveAs writes that the document has.
  std::vector<int> chosenPages() const {
    std::vector<int> pages;
    // Chosen pages outside 1 to pages_ are dropped, as pages_ 3 with {2, 5} giving {2}; none
    // chosen means every page.
    for (int page = 1; page <= pages_; ++page)
      if (chosen_.empty() || std::find(chosen_.begin(), chosen_.end(), page) != chosen_.end()) pages.push_back(page);
    return pages;
  }

  std::shared_ptr<RendererProcess> renderer_;
  std::string path_;
  int pages_;
  double dpi_ = 0;
  std::vector<int> chosen_;
  bool lossless_ = false;
  PageLook look_;
};

}  // namespace

std::string GflAxComponent::pageName() const { return PageName(openPath_, page_); }

void GflAxComponent::LoadBitmap(const std::string& path) {
  // loaded_ is cleared first, so a load that throws leaves saveBitmap doing nothing.
  loaded_ = false;
  // A file replaced under the same name is another document: its pages are not those held.
  const FileVersion version = VersionOf(path);
  if (!renderer_ || !renderer_->answered() || openPath_ != path || openVersion_ != version) {
    // The old document is forgotten before opening, so a failed open leaves no stale path, count
    // or renderer.
    renderer_.reset();
    openPath_.clear();
    pages_ = 0;
    RendererPool::OpenDocument opened = pool_->open(pump_, path, password_);
    renderer_ = std::move(opened.renderer);
    pages_ = opened.pages;
    openPath_ = path;
    openVersion_ = version;
    // A fresh renderer is taken to have the default look, so a different look is sent below.
    lookOfRenderer_ = {};
  }
  if (look_ != lookOfRenderer_) {
    SendLook(*renderer_, look_, pageName());
    lookOfRenderer_ = look_;
  }
  renderer_->ask({"load", std::to_string(page_), Number(dpi_)}, PageTimeLimit(), pageName());
  loaded_ = true;
  // lastPage_ is capped at the document's pages, and 0 means all pages; loading page 3 with last
  // page 3 sends no "ahead".
  const int last = lastPage_ > 0 ? std::min(lastPage_, pages_) : pages_;
  // "ahead" is sent without waiting, so the next page renders while this one is saved.
  if (page_ + 1 <= last) renderer_->send({"ahead", std::to_string(page_ + 1), Number(dpi_)});
}

void GflAxComponent::saveBitmap(const std::string& path) {
  if (!loaded_) return;  // the page that failed to load was reported then; there is nothing to save
  if (format_ != kJpegFormat) Raise(Err::InvalidCall, "The save format " + std::to_string(format_) + " is not supported");
  renderer_->ask({"save", path, std::to_string(quality_)}, PageTimeLimit(), pageName());
}

bool AcroPDDocComponent::Open(const std::string& path) {
  openFailure_.clear();
  try {
    renderer_.reset();
    RendererPool::OpenDocument opened = pool_->open(pump_, path, password_);
    renderer_ = std::move(opened.renderer);
    pages_ = opened.pages;
    path_ = path;
    return true;
  } catch (const Failure& f) {
    // A failed open keeps its reason for openFailure and returns false instead of throwing.
    openFailure_ = f.description;
    renderer_.reset();
    return false;
  }
}

std::shared_ptr<AcroJSObject> AcroPDDocComponent::GetJSObject() {
  if (!renderer_) Raise(Err::InvalidCall, "No document is open");
  // The JS object shares the renderer, so it stays usable after Close resets only this component's
  // pointer.
  return std::make_shared<AcroJSComponent>(renderer_, path_, pages_);
}

void AddPdfComponents(Components& components, const RendererSetup& renderer) {
  // The pool is shared for the renderer program, and each factory holds it by value, so it stays
  // alive while the components are available.
  const std::shared_ptr<RendererPool> pool = RendererPool::Shared(renderer.program);
  const std::function<void()> pump = renderer.pump;
  components.add(GflAxObject::kProgId, [pool, pump] { return std::make_shared<GflAxComponent>(pool, pump); });
  components.add(AcroAppObject::kProgId, [] { return std::make_shared<AcroAppComponent>(); });
  components.add(AcroPDDocObject::kProgId, [pool, pump] { return std::make_shared<AcroPDDocComponent>(pool, pump); });
}

}  // namespace rastelle
