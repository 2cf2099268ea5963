#include "platform/components/PdfComponents.h"

#include <exception>
#include <thread>

#include "platform/Errors.h"
#include "platform/FileNames.h"

namespace rastelle {

namespace {

constexpr int kJpegFormat = 1;

class AcroJSComponent : public AcroJSObject {
 public:
  explicit AcroJSComponent(std::shared_ptr<PdfPages> document) : document_(std::move(document)) {}
  void SaveAs(const std::string& target, const std::string& conversionId) override {
    if (conversionId != AcroPDDocComponent::kJpegConversion)
      Raise(Err::InvalidCall, "The conversion " + conversionId + " is not supported");
    if (!document_) Raise(Err::InvalidCall, "The document is closed");
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string stem = target.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.rfind('.'));
    auto save = [&](const PdfPages& document, int page) {
      SaveJpegFile(document.render(page, AcroPDDocComponent::kExportDpi), AcroPDDocComponent::kExportQuality,
                   folder + "/" + FitName(stem, "_Page_" + std::to_string(page) + ".jpg"));
    };
    // Two cores: a second reader of the same file takes the even pages.
    const int pages = document_->count();
    std::exception_ptr evenFailure;
    std::thread even;
    if (pages > 1)
      even = std::thread([&] {
        try {
          const auto second = PdfPages::Open(document_->path());
          for (int page = 2; page <= pages; page += 2) save(*second, page);
        } catch (...) {
          evenFailure = std::current_exception();
        }
      });
    std::exception_ptr oddFailure;
    try {
      for (int page = 1; page <= pages; page += pages > 1 ? 2 : 1) save(*document_, page);
    } catch (...) {
      oddFailure = std::current_exception();
    }
    if (even.joinable()) even.join();
    if (oddFailure) std::rethrow_exception(oddFailure);
    if (evenFailure) std::rethrow_exception(evenFailure);
  }

 private:
  std::shared_ptr<PdfPages> document_;
};

}  // namespace

GflAxComponent::~GflAxComponent() { FinishPrefetch(); }

// The document is used by one thread at a time: wait for a page rendering ahead, if any.
void GflAxComponent::FinishPrefetch() {
  if (next_.rendering.valid()) next_.rendering.wait();
}

void GflAxComponent::LoadBitmap(const std::string& path) {
  loaded_.reset();
  const bool sameDocument = document_ && openPath_ == path;
  if (sameDocument && next_.rendering.valid() && next_.page == page_ && next_.dpi == dpi_) {
    loaded_ = std::make_unique<RenderedPage>(next_.rendering.get());  // a failure of that page comes out here
  } else {
    FinishPrefetch();
    next_ = {};
    if (!sameDocument) {
      document_.reset();
      document_ = PdfPages::Open(path);
      openPath_ = path;
    }
    loaded_ = std::make_unique<RenderedPage>(document_->render(page_, dpi_));
  }
  if (page_ + 1 <= document_->count()) {
    next_.page = page_ + 1;
    next_.dpi = dpi_;
    next_.rendering = std::async(std::launch::async, [document = document_.get(), page = page_ + 1, dpi = dpi_] {
      return document->render(page, dpi);
    });
  }
}

void GflAxComponent::saveBitmap(const std::string& path) {
  if (!loaded_) return;  // the page that failed to load was reported then; there is nothing to save
  if (format_ != kJpegFormat) Raise(Err::InvalidCall, "The save format " + std::to_string(format_) + " is not supported");
  SaveJpegFile(*loaded_, quality_, path);
}

bool AcroPDDocComponent::Open(const std::string& path) {
  try {
    document_ = PdfPages::Open(path);
    return true;
  } catch (const Failure&) {
    document_.reset();
    return false;
  }
}

std::shared_ptr<AcroJSObject> AcroPDDocComponent::GetJSObject() {
  if (!document_) Raise(Err::InvalidCall, "No document is open");
  return std::make_shared<AcroJSComponent>(document_);
}

void AddPdfComponents(Components& components) {
  components.add(GflAxObject::kProgId, [] { return std::make_shared<GflAxComponent>(); });
  components.add(AcroAppObject::kProgId, [] { return std::make_shared<AcroAppComponent>(); });
  components.add(AcroPDDocObject::kProgId, [] { return std::make_shared<AcroPDDocComponent>(); });
}

}  // namespace rastelle
