// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/PreviewJobs.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>

#include "base/Conversions.h"
#include "base/Errors.h"
#include "base/Failure.h"
#include "pages/Depths.h"
#include "pages/Fit.h"
#include "pages/PageBytes.h"
#include "pages/PageRows.h"
#include "pages/Resolution.h"
#include "platform/posix/ConverterOutput.h"
#include "protocol/ConverterReport.h"
#include "protocol/Passwords.h"
#include "protocol/RenderLimits.h"
#include "sys/MappedBytes.h"
#include "sys/PathParts.h"
#include "sys/Spawn.h"

namespace rastelle {

namespace {

using Clock = std::chrono::steady_clock;

std::string TookTooLong() {
  return "it took longer than " + std::to_string(PageTimeLimit().count()) + " seconds";
}

// A name no other job of this program takes.
std::string UniqueStem() {
  static std::atomic<long> next{0};
  return "page-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

// The page tool of the black-and-white method writes its JPEGs at this quality.
constexpr int kPageToolQuality = 100;

// A page image read or measured goes, and is no longer this job's.
void Forget(std::string& path) {
  ::unlink(path.c_str());
  path.clear();
}

// A page drawn exactly: a portable map, or a PNG with its alpha channel on a transparent ground.
Bitmap ReadPage(const std::string& path) { return DecodePageImage(ReadWholeFile(path)); }

// The box a page size is asked for: none when the drawer draws its own.
render::Message SizeRequest(const PageDrawingRequest& request) {
  render::Message size{"size", std::to_string(request.page)};
  if (request.look.box != PageBox::AsDrawn) size.push_back(PageBoxText(request.look.box));
  return size;
}

// Whether a page goes over as a JPEG (the method's own, or its page tool's), not as its exact
// pixels.
bool GoesOverAsJpeg(const PageDrawingRequest& request) {
  return !request.lossless || request.output.format == ImageFormat::Jpeg;
}

// Whether the drawer writes the page as the method's own JPEG; the black-and-white method
// draws grey pages that its page tool cuts.
bool DrawnAsJpeg(const PageDrawingRequest& request) { return !request.blackAndWhite && GoesOverAsJpeg(request); }

// What a measurement asks a renderer to do with the page image at `file`: the black-and-white
// method's grey page is cut at the middle grey, and passes through the page tool's JPEG
// unless it goes over exactly.
render::Message MeasureRequest(const std::string& file, const PageDrawingRequest& request) {
  const std::string handOver = !request.blackAndWhite ? "drawn" : GoesOverAsJpeg(request) ? "cut-jpeg" : "cut";
  const int quality = request.blackAndWhite ? kPageToolQuality : request.quality;
  return {"measure", file, std::to_string(static_cast<int>(request.output.format)),
          std::to_string(request.output.depth), std::to_string(quality), handOver, std::to_string(request.dotsPerInch),
          std::to_string(static_cast<int>(request.output.oneBit))};
}

// What both kinds of job do: ask, wait without waiting, and end with a failure's text.
class Job : public PreviewJob {
 protected:
  bool Fail(const std::string& why) {
    failure_ = why.empty() ? "it could not be drawn" : why;
    return true;
  }
  bool Late() const { return Clock::now() > deadline_; }
  void Restart() { deadline_ = Clock::now() + PageTimeLimit(); }
  std::string failure_;

 private:
  Clock::time_point deadline_ = Clock::now() + PageTimeLimit();
};

// Counts, draws or measures with the page renderer: open, then load and save the page as a
// pixmap (or as the method hands it over, and measure that); or only measure a page image.
class RendererJob : public Job {
 public:
  enum class Purpose { Count, Draw, Measure, MeasureFile, Size };
  RendererJob(PreviewSetup setup, Purpose purpose, std::string pdf, std::optional<PageDrawingRequest> request)
      : setup_(std::move(setup)), purpose_(purpose), pdf_(std::move(pdf)), request_(std::move(request)) {}
  ~RendererJob() override {
    if (!file_.empty()) ::unlink(file_.c_str());
  }
  PreviewDrawings::Drawn drawn;
  PreviewDrawings::Counted counted;
  PreviewDrawings::Measured measured;
  std::string password;  // a count's; a drawing's comes with its request

  std::uint64_t bytes() const { return bytes_; }
  const std::string& failure() const { return failure_; }
  // The box Ghostscript draws in points, once a Size job has ended well: the one asked, or
  // the media box.
  const std::optional<PagePoints>& ghostscriptBox() const { return box_ ? box_ : media_; }

  bool step() override {
    try {
      return Step();
    } catch (const Failure& f) {
      renderer_.reset();
      return Fail(f.description);
    } catch (const std::exception& e) {
      renderer_.reset();
      return Fail(e.what());
    }
  }
  void deliver() override {
    if (counted) return counted(failure_.empty() ? pages_ : 0, failure_);
    if (measured) return measured(failure_.empty() ? bytes_ : 0, failure_);
    if (!failure_.empty()) result_ = {}, result_.failure = failure_;
    result_.pages = pages_;
    drawn(result_);
  }

 private:
  enum class State { Taking, Opening, Looking, Sizing, Loading, Saving, Measuring };
  std::string What() const {
    return request_ ? NameOf(pdf_) + ", page " + std::to_string(request_->page) : NameOf(pdf_);
  }

  // The document opened with its password, which travels on the renderer's channel only.
  render::Message OpenRequest() const {
    render::Message open{"open", pdf_};
    if (const std::string& given = request_ ? request_->password : password; !given.empty()) open.push_back(given);
    return open;
  }
  bool Step() {
    if (state_ == State::Taking) {
      renderer_ = setup_.renderers->takeReady(What());
      if (!renderer_) return Late() && Fail(TookTooLong());
      if (purpose_ == Purpose::MeasureFile) Ask(MeasureRequest(pdf_, *request_), State::Measuring);
      else Ask(OpenRequest(), State::Opening);
      return false;
    }
    if (!renderer_->answerArrived()) {
      if (!Late()) return false;
      renderer_->stop();
      return Fail(TookTooLong());
    }
    const render::Message answer = renderer_->answer(PageTimeLimit(), What());
    if (answer.front() != render::kOk) renderer_->refuseAnswer(What());
    switch (state_) {
      case State::Opening: {
        const auto pages = answer.size() == 2 ? ParseWhole<int>(answer[1]) : std::nullopt;
        if (!pages || *pages < 0) renderer_->refuseAnswer(What());
        pages_ = *pages;
        if (purpose_ == Purpose::Count) return Done();
        if (request_->page > pages_) {
          Fail("it has only " + CountOf(pages_, "page", "pages"));
          return Done();
        }
        // The page is drawn in the box and on the ground asked; a size needs only the boxes.
        if (purpose_ != Purpose::Size && request_->look != PageLook{}) {
          Ask({"look", PageBoxText(request_->look.box), request_->look.transparent ? "1" : "0"}, State::Looking);
          return false;
        }
        return AfterLooking();
      }
      case State::Looking:
        return AfterLooking();
      case State::Sizing: {
        // The box asked follows the crop and media boxes.
        const std::size_t fields = request_->look.box == PageBox::AsDrawn ? 5 : 7;
        const auto points = [&](std::size_t i) { return answer.size() == fields ? render::PointsFrom(answer[i]) : std::nullopt; };
        const auto cropWidth = points(1), cropHeight = points(2), mediaWidth = points(3), mediaHeight = points(4);
        if (!cropWidth || !cropHeight || !mediaWidth || !mediaHeight) renderer_->refuseAnswer(What());
        crop_ = PagePoints{*cropWidth, *cropHeight};
        media_ = PagePoints{*mediaWidth, *mediaHeight};
        if (fields == 7) {
          const auto boxWidth = points(5), boxHeight = points(6);
          if (!boxWidth || !boxHeight) renderer_->refuseAnswer(What());
          box_ = PagePoints{*boxWidth, *boxHeight};
        }
        if (purpose_ == Purpose::Size) return Done();
        return Load();
      }
      case State::Loading: {
        // A page measured goes over as the method hands it over: its JPEG, at the quality asked.
        const bool jpeg = purpose_ == Purpose::Measure && DrawnAsJpeg(*request_);
        scratch_ = setup_.folder();
        file_ = scratch_ + "/" + UniqueStem() + (request_->look.transparent ? ".png" : jpeg ? ".jpg" : ".ppm");
        Ask({"save", file_, std::to_string(jpeg ? request_->quality : 100)}, State::Saving);
        return false;
      }
      case State::Saving: {
        if (purpose_ == Purpose::Measure) {
          Ask(MeasureRequest(file_, *request_), State::Measuring);
          return false;
        }
        const Bitmap page = ReadPage(file_);
        Forget(file_);
        result_ = Finished(page, *request_, scratch_, box_ ? box_ : crop_);
        return Done();
      }
      case State::Measuring: {
        const auto bytes = answer.size() == 2 ? ParseWhole<std::uint64_t>(answer[1]) : std::nullopt;
        if (!bytes) renderer_->refuseAnswer(What());
        bytes_ = *bytes;
        Forget(file_);
        return Done();
      }
      case State::Taking:
        break;
    }
    return Done();
  }
  // A drawing says the size the run writes, which follows from the page's boxes.
  bool AfterLooking() {
    if (purpose_ == Purpose::Measure) return Load();
    Ask(SizeRequest(*request_), State::Sizing);
    return false;
  }
  bool Load() {
    Ask({"load", std::to_string(request_->page), std::to_string(request_->dotsPerInch)}, State::Loading);
    return false;
  }
  void Ask(const render::Message& request, State next) {
    renderer_->send(request);
    state_ = next;
    Restart();
  }
  // The renderer goes back to the pool, the document forgotten.
  bool Done() {
    renderer_.reset();
    return true;
  }

  PreviewSetup setup_;
  Purpose purpose_;
  std::string pdf_;
  std::optional<PageDrawingRequest> request_;
  State state_ = State::Taking;
  std::shared_ptr<RendererProcess> renderer_;
  std::string scratch_, file_;  // the page image this job left, until it is read
  int pages_ = 0;
  std::uint64_t bytes_ = 0;
  std::optional<PagePoints> crop_, media_;  // the page's boxes, once asked
  std::optional<PagePoints> box_;           // and the box asked, if any
  PageDrawing result_;
};

// Draws with Ghostscript through gswin32c, in the private folder, within its limits; or
// draws the page as the method hands it over, and has a renderer measure it.
class GhostscriptJob : public Job {
 public:
  GhostscriptJob(PreviewSetup setup, PageDrawingRequest request)
      : setup_(std::move(setup)), request_(std::move(request)) {}
  ~GhostscriptJob() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      WaitForExit(pid_);
    }
    measuring_.reset();
    if (!page_.empty()) ::unlink(page_.c_str());
  }
  PreviewDrawings::Drawn drawn;
  PreviewDrawings::Measured measured;

  bool step() override {
    try {
      return Step();
    } catch (const Failure& f) {
      return Fail(f.description);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }
  void deliver() override {
    if (measured) return measured(failure_.empty() ? bytes_ : 0, failure_);
    if (!failure_.empty()) result_ = {}, result_.failure = failure_;
    drawn(result_);
  }

 private:
  bool Step() {
    // Ghostscript draws the media box; the renderer says how large it is, for the size the
    // run writes. Without it the size is the drawing's, scaled.
    if (drawn && !sized_) {
      if (!sizing_) sizing_ = std::make_unique<RendererJob>(setup_, RendererJob::Purpose::Size, request_.pdf, request_);
      if (!sizing_->step()) return false;
      media_ = sizing_->ghostscriptBox();
      sizing_.reset();
      sized_ = true;
    }
    if (measuring_) {
      if (!measuring_->step()) return false;
      Forget(page_);
      bytes_ = measuring_->bytes();
      return !measuring_->failure().empty() ? Fail(measuring_->failure()) : true;
    }
    if (pid_ < 0) return Start();
    const std::optional<int> code = WaitForExitUntil(pid_, Clock::now());
    if (!code) {
      if (!Late()) return false;
      ::kill(pid_, SIGKILL);
      WaitForExit(pid_);
      pid_ = 0;
      return Fail(TookTooLong());
    }
    pid_ = 0;
    page_ = folder_ + "/" + stem_ + "-001." + Extension();
    if (*code != 0 || ::access(page_.c_str(), R_OK) != 0) return Fail(Reason(*code));
    if (measured) {
      measuring_ = std::make_unique<RendererJob>(setup_, RendererJob::Purpose::MeasureFile, page_, request_);
      return false;
    }
    const Bitmap page = ReadPage(page_);
    Forget(page_);
    result_ = Finished(request_.blackAndWhite ? BlackAndWhite(page) : page, request_, folder_, media_);
    return true;
  }
  bool Jpeg() const { return measured && DrawnAsJpeg(request_); }
  std::string Extension() const {
    if (request_.look.transparent) return "png";
    if (Jpeg()) return "jpg";
    return request_.blackAndWhite ? "pgm" : "ppm";
  }
  std::string Device() const {
    if (request_.look.transparent) return "-sDEVICE=pngalpha";
    if (Jpeg()) return "-sDEVICE=jpeg";
    return request_.blackAndWhite ? "-sDEVICE=pgmraw" : "-sDEVICE=ppmraw";
  }
  bool Start() {
    folder_ = setup_.folder();
    stem_ = UniqueStem();
    SpawnRequest spawn;
    spawn.argv = {setup_.ghostscript, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", Device(),
                  "-r" + std::to_string(request_.dotsPerInch)};
    if (Jpeg()) spawn.argv.push_back("-dJPEGQ=" + std::to_string(request_.quality));
    if (request_.smooth) spawn.argv.insert(spawn.argv.end(), {"-dTextAlphaBits=4", "-dGraphicsAlphaBits=4"});
    for (const char* box : GhostscriptBoxArguments(request_.look.box)) spawn.argv.push_back(box);
    spawn.argv.insert(spawn.argv.end(), {"-sPageList=" + std::to_string(request_.page),
                                         "-sOutputFile=" + stem_ + "-%03d." + Extension()});
    // A password goes in an argument file on a pipe, never on the command line.
    const int password = request_.password.empty() ? -1 : PipeHolding(PasswordArgumentText(request_.password));
    if (password >= 0) {
      spawn.argv.push_back("@/dev/fd/" + std::to_string(password));
      spawn.inherited = {password};
    }
    spawn.argv.push_back(request_.pdf);
    spawn.directory = folder_;
    const int output = OpenConverterOutput();
    spawn.stdoutFd = spawn.stderrFd = output;
    pid_ = Spawn(spawn);
    if (output >= 0) ::close(output);
    if (password >= 0) ::close(password);
    if (pid_ < 0) {
      pid_ = 0;
      return Fail("Ghostscript cannot be started");
    }
    Restart();
    return false;
  }
  // What gswin32c left in its folder about a document that gave no page.
  std::string Reason(int code) const {
    const std::string report = folder_ + "/" + kConverterFailureFile;
    std::ifstream in(report);
    std::string line;
    std::getline(in, line);
    ::unlink(report.c_str());
    if (!line.empty()) return line;
    return "Ghostscript drew no page (exit code " + std::to_string(code) + ")";
  }

  PreviewSetup setup_;
  PageDrawingRequest request_;
  pid_t pid_ = -1;  // -1: not started; 0: ended
  std::string folder_, stem_;
  std::string page_;  // the page Ghostscript drew, until it is read or measured
  std::unique_ptr<RendererJob> measuring_;
  std::unique_ptr<RendererJob> sizing_;
  bool sized_ = false;
  std::optional<PagePoints> media_;
  std::uint64_t bytes_ = 0;
  PageDrawing result_;
};

}  // namespace

PageDrawing Finished(const Bitmap& drawn, const PageDrawingRequest& request, const std::string& scratch,
                     const std::optional<PagePoints>& drawnBox) {
  PageDrawing result;
  auto picture = std::make_shared<Bitmap>(AsWritten(drawn, request.output));
  const int bits = picture->bits;
  if (!picture->storage) {  // the same pixels as the drawing's: keep them alive with it
    auto copy = std::make_shared<std::vector<std::uint8_t>>(drawn.pixels, drawn.pixels + drawn.size());
    picture->pixels = copy->data();
    picture->storage = copy;
  }
  if (request.fitWidth > 0 && request.fitHeight > 0) {
    const auto [width, height] = drawnBox ? FittedSize(drawnBox->width, drawnBox->height, request.fitWidth, request.fitHeight)
                                          : FittedSize(drawn.width, drawn.height, request.fitWidth, request.fitHeight);
    result.outputWidth = width;
    result.outputHeight = height;
  } else if (request.outputDotsPerInch > 0 && drawnBox) {
    result.outputWidth = static_cast<int>(PixelsAt(drawnBox->width, request.outputDotsPerInch));
    result.outputHeight = static_cast<int>(PixelsAt(drawnBox->height, request.outputDotsPerInch));
  } else {
    const double scale = request.outputDotsPerInch > 0 ? double(request.outputDotsPerInch) / request.dotsPerInch : 1.0;
    result.outputWidth = std::max(1, static_cast<int>(std::lround(drawn.width * scale)));
    result.outputHeight = std::max(1, static_cast<int>(std::lround(drawn.height * scale)));
  }
  if (request.output.format == ImageFormat::Bmp) {
    Bitmap written;  // its size is all a bitmap's bytes depend on
    written.width = result.outputWidth;
    written.height = result.outputHeight;
    written.bits = bits;
    written.stride = StrideFor(written.width, bits);
    result.outputBytes = WrittenBytes(written, ImageFormat::Bmp, request.quality, scratch);
  } else {
    const double pixels = double(result.outputWidth) * result.outputHeight;
    const double drawnPixels = double(drawn.width) * drawn.height;
    const auto bytes = WrittenBytes(*picture, request.output.format, request.quality, scratch);
    result.outputBytes = static_cast<std::uint64_t>(std::llround(double(bytes) * pixels / drawnPixels));
  }
  result.picture = std::move(picture);
  return result;
}

namespace {

// A job of the request's drawer for its page, given its answer by `answer(job)`.
template <class Answer>
std::unique_ptr<PreviewJob> PageJob(const PreviewSetup& setup, const PageDrawingRequest& request,
                                    RendererJob::Purpose purpose, Answer answer) {
  if (request.drawer == PageDrawer::Ghostscript) {
    auto job = std::make_unique<GhostscriptJob>(setup, request);
    answer(*job);
    return job;
  }
  auto job = std::make_unique<RendererJob>(setup, purpose, request.pdf, request);
  answer(*job);
  return job;
}

}  // namespace

std::unique_ptr<PreviewJob> MakePreviewJob(const PreviewSetup& setup, const PageDrawingRequest& request,
                                           PreviewDrawings::Drawn done) {
  return PageJob(setup, request, RendererJob::Purpose::Draw, [&](auto& job) { job.drawn = std::move(done); });
}

std::unique_ptr<PreviewJob> MakeCountingJob(const PreviewSetup& setup, const std::string& pdf,
                                            const std::string& password, PreviewDrawings::Counted done) {
  auto job = std::make_unique<RendererJob>(setup, RendererJob::Purpose::Count, pdf, std::nullopt);
  job->password = password;
  job->counted = std::move(done);
  return job;
}

std::unique_ptr<PreviewJob> MakeMeasuringJob(const PreviewSetup& setup, PageDrawingRequest request,
                                             PreviewDrawings::Measured done) {
  if (request.outputDotsPerInch > 0) request.dotsPerInch = request.outputDotsPerInch;
  return PageJob(setup, request, RendererJob::Purpose::Measure, [&](auto& job) { job.measured = std::move(done); });
}

}  // namespace rastelle
