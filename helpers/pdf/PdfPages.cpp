// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/PdfPages.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <poppler/cpp/poppler-version.h>
// The page renderer's own classes, for what the interface above cannot do: a page drawn in
// any of its boxes, and on no paper at all.
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "base/Errors.h"
#include "pages/Resolution.h"
#include "sys/PathParts.h"

namespace rastelle {

namespace {

std::atomic<bool> showMessages{false};

// Damaged files are reported by our failures; poppler's own words are for debugging only.
void PopplerMessage(const std::string& text, void*) {
  if (!showMessages) return;
  const std::string line = "poppler: " + text + "\n";
  const ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

BoxRect RectOf(const poppler::page& page, poppler::page_box_enum which) {
  const poppler::rectf r = page.page_rect(which);
  return {r.left(), r.top(), r.right(), r.bottom()};
}

PageRects RectsOf(const poppler::page& page) {
  return {RectOf(page, poppler::media_box), RectOf(page, poppler::crop_box), RectOf(page, poppler::bleed_box),
          RectOf(page, poppler::trim_box), RectOf(page, poppler::art_box)};
}

bool Sideways(const poppler::page& page) {
  const auto turn = page.orientation();
  return turn == poppler::page::landscape || turn == poppler::page::seascape;
}

std::pair<double, double> ShownSize(const poppler::page& page, const BoxRect& box) {
  const double width = std::max(0.0, box.width()), height = std::max(0.0, box.height());
  if (Sideways(page)) return {height, width};
  return {width, height};
}

std::pair<double, double> ShownSize(const poppler::page& page, PageBox box = PageBox::Crop) {
  return ShownSize(page, ChooseBox(RectsOf(page), box).rect);
}

}  // namespace

void ShowPopplerMessages() { showMessages = true; }

std::string PopplerVersion() { return poppler::version_string(); }

void PreparePoppler() {
  poppler::set_debug_error_function(PopplerMessage, nullptr);
  // One small page with a word in a standard font, its cross-reference table counted out.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length 33 >>\nstream\nBT /F1 24 Tf 8 30 Td (Page) Tj ET\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string table = "xref\n0 6\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%010zu 00000 n \n", pdf.size());
    table += offset;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t start = pdf.size();
  pdf += table + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
  const std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
  if (!document) return;
  const std::unique_ptr<poppler::page> page(document->create_page(0));
  if (!page) return;
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  renderer.set_image_format(poppler::image::format_rgb24);
  renderer.render_page(page.get(), 72, 72);
}

namespace {

// Where the box lies in the media box drawn at `dotsPerInch` and turned as the page is shown,
// in whole pixels from the top left corner.
struct Slice {
  int x, y, width, height;
};
Slice SliceOf(const Page& page, const BoxRect& b, double dotsPerInch) {
  const PDFRectangle& media = *page.getMediaBox();
  const double scale = dotsPerInch / 72;
  // The box's distance from the media box's left and top edges as the page is shown.
  double left = b.x1 - media.x1, top = media.y2 - b.y2, width = b.x2 - b.x1, height = b.y2 - b.y1;
  switch (((page.getRotate() % 360) + 360) % 360) {
    case 90:
      left = b.y1 - media.y1, top = b.x1 - media.x1, std::swap(width, height);
      break;
    case 180:
      left = media.x2 - b.x2, top = b.y1 - media.y1;
      break;
    case 270:
      left = media.y2 - b.y2, top = media.x2 - b.x2, std::swap(width, height);
      break;
    default:
      break;
  }
  return {static_cast<int>(std::lround(left * scale)), static_cast<int>(std::lround(top * scale)),
          static_cast<int>(PixelsAt(width, dotsPerInch)), static_cast<int>(PixelsAt(height, dotsPerInch))};
}

}  // namespace

struct PdfPages::Impl {
  std::unique_ptr<poppler::document> document;
  std::string path;
  std::string name;
  std::string password;
  PageLook look;
  // The renderer's own reader of the document, opened the first time a page is drawn another
  // way than the interface draws it; it goes before `document`, which keeps the renderer set up.
  std::unique_ptr<PDFDoc> core;

  RenderedPage renderOwnWay(int pageNumber, double dotsPerInch);
  // Whether the page is drawn as the interface draws it: its crop box, on paper.
  bool drawnAsUsual(const poppler::page& page) const {
    return look == PageLook{} && !ChooseBox(RectsOf(page), PageBox::Crop).cropAbsent;
  }

  // The page, refused as render refuses it; `pixels` gets the width and height it renders to.
  std::unique_ptr<poppler::page> pageToRender(int pageNumber, double dotsPerInch,
                                              std::pair<double, double>& pixels) const;
};

PdfPages::PdfPages(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfPages::~PdfPages() = default;

std::unique_ptr<PdfPages> PdfPages::Open(const std::string& path, const std::string& password) {
  poppler::set_debug_error_function(PopplerMessage, nullptr);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Raise(Err::FileNotFound);
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->name = NameOf(path);
  impl->password = password;
  // The password opens a document as its owner or as a reader, whichever it is.
  impl->document.reset(poppler::document::load_from_file(path, password, password));
  if (!impl->document) Raise(Err::InvalidPicture, impl->name + " is not a readable PDF document");
  if (impl->document->is_locked())
    Raise(Err::InvalidPicture, impl->name + ": " + (password.empty() ? kNeedsPassword : kWrongPassword));
  return std::unique_ptr<PdfPages>(new PdfPages(std::move(impl)));
}

int PdfPages::count() const { return impl_->document->pages(); }
const std::string& PdfPages::path() const { return impl_->path; }

std::pair<double, double> PdfPages::pageSize(int pageNumber) const {
  std::unique_ptr<poppler::page> page(impl_->document->create_page(pageNumber - 1));
  if (!page) return {0, 0};
  return ShownSize(*page);
}

std::pair<double, double> PdfPages::boxSize(int pageNumber, PageBox box) const {
  std::unique_ptr<poppler::page> page(impl_->document->create_page(pageNumber - 1));
  if (!page) return {0, 0};
  return ShownSize(*page, box);
}

BoxToDraw PdfPages::boxToDraw(int pageNumber, PageBox box) const {
  std::unique_ptr<poppler::page> page(impl_->document->create_page(pageNumber - 1));
  if (!page) return {};
  return ChooseBox(RectsOf(*page), box);
}

void PdfPages::setLook(const PageLook& look) { impl_->look = look; }
const PageLook& PdfPages::look() const { return impl_->look; }

PageBoxes PdfPages::pageBoxes(int pageNumber) const {
  std::unique_ptr<poppler::page> page(impl_->document->create_page(pageNumber - 1));
  if (!page) return {};
  return {ShownSize(*page), ShownSize(*page, PageBox::Media)};
}

std::unique_ptr<poppler::page> PdfPages::Impl::pageToRender(int pageNumber, double dotsPerInch,
                                                            std::pair<double, double>& pixels) const {
  const int count = document->pages();
  if (pageNumber < 1 || pageNumber > count)
    Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + name + " does not exist (it has " +
                                std::to_string(count) + (count == 1 ? " page)" : " pages)"));
  std::unique_ptr<poppler::page> page(document->create_page(pageNumber - 1));
  if (!page) Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + name + " cannot be read");
  const auto [width, height] = ShownSize(*page, look.box);
  const double area = (width * dotsPerInch / 72.0) * (height * dotsPerInch / 72.0);
  if (!(dotsPerInch > 0) || !std::isfinite(area) || area > kMaxRenderPixels)
    Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " cannot be rendered at " +
                                std::to_string(static_cast<long long>(dotsPerInch)) +
                                " dpi: the resolution must be above 0 and keep the page within 200 million pixels");
  pixels = {PixelsAt(width, dotsPerInch), PixelsAt(height, dotsPerInch)};
  return page;
}

std::uint64_t PdfPages::renderBytes(int pageNumber, double dotsPerInch) const {
  std::pair<double, double> pixels;
  impl_->pageToRender(pageNumber, dotsPerInch, pixels);
  const auto [width, height] = pixels;
  const double row = std::ceil(width * 3 / 4) * 4;  // poppler's rows start on four bytes
  // Drawn its own way the picture is kept, not copied; a transparent one is handed over with
  // its alpha channel as a page of four bytes a pixel.
  const std::unique_ptr<poppler::page> page(impl_->document->create_page(pageNumber - 1));
  if (!impl_->drawnAsUsual(*page)) return static_cast<std::uint64_t>(row * height + 5 * width * height);
  return static_cast<std::uint64_t>(2 * row * height + width * height);
}

RenderedPage PdfPages::render(int pageNumber, double dotsPerInch) const {
  std::pair<double, double> pixels;
  const std::unique_ptr<poppler::page> page = impl_->pageToRender(pageNumber, dotsPerInch, pixels);
  if (!impl_->drawnAsUsual(*page)) return impl_->renderOwnWay(pageNumber, dotsPerInch);
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  // Three bytes a pixel: poppler's four-byte image takes three times as long for a text page.
  renderer.set_image_format(poppler::image::format_rgb24);
  auto image = std::make_shared<poppler::image>(renderer.render_page(page.get(), dotsPerInch, dotsPerInch));
  if (!image->is_valid())
    Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + impl_->name + " could not be rendered");
  // Poppler answers a picture it cannot allocate with a blank pixel; a pixel either way is its rounding.
  if (std::abs(image->width() - pixels.first) > 1 || std::abs(image->height() - pixels.second) > 1)
    throw std::bad_alloc();
  RenderedPage out;
  out.width = image->width();
  out.height = image->height();
  out.pitch = image->bytes_per_row();
  out.rgb = reinterpret_cast<const std::uint8_t*>(image->const_data());
  out.storage = std::move(image);
  return out;
}

RenderedPage PdfPages::Impl::renderOwnWay(int pageNumber, double dotsPerInch) {
  if (!core) {
    std::optional<GooString> secret;
    if (!password.empty()) secret.emplace(password);
    core = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), secret, secret);
    if (!core->isOk()) {
      core.reset();
      Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + name + " could not be rendered");
    }
  }
  Page* page = core->getPage(pageNumber);
  if (!page || !page->isOk())
    Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + name + " cannot be read");
  // No paper colour: the picture keeps its alpha channel, 0 where nothing was painted.
  SplashColor white = {255, 255, 255};
  SplashOutputDev out(splashModeRGB8, 4, false, look.transparent ? nullptr : white, true);
  out.setFontAntialias(true);
  out.setVectorAntialias(true);
  out.startDoc(core.get());
  std::unique_ptr<poppler::page> shown(document->create_page(pageNumber - 1));
  if (!shown) Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + name + " cannot be read");
  const BoxToDraw box = ChooseBox(RectsOf(*shown), look.box);
  const Slice slice = SliceOf(*page, box.rect, dotsPerInch);
  // The media box drawn, the box asked cut from it. What lies outside the crop box stays
  // unpainted, as viewers show a page, unless the whole media box is asked (the crop marks and
  // slug around the page) or the crop box counts as absent.
  const bool clipToCrop = box.box != PageBox::Media;
  core->displayPageSlice(&out, pageNumber, dotsPerInch, dotsPerInch, 0, true, clipToCrop, false, slice.x, slice.y,
                         slice.width, slice.height);
  std::shared_ptr<SplashBitmap> bitmap(out.takeBitmap());
  if (!bitmap || !bitmap->getDataPtr())
    Raise(Err::InvalidCall, "Page " + std::to_string(pageNumber) + " of " + name + " could not be rendered");
  if (bitmap->getWidth() != slice.width || bitmap->getHeight() != slice.height) throw std::bad_alloc();
  RenderedPage rendered;
  rendered.width = bitmap->getWidth();
  rendered.height = bitmap->getHeight();
  rendered.pitch = bitmap->getRowSize();
  rendered.rgb = bitmap->getDataPtr();
  if (look.transparent) rendered.alpha = bitmap->getAlphaPtr();
  rendered.storage = std::move(bitmap);
  return rendered;
}

}  // namespace rastelle
