// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/RenderServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "base/Errors.h"
#include "base/FileNames.h"
#include "base/PageLook.h"
#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "pages/PageBytes.h"
#include "pages/PageRows.h"
#include "pages/Png.h"
#include "pages/Pnm.h"
#include "pdf/PdfPages.h"
#include "protocol/Passwords.h"
#include "protocol/RenderLimits.h"
#include "protocol/RenderProtocol.h"
#include "sys/WriteThenRename.h"
#include "sys/MappedBytes.h"
#include "sys/PathParts.h"
#include "sys/SystemErrors.h"

namespace rastelle::render {

namespace {

// The JPEG is written under a hidden name in its folder and renamed when whole: a renderer
// stopped in the middle of a page leaves no half page that could pass for one.
void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  PendingFile file(path, ".rastelle-page-");
  file.write(bytes.data(), bytes.size());
  if (const int error = file.commit(); error != 0) throw FailureFromErrno(error, path);
}

// A portable pixmap (P6) holds the pixels exactly, as they were drawn.
void WritePixmap(const RenderedPage& page, const std::string& path) {
  PendingFile file(path, ".rastelle-page-");
  const std::string header = "P6\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
  file.write(header.data(), header.size());
  for (int y = 0; y < page.height; ++y)
    file.write(page.rgb + static_cast<std::size_t>(y) * page.pitch, static_cast<std::size_t>(page.width) * 3);
  if (const int error = file.commit(); error != 0) throw FailureFromErrno(error, path);
}

// A PNG holds a page on a transparent ground with its alpha channel, exactly.
void WritePngPage(const RenderedPage& page, const std::string& path, double dpi) {
  const int bits = page.alpha ? 32 : 24;
  NewPage made = MakePage(page.width, page.height, bits, static_cast<int>(std::lround(dpi)));
  for (int y = 0; y < page.height; ++y) {
    const std::uint8_t* in = page.rgb + static_cast<std::size_t>(y) * page.pitch;
    const std::uint8_t* alpha = page.alpha ? page.alpha + static_cast<std::size_t>(y) * page.width : nullptr;
    std::uint8_t* out = made.pixels + made.page.stride * static_cast<std::size_t>(page.height - 1 - y);
    for (int x = 0; x < page.width; ++x, out += bits / 8) {
      out[0] = in[3 * x + 2], out[1] = in[3 * x + 1], out[2] = in[3 * x];
      if (!alpha) continue;
      out[3] = alpha[x];
      // Where nothing was painted the paper's white, as Ghostscript leaves it, for readers
      // that show no alpha channel.
      if (alpha[x] == 0) out[0] = out[1] = out[2] = 255;
    }
  }
  WritePngFile(made.page, path);
}

bool EndsWith(const std::string& path, const char* extension) {
  const std::string tail(extension);
  return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

// The page as the name's extension says: ".ppm" and ".png" exactly, anything else as a JPEG.
// The JPEG says the resolution the page was drawn at, as Ghostscript's pages do.
void SavePage(const RenderedPage& page, int quality, const std::string& path, double dpi) {
  if (EndsWith(path, ".ppm")) return WritePixmap(page, path);
  if (EndsWith(path, ".png")) return WritePngPage(page, path, dpi);
  WriteWhole(path, EncodeJpeg(page.rgb, page.width, page.height, page.pitch, PixelLayout::RGB, quality,
                              static_cast<int>(std::lround(dpi))));
}

// A second core's thread takes address space of its own: its stack and the heap the C
// library gives it.
constexpr std::uint64_t kSecondCore = 80ull << 20;

// Pages are weighed before they render: poppler answers a page it cannot allocate with a
// blank pixel, or with a picture it could not copy, where it should fail.
class Room {
 public:
  // std::bad_alloc when the page does not fit beside what the renderer uses now.
  void refuseUnlessItFits(std::uint64_t bytes) const {
    if (OwnMemoryInUse() + bytes > limit_) throw std::bad_alloc();
  }
  // Whether the bytes fit beside what the renderer uses now and a second core's thread.
  bool fitsBeside(std::uint64_t bytes) const { return OwnMemoryInUse() + kSecondCore + bytes <= limit_; }
  // A page that takes more than a quarter of what is left: a fault while it is in hand is
  // taken for running out of memory.
  bool large(std::uint64_t bytes) const {
    const std::uint64_t used = OwnMemoryInUse();
    return used >= limit_ || bytes > (limit_ - used) / 4;
  }

 private:
  std::uint64_t limit_ = OwnMemoryLimit();
};

// The most a page of the document takes to render; pages that cannot be weighed fail with
// their reason when they render.
std::uint64_t LargestPage(const PdfPages& document, double dpi) {
  std::uint64_t largest = 0;
  for (int page = 1; page <= document.count(); ++page) {
    try {
      largest = std::max(largest, document.renderBytes(page, dpi));
    } catch (const Failure&) {
    }
  }
  return largest;
}

// The pages of a comma-separated list of page numbers that the document has, in the list's
// order; every page for an empty list.
std::vector<int> ChosenPages(const std::string& list, int count) {
  std::vector<int> pages;
  if (list.empty()) {
    for (int page = 1; page <= count; ++page) pages.push_back(page);
    return pages;
  }
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const int page = std::atoi(list.substr(at, end - at).c_str());
    if (page >= 1 && page <= count) pages.push_back(page);
    at = end + 1;
  }
  return pages;
}

struct Held {
  RenderedPage pixels;
  bool large = false;
  double dpi = 0;
};

struct Ahead {
  int page = 0;
  double dpi = 0;
  bool large = false;
  std::future<RenderedPage> rendering;
};

class Server {
 public:
  explicit Server(int channel) : channel_(channel) {}

  void run() {
    reply({kReady});
    while (const auto request = ReadMessage(channel_)) handle(*request);
    finishAhead();
  }

 private:
  void reply(const Message& message) {
    std::lock_guard lock(writing_);
    WriteMessage(channel_, message);
  }

  void handle(const Message& request) {
    try {
      dispatch(request);
    } catch (const std::bad_alloc&) {
      reply({kMemory});
    } catch (const Failure& f) {
      reply({kFail, std::to_string(f.number), f.description});
    } catch (const std::exception& e) {
      reply({kFail, std::to_string(static_cast<long>(Err::InternalError)), e.what()});
    }
  }

  void dispatch(const Message& r) {
    const std::string& command = r.at(0);
    if (command == "open") return open(r.at(1), r.size() > 2 ? r[2] : std::string());
    if (command == "close") {
      forget();
      return reply({kOk});
    }
    if (command == "measure")
      return measure(r.at(1), std::stoi(r.at(2)), std::stoi(r.at(3)), std::stoi(r.at(4)), r.at(5), std::stoi(r.at(6)),
                     std::stoi(r.at(7)));
    if (!document_) Raise(Err::InvalidCall, "No document is open");
    if (command == "load") return load(std::stoi(r.at(1)), std::stod(r.at(2)));
    if (command == "ahead") return startAhead(std::stoi(r.at(1)), std::stod(r.at(2)));
    if (command == "save") return save(r.at(1), std::stoi(r.at(2)));
    if (command == "size") return size(std::stoi(r.at(1)), r.size() > 2 ? r[2] : std::string());
    if (command == "look") return look(r.at(1), r.at(2));
    if (command == "boxes") return boxes(r.at(1));
    if (command == "export")
      return exportPages(r.at(1), r.at(2), std::stod(r.at(3)), std::stoi(r.at(4)), r.size() > 5 ? r[5] : "",
                         r.size() > 6 ? r[6] : ".jpg");
    Raise(Err::InvalidCall, "Unknown request " + command);
  }

  // Nothing of the last document may reach the next one: not its page ahead, not its held
  // page, not its password.
  void forget() {
    finishAhead();
    held_.reset();
    document_.reset();
    password_.clear();
  }

  void open(const std::string& path, const std::string& password) {
    if (!password.empty()) KeepOutOfCoreDumps();
    forget();
    document_ = PdfPages::Open(path, password);
    password_ = password;  // for a second reader of the same document
    reply({kOk, std::to_string(document_->count())});
  }

  void load(int page, double dpi) {
    held_.reset();
    if (ahead_.rendering.valid() && ahead_.page == page && ahead_.dpi == dpi) {
      Ahead ahead = std::move(ahead_);
      ahead_ = {};
      warnIfLarge(ahead.large);
      held_ = std::make_unique<Held>(Held{ahead.rendering.get(), ahead.large, dpi});  // its failure is this page's
    } else {
      finishAhead();
      held_ = std::make_unique<Held>(render(*document_, page, dpi));
    }
    reply({kOk});
  }

  Held render(const PdfPages& document, int page, double dpi) {
    const std::uint64_t bytes = document.renderBytes(page, dpi);
    room_.refuseUnlessItFits(bytes);
    const bool large = room_.large(bytes);
    warnIfLarge(large);
    return {document.render(page, dpi), large, dpi};
  }

  // Tells the program that a fault from now on means the renderer ran out of memory.
  void warnIfLarge(bool large) {
    if (large) reply({kLarge});
  }

  // The next page renders on the other core while the program saves this one, when the two
  // fit side by side. No answer: its outcome is the answer to the load that asks for it, and
  // a page that could not start renders then.
  void startAhead(int page, double dpi) {
    finishAhead();
    try {
      const std::uint64_t bytes = document_->renderBytes(page, dpi);
      // The held page's JPEG takes about as much again as its picture while it is saved.
      const std::uint64_t saving = held_ ? static_cast<std::uint64_t>(held_->pixels.pitch) * held_->pixels.height : 0;
      if (!room_.fitsBeside(bytes + saving)) return;
      ahead_ = {page, dpi, room_.large(bytes),
                std::async(std::launch::async, [this, page, dpi] { return document_->render(page, dpi); })};
    } catch (...) {
      ahead_ = {};
    }
  }

  // The document serves one thread at a time.
  void finishAhead() {
    if (ahead_.rendering.valid()) ahead_.rendering.wait();
    ahead_ = {};
  }

  // The page's crop box and media box in points, as shown: what a page written at any
  // resolution measures, drawn by the renderer or by Ghostscript.
  // With a box's name, that box follows.
  void size(int page, const std::string& boxName) {
    if (page < 1 || page > document_->count()) Raise(Err::InvalidCall, "No such page");
    const std::optional<PageBox> box = boxName.empty() ? std::optional<PageBox>() : PageBoxFromText(boxName);
    if (!boxName.empty() && !box) Raise(Err::InvalidCall, "No such page box");
    finishAhead();
    const PageBoxes boxes = document_->pageBoxes(page);
    Message answer{kOk, PointsText(boxes.crop.first), PointsText(boxes.crop.second), PointsText(boxes.media.first),
                   PointsText(boxes.media.second)};
    if (box) {
      const auto [width, height] = document_->boxSize(page, *box);
      answer.push_back(PointsText(width));
      answer.push_back(PointsText(height));
    }
    reply(answer);
  }

  // What is said of the pages whose box `boxName` counts as absent, a text for each: "page 2:
  // its trim box has no area inside its crop box and counts as absent: the crop box is drawn".
  void boxes(const std::string& boxName) {
    const std::optional<PageBox> box = PageBoxFromText(boxName);
    if (!box) Raise(Err::InvalidCall, "No such page box");
    finishAhead();
    // A few lines tell the reader; a thousand would bury the rest of the run.
    constexpr std::size_t kNotes = 20;
    Message answer{kOk};
    int more = 0;
    for (int page = 1; page <= document_->count(); ++page) {
      const BoxToDraw drawn = document_->boxToDraw(page, *box);
      if (drawn.note.empty()) continue;
      if (answer.size() > kNotes)
        ++more;
      else
        answer.push_back("page " + std::to_string(page) + ": " + drawn.note);
    }
    if (more > 0) answer.push_back("and " + std::to_string(more) + (more == 1 ? " page" : " pages") + " more so");
    reply(answer);
  }

  // How the document's pages are drawn from now on: a box ("" as the renderer draws pages)
  // and "1" for a transparent ground. The page ahead drawn the old way is dropped.
  void look(const std::string& boxName, const std::string& transparent) {
    const std::optional<PageBox> box = PageBoxFromText(boxName);
    if (!box || (transparent != "0" && transparent != "1")) Raise(Err::InvalidCall, "No such look of a page");
    finishAhead();
    held_.reset();
    document_->setLook(PageLook{*box, transparent == "1"});
    reply({kOk});
  }

  void save(const std::string& path, int quality) {
    if (!held_) Raise(Err::InvalidCall, "No page is loaded");
    warnIfLarge(held_->large || ahead_.large);
    SavePage(held_->pixels, quality, path, held_->dpi);
    reply({kOk});
  }

  // The bytes a run writes for the page image at `path` as a method hands it over: "drawn",
  // or "cut" at the middle grey, or cut and then through a JPEG of `quality`, as the
  // black-and-white method's page tool does; then at the depth and in the format it is
  // written in, going down to 1 bit as `oneBit` says, saying `dpi` unless the image says its
  // own. A JPEG kept as it is counts its own bytes.
  void measure(const std::string& path, int format, int depth, int quality, const std::string& handOver, int dpi,
               int oneBit) {
    if (format < static_cast<int>(ImageFormat::Bmp) || format > static_cast<int>(ImageFormat::Jpeg))
      Raise(Err::InvalidCall, "No such format");
    if (oneBit < static_cast<int>(OneBit::Dither) || oneBit > static_cast<int>(OneBit::Threshold))
      Raise(Err::InvalidCall, "No such way to 1 bit");
    const ImageFormat as = static_cast<ImageFormat>(format);
    const MappedBytes bytes = ReadWholeFile(path);
    if (as == ImageFormat::Jpeg && !IsPnm(bytes)) return reply({kOk, std::to_string(bytes.size())});
    Bitmap page = DecodePageImage(bytes);
    if (page.dotsPerInch == 0) page.dotsPerInch = dpi;
    if (handOver != "drawn") page = BlackAndWhite(page);
    if (handOver == "cut") page = AtDepth(page, 1, OneBit::Threshold);  // as a portable bitmap holds it
    if (handOver == "cut-jpeg") {
      std::uint64_t jpegBytes = 0;
      page = ThroughJpeg(page, quality, &jpegBytes);
      if (as == ImageFormat::Jpeg) return reply({kOk, std::to_string(jpegBytes)});
    }
    const PageOutput output{as, depth, static_cast<OneBit>(oneBit)};
    const Bitmap written = AsWritten(page, output);
    reply({kOk, std::to_string(WrittenBytes(written, as, quality, FolderOf(path)))});
  }

  // Every page, odd ones here and even ones on the other core with a second reader of the
  // file when two pages fit side by side, else one after the other here. A page that fails
  // takes the pages already written with it: a document is exported whole or not at all.
  void exportPages(const std::string& folder, const std::string& stem, double dpi, int quality,
                   const std::string& list, const std::string& extension) {
    if (extension != ".jpg" && extension != ".ppm" && extension != ".png") Raise(Err::InvalidCall, "Pages cannot be exported as " + extension);
    finishAhead();
    held_.reset();
    const std::vector<int> chosen = ChosenPages(list, document_->count());
    const int pages = static_cast<int>(chosen.size());
    const bool bothCores = pages > 1 && room_.fitsBeside(2 * LargestPage(*document_, dpi));
    std::mutex lock;
    std::vector<std::string> written;
    std::exception_ptr failure;
    auto exportEvery = [&](const PdfPages& document, int first, int step) {
      try {
        for (int index = first; index <= pages; index += step) {
          const int page = chosen[static_cast<std::size_t>(index - 1)];
          {
            std::lock_guard guard(lock);
            if (failure) return;
          }
          const std::string path = folder + "/" + FitName(stem, "_Page_" + std::to_string(page) + extension);
          SavePage(render(document, page, dpi).pixels, quality, path, dpi);
          {
            std::lock_guard guard(lock);
            written.push_back(path);
          }
          reply({kPage, std::to_string(page)});
        }
      } catch (...) {
        std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
      }
    };
    std::thread even;
    if (bothCores)
      even = std::thread([&] {
        try {
          const auto second = PdfPages::Open(document_->path(), password_);
          second->setLook(document_->look());
          exportEvery(*second, 2, 2);
        } catch (...) {
          std::lock_guard guard(lock);
          if (!failure) failure = std::current_exception();
        }
      });
    exportEvery(*document_, 1, bothCores ? 2 : 1);
    if (even.joinable()) even.join();
    if (failure) {
      for (const std::string& path : written) ::unlink(path.c_str());
      std::rethrow_exception(failure);
    }
    reply({kOk});
  }

  int channel_;
  std::mutex writing_;
  Room room_;
  std::unique_ptr<PdfPages> document_;
  std::string password_;
  std::unique_ptr<Held> held_;
  Ahead ahead_;
};

}  // namespace

void Serve(int channel) { Server(channel).run(); }

}  // namespace rastelle::render
