// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/DrawingJobs.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/Conversions.h"
#include "base/Errors.h"
#include "base/Failure.h"
#include "platform/pictures/Bmp.h"
#include "platform/pictures/Depths.h"
#include "platform/pictures/Jpeg.h"
#include "platform/pictures/Png.h"
#include "platform/pictures/Pnm.h"
#include "platform/pictures/Tiff.h"
#include "platform/posix/ConverterOutput.h"
#include "platform/posix/MappedBytes.h"
#include "platform/posix/PathParts.h"
#include "platform/posix/Spawn.h"
#include "protocol/ConverterReport.h"
#include "protocol/RenderLimits.h"

namespace rastelle {

namespace {

using Clock = std::chrono::steady_clock;

std::string TookTooLong() {
  return "it took longer than " + std::to_string(PageTimeLimit().count()) + " seconds";
}

// A name no other job of this program takes.
std::string UniqueStem() {
  // The counter is static and atomic, so threads never get the same number; with the process id,
  // as in "page-4242-7", two processes sharing a folder get different names.
  static std::atomic<long> next{0};
  return "page-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

Bitmap ReadPage(const std::string& path) {
  const MappedBytes bytes = ReadWholeFile(path);
  return DecodePnm(bytes);
}

std::uint64_t FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A size that cannot be read, as for a missing file, counts as 0 bytes.
  return error ? 0 : size;
}

// The bytes of the picture in the format, written once in `scratch`.
std::uint64_t EncodedBytes(const Bitmap& picture, const PageDrawingRequest& request, const std::string& scratch) {
  if (request.output.format == ImageFormat::Jpeg) {
    // Encoded as the rows lie, bottom row first: only the size is wanted, and the picture
    // upside down comes to nearly as many bytes.
    const Bitmap pixels = picture.bits == 1 ? AtDepth(picture, 8) : picture;
    return EncodeJpeg(pixels.pixels, pixels.width, pixels.height, static_cast<int>(pixels.stride),
                      pixels.bits == 24 ? PixelLayout::BGR : PixelLayout::Grey, request.quality)
        .size();
  }
  // PNG and TIFF are measured by writing a uniquely named scratch file, reading its size and
  // removing it.
  const std::string path = scratch + "/" + UniqueStem() + ".measure";
  if (request.output.format == ImageFormat::Png) WritePngFile(picture, path);
  else WriteTiffFile(picture, path);
  const std::uint64_t bytes = FileBytes(path);
  ::unlink(path.c_str());
  return bytes;
}

// Each pixel black or white at the middle grey, kept as grey levels: the black-and-white method's page.
Bitmap Thresholded(const Bitmap& grey) { return AtDepth(AtDepth(AtDepth(grey, 8), 1), 8); }

// What both kinds of job do: ask, wait without waiting, and end with a failure's text.
class Job : public DrawingJob {
 protected:
  // Returning true lets callers end a step with "return Fail(...)", which marks the job finished;
  // an empty reason gets a general text.
  bool Fail(const std::string& why) {
    failure_ = why.empty() ? "it could not be drawn" : why;
    return true;
  }
  bool Late() const { return Clock::now() > deadline_; }
  void Restart() { deadline_ = Clock::now() + PageTimeLimit(); }
  std::string failure_;

 private:
  // The deadline starts at construction, so waiting for a ready renderer counts against the page's
  // limit.
  Clock::time_point deadline_ = Clock::now() + PageTimeLimit();
};

// Counts or draws with the page renderer: open, then load and save the page as a pixmap.
class RendererJob : public Job {
 public:
  RendererJob(DrawingSetup setup, std::string pdf, std::optional<PageDrawingRequest> request)
      : setup_(std::move(setup)), pdf_(std::move(pdf)), request_(std::move(request)) {}
  PageDrawings::Drawn drawn;
  PageDrawings::Counted counted;

  bool step() override {
    try {
      return Step();
    } catch (const Failure& f) {
      // The renderer is released on any failure, so the job holds none after it ends.
      renderer_.reset();
      return Fail(f.description);
    } catch (const std::exception& e) {
      renderer_.reset();
      return Fail(e.what());
    }
  }
  void deliver() override {
    // A counting job reports the page count only when nothing failed, and 0 otherwise.
    if (counted) return counted(failure_.empty() ? pages_ : 0, failure_);
    // A failure drops any partial picture, but the page count read at opening is still delivered.
    if (!failure_.empty()) result_ = {}, result_.failure = failure_;
    result_.pages = pages_;
    drawn(result_);
  }

 private:
  enum class State { Taking, Opening, Loading, Saving };
  std::string What() const {
    return request_ ? NameOf(pdf_) + ", page " + std::to_string(request_->page) : NameOf(pdf_);
  }

  // Each call advances Taking, Opening, Loading, Saving by one answer at most; Ask sends the next
  // request and moves the state, and a counting job ends after Opening.
  bool Step() {
    if (state_ == State::Taking) {
      renderer_ = setup_.renderers->takeReady(What());
      // Without a ready renderer the job keeps waiting; "Late() && Fail" is false until the
      // deadline passes, so only then does it fail.
      if (!renderer_) return Late() && Fail(TookTooLong());
      Ask({"open", pdf_}, State::Opening);
      return false;
    }
    // The answer is polled without blocking; on timeout the renderer is stopped before the failure
    // is recorded.
    if (!renderer_->answerArrived()) {
      if (!Late()) return false;
      renderer_->stop();
      return Fail(TookTooLong());
    }
    const render::Message answer = renderer_->answer(PageTimeLimit(), What());
    // Any answer whose first word is not kOk goes to refuseAnswer.
    if (answer.front() != render::kOk) renderer_->refuseAnswer(What());
    switch (state_) {
      case State::Opening: {
        // The open answer must be exactly two words, the second a whole number, as {kOk, "12"}
        // giving 12 pages.
        const auto pages = answer.size() == 2 ? ParseWhole<int>(answer[1]) : std::nullopt;
        if (!pages || *pages < 0) renderer_->refuseAnswer(What());
        pages_ = *pages;
        if (!request_) return Done();
        // Asking for page 13 of 12 fails with "it has only 12 pages"; Done still returns true, so
        // the job ends with that failure.
        if (request_->page > pages_) {
          Fail("it has only " + CountOf(pages_, "page", "pages"));
          return Done();
        }
        Ask({"load", std::to_string(request_->page), std::to_string(request_->dotsPerInch)}, State::Loading);
        return false;
      }
      case State::Loading:
        scratch_ = setup_.folder();
        // The page is saved as a uniquely named .ppm in the scratch folder, then read back as PNM
        // and removed in the Saving state.
        file_ = scratch_ + "/" + UniqueStem() + ".ppm";
        Ask({"save", file_, "100"}, State::Saving);
        return false;
      case State::Saving: {
        const Bitmap page = ReadPage(file_);
        ::unlink(file_.c_str());
        // Finished converts the page and measures its encoded size, using the same scratch folder.
        result_ = Finished(page, *request_, scratch_);
        return Done();
      }
      // Taking always returns before the switch, so this case is never reached.
      case State::Taking:
        break;
    }
    return Done();
  }
  void Ask(const render::Message& request, State next) {
    renderer_->send(request);
    state_ = next;
    // Each request gets the full time limit anew.
    Restart();
  }
  // The renderer goes back to the pool, the document forgotten.
  bool Done() {
    renderer_.reset();
    return true;
  }

  DrawingSetup setup_;
  std::string pdf_;
  std::optional<PageDrawingRequest> request_;
  State state_ = State::Taking;
  std::shared_ptr<RendererProcess> renderer_;
  std::string scratch_, file_;
  int pages_ = 0;
  PageDrawing result_;
};

// Draws with Ghostscript through gswin32c, in the private folder, within its limits.
class GhostscriptJob : public Job {
 public:
  GhostscriptJob(DrawingSetup setup, PageDrawingRequest request, PageDrawings::Drawn done)
      : setup_(std::move(setup)), request_(std::move(request)), done_(std::move(done)) {}
  // A child still running when the job is destroyed is killed and waited for, so none is left
  // behind; pid_ is above 0 only while it runs.
  ~GhostscriptJob() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      WaitForExit(pid_);
    }
  }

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
    if (!failure_.empty()) result_ = {}, result_.failure = failure_;
    done_(result_);
  }

 private:
  bool Step() {
    if (pid_ < 0) return Start();
    // Polling with a deadline of now checks for exit without waiting.
    const std::optional<int> code = WaitForExitUntil(pid_, Clock::now());
    if (!code) {
      if (!Late()) return false;
      ::kill(pid_, SIGKILL);
      WaitForExit(pid_);
      // pid_ is set to 0 once the child is reaped, so the destructor does not kill it again.
      pid_ = 0;
      return Fail(TookTooLong());
    }
    pid_ = 0;
    // With one page chosen by -sPageList, the "%03d" pattern numbers its single output 001.
    const std::string page = folder_ + "/" + stem_ + "-001." + Extension();
    if (*code != 0 || ::access(page.c_str(), R_OK) != 0) return Fail(Reason(*code));
    const Bitmap drawn = ReadPage(page);
    ::unlink(page.c_str());
    // Ghostscript's grey page is thresholded for black and white before conversion.
    result_ = Finished(request_.blackAndWhite ? Thresholded(drawn) : drawn, request_, folder_);
    return true;
  }
  std::string Extension() const { return request_.blackAndWhite ? "pgm" : "ppm"; }
  bool Start() {
    folder_ = setup_.folder();
    stem_ = UniqueStem();
    SpawnRequest spawn;
    spawn.argv = {setup_.ghostscript, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                  request_.blackAndWhite ? "-sDEVICE=pgmraw" : "-sDEVICE=ppmraw",
                  "-r" + std::to_string(request_.dotsPerInch)};
    // Text and graphics are anti-aliased with 4 bits each when smoothing is asked for.
    if (request_.smooth) spawn.argv.insert(spawn.argv.end(), {"-dTextAlphaBits=4", "-dGraphicsAlphaBits=4"});
    spawn.argv.insert(spawn.argv.end(), {"-sPageList=" + std::to_string(request_.page),
                                         "-sOutputFile=" + stem_ + "-%03d." + Extension(), request_.pdf});
    // The output file name is relative and resolves in folder_; a relative PDF path would resolve
    // there too.
    spawn.directory = folder_;
    const int output = OpenConverterOutput();
    spawn.stdoutFd = spawn.stderrFd = output;
    pid_ = Spawn(spawn);
    // The child has its own copy of the output descriptor, so the parent closes its copy; -1 means
    // none was opened.
    if (output >= 0) ::close(output);
    if (pid_ < 0) {
      // pid_ is set to 0 so the destructor finds nothing to kill.
      pid_ = 0;
      return Fail("Ghostscript cannot be started");
    }
    Restart();
    return false;
  }
  // What gswin32c left in its folder about a document that gave no page.
  std::string Reason(int code) const {
    // Only the report's first line is used, and the report is removed; with no line the exit code
    // is quoted instead.
    const std::string report = folder_ + "/" + kConverterFailureFile;
    std::ifstream in(report);
    std::string line;
    std::getline(in, line);
    ::unlink(report.c_str());
    if (!line.empty()) return line;
    return "Ghostscript drew no page (exit code " + std::to_string(code) + ")";
  }

  DrawingSetup setup_;
  PageDrawingRequest request_;
  PageDrawings::Drawn done_;
  pid_t pid_ = -1;  // -1: not started; 0: ended
  std::string folder_, stem_;
  PageDrawing result_;
};

}  // namespace

PageDrawing Finished(const Bitmap& drawn, const PageDrawingRequest& request, const std::string& scratch) {
  PageDrawing result;
  // JPEG keeps 24-bit colour and makes everything else 8-bit grey; other formats take the depth
  // from DepthToWrite.
  const int bits = request.output.format == ImageFormat::Jpeg ? (drawn.bits == 24 ? 24 : 8)
                                                              : DepthToWrite(drawn, request.output.depth);
  auto picture = std::make_shared<Bitmap>(AtDepth(drawn, bits));
  if (!picture->storage) {  // the same pixels as the drawing's: keep them alive with it
    auto copy = std::make_shared<std::vector<std::uint8_t>>(drawn.pixels, drawn.pixels + drawn.size());
    picture->pixels = copy->data();
    picture->storage = copy;
  }
  // A drawing at 300 dpi written at 150 dpi scales by 0.5, so 2480 by 3508 becomes 1240 by 1754;
  // no output dpi keeps the scale at 1.
  const double scale = request.outputDotsPerInch > 0 ? double(request.outputDotsPerInch) / request.dotsPerInch : 1.0;
  // Each side is at least 1 pixel, however small the scale.
  result.outputWidth = std::max(1, static_cast<int>(std::lround(drawn.width * scale)));
  result.outputHeight = std::max(1, static_cast<int>(std::lround(drawn.height * scale)));
  if (request.output.format == ImageFormat::Bmp) {
    Bitmap written;
    written.width = result.outputWidth;
    written.height = result.outputHeight;
    written.bits = bits;
    written.stride = StrideFor(written.width, bits);
    // BMP's size is exact: the header plus uncompressed rows at the output size, with no encoding.
    result.outputBytes = BmpHeader(written).size() + written.size();
  } else {
    const double pixels = double(result.outputWidth) * result.outputHeight;
    const double drawnPixels = double(drawn.width) * drawn.height;
    // Other formats are encoded at the drawn size and the bytes scaled by the pixel ratio, as
    // 800,000 bytes at a quarter of the pixels giving 200,000.
    result.outputBytes =
        static_cast<std::uint64_t>(std::llround(double(EncodedBytes(*picture, request, scratch)) * pixels / drawnPixels));
  }
  result.picture = std::move(picture);
  return result;
}

std::unique_ptr<DrawingJob> MakeDrawingJob(const DrawingSetup& setup, const PageDrawingRequest& request,
                                           PageDrawings::Drawn done) {
  if (request.drawer == PageDrawer::Ghostscript) return std::make_unique<GhostscriptJob>(setup, request, std::move(done));
  // Passing the request makes a drawing job; MakeCountingJob passes none.
  auto job = std::make_unique<RendererJob>(setup, request.pdf, request);
  job->drawn = std::move(done);
  return job;
}

std::unique_ptr<DrawingJob> MakeCountingJob(const DrawingSetup& setup, const std::string& pdf,
                                            PageDrawings::Counted done) {
  auto job = std::make_unique<RendererJob>(setup, pdf, std::nullopt);
  job->counted = std::move(done);
  return job;
}

}  // namespace rastelle
