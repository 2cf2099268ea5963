// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OutputOptionsDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/AsciiCase.h"
#include "base/Conversions.h"
#include "options/OutputSettings.h"
#include "output/NameTemplate.h"
#include "output/PageRange.h"
#include "platform/SettingsStore.h"
#include "platform/Ui.h"
#include "support/PathHelpers.h"
#include "support/Settings.h"

namespace rastelle {

namespace {

// A page drawn for the preview fills a box of this many inches: a Letter page's width, an A4 page's height.
constexpr double kFittedWidthInches = 8.5;
constexpr double kFittedHeightInches = 11.7;
// However small the picture box, the preview is never drawn below 10 dpi.
constexpr int kLeastPreviewDpi = 10;
// Pages up to this size (a Letter or A4 page at 600 dpi) are drawn again at their output
// resolution to measure their files; larger ones keep the estimate from the preview.
constexpr double kMostMeasuredPixels = 40e6;

// Each choice pairs the text stored in the field with the label the dialog shows.
const std::vector<FieldChoice> kFormatChoices = {
    {"bmp", "BMP (Windows bitmap)"}, {"png", "PNG"}, {"tiff", "TIFF"}, {"jpeg", "JPEG (as the renderer wrote it)"}};
// The empty value is the default depth; Check turns an empty depth field into kDepthAsItComes.
const std::vector<FieldChoice> kDepthChoices = {{"", "As the page comes"},
                                                {"24", "24-bit colour"},
                                                {"8", "8-bit grey"},
                                                {"1", "1-bit black and white"},
                                                {"auto", "Smallest that holds the page exactly"}};
const std::vector<FieldChoice> kBoxChoices = {{"", "As the method draws it"},
                                              {"media", "Media box (the whole sheet)"},
                                              {"crop", "Crop box (as a viewer shows it)"},
                                              {"bleed", "Bleed box"},
                                              {"trim", "Trim box (the finished page)"},
                                              {"art", "Art box"}};
const std::vector<FieldChoice> kExistingChoices = {
    {"replace", "Replace them"}, {"skip", "Skip their pages"}, {"keep-both", "Keep both (add \" (2)\")"}};

// The fields a conflict between choices is shown at: the first whose default ends it. The
// name comes first: it is typed, the others are ticked.
struct Blame {
  // The field that gets the conflict message.
  OutputField field;
  // Puts this field back to its default in a copy of the choices, to test whether that alone ends
  // the conflict.
  void (*reset)(OutputChoices&);
};
// Tried in this order; the first entry whose reset leaves no conflict is blamed.
constexpr Blame kBlames[] = {
    {OutputField::NameTemplate, [](OutputChoices& c) { c.nameTemplate.clear(); }},
    {OutputField::Multipage, [](OutputChoices& c) { c.multipage = false; }},
    {OutputField::Lossless, [](OutputChoices& c) { c.lossless = false; }},
    {OutputField::Depth, [](OutputChoices& c) { c.page.depth = kDepthAsItComes; }},
    {OutputField::PageRange, [](OutputChoices& c) { c.pageRange.clear(); }},
    {OutputField::Existing, [](OutputChoices& c) { c.existing = ExistingFiles::Replace; }},
};

// Capitalises only an ASCII lower-case first letter: "page 0 is not a page" becomes "Page 0 is not
// a page"; empty text stays empty.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Divides by 1024 while the value is 1000 or more, so the figure stays under four digits: 1536000
// bytes gives 1500 KB, then 1.46, shown as "1.5 MB". Plain bytes and figures of 100 or more are
// shown whole, so 150000 bytes is "146 KB".
std::string BytesText(std::uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1000 && unit + 1 < std::size(kUnits)) value /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 || value >= 100 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

// The resolution a page is drawn at to fill the box: where one near it divides the output's,
// the written page's size follows from the picture's exactly, pixel rounding and all.
int PreviewDpi(int fit, int outputDpi) {
  // With the default 360 by 460 box, the fit is 39 dpi. For a 300 dpi output the loop tries 39
  // down to 26 (two thirds of 39) and stops at 30, a tenth of the output.
  fit = std::max(kLeastPreviewDpi, fit);
  // With no output resolution there is nothing to divide, so the box alone decides.
  if (outputDpi <= 0) return fit;
  // An output resolution at or below the fit is drawn as it is, so the preview is the written page
  // itself.
  if (outputDpi <= fit) return outputDpi;
  for (int dpi = fit; dpi * 3 >= fit * 2; --dpi)
    if (outputDpi % dpi == 0) return dpi;
  return fit;
}

// The black-and-white method is also drawn by Ghostscript, so both get the Ghostscript drawer and
// its smoothing choice.
bool DrawnByGhostscript(MethodKind method) { return method == MethodKind::Ghostscript || method == MethodKind::BlackWhite; }

}  // namespace

// Turns choices into the dialog's text fields. A zero resolution becomes an empty field, which
// Check turns back into zero.
OutputOptionsFields FieldsOf(const OutputChoices& c) {
  OutputOptionsFields f;
  f.format = FormatText(c.page.format);
  f.multipage = c.multipage;
  f.depth = DepthText(c.page.depth);
  f.threshold = c.page.oneBit == OneBit::Threshold;
  f.lossless = c.lossless;
  f.smooth = c.smooth;
  f.resolution = c.resolution ? std::to_string(c.resolution) : std::string();
  f.size = FitText(c.fit);
  f.box = PageBoxText(c.look.box);
  f.transparent = c.look.transparent;
  f.pageRange = c.pageRange;
  f.nameTemplate = c.nameTemplate;
  f.existing = ExistingText(c.existing);
  f.mirrorFolders = c.mirrorFolders;
  return f;
}

// Fields and choices both start from the run's choices. Check must run before StartPreview because
// the preview draws with choices_.
OutputOptionsDialog::OutputOptionsDialog(Context& ctx, const PagePlan& plan, OutputChoices& runChoices,
                                         const DocumentPasswords& passwords, const ListView& list)
    : ctx_(ctx), plan_(plan), runChoices_(runChoices), passwords_(passwords), list_(list),
      fields_(FieldsOf(runChoices)), choices_(runChoices) {
  Check();
  StartPreview();
}

// Releases any pending drawing, measuring or counting before the members they call back into are
// gone.
OutputOptionsDialog::~OutputOptionsDialog() { close(); }

// Only these four fields offer a list; the others are typed or ticked and get an empty one.
std::vector<FieldChoice> OutputOptionsDialog::choicesOf(OutputField field) const {
  switch (field) {
    case OutputField::Format:
      return kFormatChoices;
    case OutputField::Depth:
      return kDepthChoices;
    case OutputField::Existing:
      return kExistingChoices;
    case OutputField::Box:
      return kBoxChoices;
    default:
      return {};
  }
}

// Any field not named here always applies.
bool OutputOptionsDialog::applies(OutputField field) const {
  const bool jpeg = fields_.format == "jpeg";
  switch (field) {
    case OutputField::Multipage:
      return fields_.format == "tiff";
    case OutputField::Threshold:
      return !jpeg && fields_.depth == DepthText(1);
    case OutputField::Depth:
      return !jpeg && !fields_.transparent;  // a transparent page keeps its colours and alpha
    case OutputField::Lossless:
      return !jpeg;  // a kept JPEG is the renderer's own file
    case OutputField::Smooth:
      return DrawnByGhostscript(plan_.Method());  // poppler's pages are smooth already
    case OutputField::Resolution:
      // GflAx has its own box; a size in pixels chooses the resolution itself.
      return plan_.Method() != MethodKind::GflAx && fields_.size.empty();
    case OutputField::Transparent:
      // Only PNG and TIFF pages have an alpha channel; the black-and-white method draws on paper.
      return (fields_.format == "png" || fields_.format == "tiff") && plan_.Method() != MethodKind::BlackWhite;
    default:
      return true;
  }
}

// The new fields replace the old ones as a whole; Check then parses them and the preview starts
// again.
void OutputOptionsDialog::edit(const OutputOptionsFields& fields) {
  fields_ = fields;
  // Choices that cannot be had are cleared with their field: a disabled box cannot be unticked.
  if (!applies(OutputField::Multipage)) fields_.multipage = false;
  // A JPEG is kept as the renderer wrote it, so its lossless and depth choices are dropped too.
  if (!applies(OutputField::Lossless)) fields_.lossless = false, fields_.depth.clear();
  if (!applies(OutputField::Threshold)) fields_.threshold = false;
  if (!applies(OutputField::Transparent)) fields_.transparent = false;
  if (!applies(OutputField::Depth)) fields_.depth.clear();
  // A size in pixels decides the resolution, so a typed resolution is dropped.
  if (!fields_.size.empty()) fields_.resolution.clear();
  Check();
  StartPreview();
}

std::string OutputOptionsDialog::problemAt(OutputField field) const {
  const auto it = problems_.find(field);
  return it == problems_.end() ? std::string() : it->second;
}

// Starts from the last good choices and overlays each field that parses. A field that fails
// records a problem and leaves its previous value in place. choices_ is replaced only when no
// field fails and the whole has no conflict.
void OutputOptionsDialog::Check() {
  problems_.clear();
  // A field being mended keeps its last good value, so the preview follows the other fields.
  OutputChoices c = choices_;
  if (const auto format = FormatFromText(fields_.format)) c.page.format = *format;
  else problems_[OutputField::Format] = "Choose a format";
  // Empty means as the page comes. Other text that does not parse is a problem.
  if (const auto depth = DepthFromText(fields_.depth)) c.page.depth = *depth;
  else if (fields_.depth.empty()) c.page.depth = kDepthAsItComes;
  else problems_[OutputField::Depth] = "Choose a depth";
  if (const auto existing = ExistingFromText(fields_.existing)) c.existing = *existing;
  else problems_[OutputField::Existing] = "Choose what happens to existing files";
  c.page.oneBit = fields_.threshold ? OneBit::Threshold : OneBit::Dither;
  c.multipage = fields_.multipage;
  c.lossless = fields_.lossless;
  c.smooth = fields_.smooth;
  c.mirrorFolders = fields_.mirrorFolders;
  // An empty resolution stores zero, which stands for each method's own resolution.
  if (fields_.resolution.empty()) c.resolution = 0;
  else if (const auto dpi = ResolutionFromText(fields_.resolution)) c.resolution = *dpi;
  else
    problems_[OutputField::Resolution] = "The resolution must be a whole number of dots per inch from " +
                                         std::to_string(kMinResolution) + " to " + std::to_string(kMaxResolution) +
                                         ", or empty for each method's own";
  if (fields_.size.empty()) c.fit = {};
  else if (const auto fit = FitFromText(fields_.size)) c.fit = *fit, c.resolution = 0;
  else
    problems_[OutputField::Size] = "The size must be a whole number of pixels for the longer side, or a width and a "
                                   "height such as 800x600, each from 1 to " + std::to_string(kMaxFitSide) +
                                   "; or empty to go by the resolution";
  if (const auto box = PageBoxFromText(fields_.box)) c.look.box = *box;
  else problems_[OutputField::Box] = "Choose a page box";
  c.look.transparent = fields_.transparent;
  std::string error;
  // An empty range or template is valid and clears the stored one. A parse error becomes the
  // field's message, capitalised.
  if (!fields_.pageRange.empty() && !PageRange::Parse(fields_.pageRange, error))
    problems_[OutputField::PageRange] = Sentence(error);
  else c.pageRange = fields_.pageRange;
  if (!fields_.nameTemplate.empty() && !NameTemplate::Parse(fields_.nameTemplate, error))
    problems_[OutputField::NameTemplate] = Sentence(error);
  else c.nameTemplate = fields_.nameTemplate;
  if (const std::string conflict = ConflictIn(c); !conflict.empty()) {
    if (!problems_.empty()) return;  // told when the field being mended is good
    // The conflict goes to Format when no single reset in kBlames ends it.
    OutputField blamed = OutputField::Format;
    for (const Blame& blame : kBlames) {
      OutputChoices without = c;
      blame.reset(without);
      if (ConflictIn(without).empty()) {
        blamed = blame.field;
        break;
      }
    }
    problems_[blamed] = Sentence(conflict);
    return;
  }
  // Only reached when every field parsed and the choices go together.
  choices_ = c;
}

// The list is counted from 1. With no valid selection the first item is the target; with an empty
// list there is no target.
std::string OutputOptionsDialog::Target() const {
  if (list_.count() == 0) return {};
  const int selected = list_.selectedIndex();
  return list_.itemText(selected >= 1 && selected <= list_.count() ? selected : 1);
}

// Empty while the file is still being counted, when it cannot be read, or when it has no pages.
std::vector<int> OutputOptionsDialog::ChosenPages() const {
  const auto known = counts_.find(target_);
  if (known == counts_.end() || known->second <= 0) return {};
  return plan_.PagesFor(choices_, known->second);
}

// Until the file's pages are counted, the name is worked out as if the file had one page.
std::string OutputOptionsDialog::nameShown() const {
  if (target_.empty() || problems_.contains(OutputField::NameTemplate)) return {};
  const auto known = counts_.find(target_);
  const int pages = known != counts_.end() && known->second > 0 ? known->second : 1;
  return FileNameOnly(plan_.PageFileFor(choices_, target_, 1, pages));
}

void OutputOptionsDialog::setPictureBox(int width, int height) {
  // Unchanged or nonpositive sizes are ignored, so a repeated layout does not restart the preview.
  if (width <= 0 || height <= 0 || (width == boxWidth_ && height == boxHeight_)) return;
  boxWidth_ = width;
  boxHeight_ = height;
  StartPreview();
}

void OutputOptionsDialog::StartPreview() {
  target_ = Target();
  if (target_.empty()) {
    shown_ = {};
    shown_.status = "Add a PDF file to the list to see a preview.";
    return Tell();
  }
  // Counting starts first. Until the target's count arrives, DrawChosenPage only says it is
  // counting, and the count's callback calls DrawChosenPage again.
  CountNext();
  DrawChosenPage();
}

void OutputOptionsDialog::DrawChosenPage() {
  const auto known = counts_.find(target_);
  if (known == counts_.end()) {
    shown_.status = "Counting the pages of " + FileNameOnly(target_) + "…";
    return Tell();
  }
  // A count of -1 marks a file that failed to open; the reason is kept in unreadable_.
  if (known->second < 0) return Unavailable(unreadable_[target_]);
  const std::vector<int> pages = ChosenPages();
  if (pages.empty())
    return Unavailable(NoneOfThePages(choices_.pageRange, known->second));
  // A narrower page range can shrink the chosen pages: index 4 of what are now 3 pages becomes 2.
  pageIndex_ = std::min(pageIndex_, pages.size() - 1);
  const int outputDpi = plan_.DpiFor(choices_);
  const double fit = std::min(boxWidth_ / kFittedWidthInches, boxHeight_ / kFittedHeightInches);
  PageDrawingRequest request;
  request.pdf = target_;
  request.page = pages[pageIndex_];
  request.dotsPerInch = PreviewDpi(static_cast<int>(fit), outputDpi);
  // When the method's own resolution is unknown, the written size is estimated at the preview's
  // resolution.
  request.outputDotsPerInch = outputDpi > 0 ? outputDpi : request.dotsPerInch;
  request.drawer = DrawnByGhostscript(plan_.Method()) ? PageDrawer::Ghostscript : PageDrawer::Renderer;
  request.blackAndWhite = plan_.Method() == MethodKind::BlackWhite;
  // Smoothing is asked for only when Ghostscript draws.
  request.smooth = request.drawer == PageDrawer::Ghostscript && choices_.smooth;
  request.lossless = choices_.lossless;
  request.output = plan_.PageOutputFor(choices_);
  request.quality = plan_.JpegQuality();
  request.password = passwords_.of(target_);
  request.look = choices_.look;
  request.fitWidth = choices_.fit.width;
  request.fitHeight = choices_.fit.height;
  shown_.title = FileNameOnly(target_) + ", page " + std::to_string(request.page) + " of " +
                 std::to_string(known->second);
  shown_.canGoBack = pageIndex_ > 0;
  shown_.canGoOn = pageIndex_ + 1 < pages.size();
  // A request equal to one already drawing or drawn is not sent again; only the sizes and the view
  // are refreshed.
  if (asked_ == request && (drawing_ || drawn_)) {
    if (drawn_) ShowSizes();
    return Tell();
  }
  // A drawing for choices that changed is of no use: its renderer is stopped.
  asked_ = request;
  drawn_.reset();
  measuring_.reset();
  // With no renderer, drawing_ stays null and the status says why.
  drawing_ = ctx_.sys.drawings ? ctx_.sys.drawings->draw(request, [this](const PageDrawing& d) { Drawn(d); }) : nullptr;
  shown_.status = ctx_.sys.drawings ? "Drawing page " + std::to_string(request.page) + "…"
                                    : "Preview unavailable: no page renderer";
  Tell();
}

void OutputOptionsDialog::Drawn(const PageDrawing& drawing) {
  // drawn_ keeps even a failed drawing, so the same request is not drawn again.
  drawing_.reset();
  drawn_ = drawing;
  if (!drawing.failure.empty() || !drawing.picture) return Unavailable(drawing.failure);
  shown_.picture = drawing.picture;
  shown_.status.clear();
  ShowSizes();
  Tell();
  // Measuring comes after the preview is shown, so the estimate appears first and is replaced if
  // the measurement succeeds.
  Measure();
}

void OutputOptionsDialog::Measure() {
  // A bitmap's bytes follow from its size; a compressed page's from its pixels at full size. A
  // page resized after it is drawn keeps the estimate from the preview.
  const double pixels = double(drawn_->outputWidth) * drawn_->outputHeight;
  // Measuring is skipped for BMP, whose size is exact already, when a size in pixels is set, and
  // when there is no renderer. It is also skipped above 40 million pixels: Letter at 600 dpi is
  // 5100 by 6600, about 33.7 million, and is measured; at 1200 dpi it is about 135 million and is
  // not.
  if (choices_.page.format == ImageFormat::Bmp || pixels > kMostMeasuredPixels || !ctx_.sys.drawings || choices_.fit)
    return;
  measuring_ = ctx_.sys.drawings->measure(*asked_, [this](std::uint64_t bytes, const std::string& failure) {
    measuring_.reset();
    // A failed measurement leaves the estimate as it was. With no drawing kept, the result is
    // dropped, because the preview has moved on.
    if (!failure.empty() || !drawn_) return;  // the estimate stays
    drawn_->outputBytes = bytes;
    ShowSizes();
    Tell();
  });
}

void OutputOptionsDialog::Unavailable(const std::string& why) {
  shown_.picture = nullptr;
  shown_.sizes.clear();
  shown_.canGoBack = shown_.canGoOn = false;
  // The prefix is added only once, even when the reason already carries it.
  shown_.status = why.starts_with("Preview unavailable: ") ? why : "Preview unavailable: " + why;
  Tell();
}

void OutputOptionsDialog::ShowSizes() {
  if (!drawn_ || !drawn_->picture) return;
  const PageDrawing& d = *drawn_;
  std::string text = std::to_string(d.outputWidth) + " × " + std::to_string(d.outputHeight) + " pixels, " +
                     (choices_.page.format == ImageFormat::Bmp ? "" : "about ") + BytesText(d.outputBytes) +
                     " a page as " + UpperAscii(FormatText(choices_.page.format));
  // The list total multiplies this one page's bytes by every chosen page of every counted file.
  // For example, 2 MB a page over 10 pages in 2 files shows about 20 MB.
  std::size_t pages = 0, files = 0, unreadable = 0;
  bool counting = false;
  for (const std::string& pdf : list_.items()) {
    const auto known = counts_.find(pdf);
    if (known == counts_.end()) counting = true;
    else if (known->second < 0) ++unreadable;
    else if (const std::size_t chosen = plan_.PagesFor(choices_, known->second).size()) pages += chosen, ++files;
  }
  text += "\nThe list: about " + BytesText(d.outputBytes * pages) + " for " +
          CountOf(static_cast<long>(pages), "page", "pages") +
          " in " + CountOf(static_cast<long>(files), "file", "files");
  if (unreadable) text += " (" + CountOf(static_cast<long>(unreadable), "file", "files") + " cannot be read)";
  if (counting) text += ", still counting…";
  shown_.sizes = text;
}

void OutputOptionsDialog::CountNext() {
  // Only one count runs at a time. The target is counted first, then any uncounted file in list
  // order; each finished count starts the next.
  if (counting_ || !ctx_.sys.drawings) return;
  std::string next = counts_.contains(target_) ? std::string() : target_;
  for (int i = 1; next.empty() && i <= list_.count(); ++i)
    if (!counts_.contains(list_.itemText(i))) next = list_.itemText(i);
  if (next.empty()) return;
  counted_ = next;
  counting_ = ctx_.sys.drawings->count(next, passwords_.of(next), [this](int pages, const std::string& failure) {
    // Copied first, because the CountNext at the end of this callback overwrites counted_.
    const std::string pdf = counted_;
    counting_.reset();
    // A failed file is stored as -1 so that it is not counted again.
    counts_[pdf] = failure.empty() ? pages : -1;
    if (!failure.empty()) unreadable_[pdf] = failure;
    if (pdf == target_) {
      if (!failure.empty()) Unavailable(failure);
      else DrawChosenPage();
    }
    ShowSizes();
    Tell();
    CountNext();
  });
}

void OutputOptionsDialog::previousPage() {
  if (pageIndex_ == 0) return;
  --pageIndex_;
  DrawChosenPage();
}

void OutputOptionsDialog::nextPage() {
  if (pageIndex_ + 1 >= ChosenPages().size()) return;
  ++pageIndex_;
  DrawChosenPage();
}

void OutputOptionsDialog::accept() {
  // Nothing is saved while any field has a problem.
  if (!acceptable()) return;
  SaveOutputChoices(ctx_, choices_);
  runChoices_ = choices_;
  close();
}

void OutputOptionsDialog::restoreDefaults() {
  // The stored section is removed at once, and the run's choices go back to the defaults even if
  // the dialog is then cancelled.
  ctx_.sys.store.removeSection(kSettingsApp, kOutputSection);
  runChoices_ = {};
  edit(FieldsOf({}));
}

void OutputOptionsDialog::close() {
  // Resetting the handles is repeatable, so the extra close from ShowOutputOptions and from the
  // destructor does no harm.
  drawing_.reset();
  measuring_.reset();
  counting_.reset();
}

void OutputOptionsDialog::Tell() {
  // Tells the view through its callback that something changed, when a callback is set.
  if (changed) changed();
}

void ShowOutputOptions(Context& ctx, const PagePlan& plan, OutputChoices& runChoices,
                       const DocumentPasswords& passwords, const ListView& list) {
  OutputOptionsDialog dialog(ctx, plan, runChoices, passwords, list);
  ctx.sys.ui.showOutputOptions(dialog);
  // Releases pending work once the view returns, before the dialog leaves scope.
  dialog.close();
}

}  // namespace rastelle
