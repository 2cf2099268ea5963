#include "platform/render/RenderServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <thread>

#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/components/PdfPages.h"
#include "platform/pictures/JpegBmp.h"
#include "platform/posix/SystemErrors.h"
#include "platform/render/RenderProtocol.h"

namespace rastelle::render {

namespace {

// The JPEG is written under a hidden name in its folder and renamed when whole: a renderer
// stopped in the middle of a page leaves no half page that could pass for one.
void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const auto slash = path.find_last_of('/');
  std::string hidden = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/.rastelle-page-XXXXXX";
  const int fd = ::mkostemp(hidden.data(), O_CLOEXEC);
  if (fd < 0) throw FailureFromErrno(errno, path);
  const std::uint8_t* data = bytes.data();
  std::size_t size = bytes.size();
  int error = 0;
  while (size > 0 && !error) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    else data += n, size -= static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(hidden.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(hidden.c_str());
    throw FailureFromErrno(error, path);
  }
}

void SavePage(const RenderedPage& page, int quality, const std::string& path) {
  WriteWhole(path, EncodeJpeg(page.rgb, page.width, page.height, page.pitch, PixelLayout::RGB, quality));
}

class Server {
 public:
  explicit Server(int channel) : channel_(channel) {}

  void run() {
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
    if (command == "open") return open(r.at(1));
    if (!document_) Raise(Err::InvalidCall, "No document is open");
    if (command == "load") return load(std::stoi(r.at(1)), std::stod(r.at(2)));
    if (command == "ahead") return startAhead(std::stoi(r.at(1)), std::stod(r.at(2)));
    if (command == "save") return save(r.at(1), std::stoi(r.at(2)));
    if (command == "export") return exportPages(r.at(1), r.at(2), std::stod(r.at(3)), std::stoi(r.at(4)));
    Raise(Err::InvalidCall, "Unknown request " + command);
  }

  void open(const std::string& path) {
    finishAhead();
    held_.reset();
    document_.reset();
    document_ = PdfPages::Open(path);
    reply({kOk, std::to_string(document_->count())});
  }

  void load(int page, double dpi) {
    held_.reset();
    if (ahead_.rendering.valid() && ahead_.page == page && ahead_.dpi == dpi) {
      auto rendering = std::move(ahead_.rendering);
      held_ = std::make_unique<RenderedPage>(rendering.get());  // its failure is this page's
    } else {
      finishAhead();
      held_ = std::make_unique<RenderedPage>(document_->render(page, dpi));
    }
    reply({kOk});
  }

  // The next page renders on the other core while the program saves this one. No answer:
  // its outcome is the answer to the load that asks for it.
  void startAhead(int page, double dpi) {
    finishAhead();
    ahead_ = {page, dpi, std::async(std::launch::async, [this, page, dpi] { return document_->render(page, dpi); })};
  }

  // The document serves one thread at a time.
  void finishAhead() {
    if (ahead_.rendering.valid()) ahead_.rendering.wait();
    ahead_ = {};
  }

  void save(const std::string& path, int quality) {
    if (!held_) Raise(Err::InvalidCall, "No page is loaded");
    SavePage(*held_, quality, path);
    reply({kOk});
  }

  // Every page, odd ones here and even ones on the other core with a second reader of the
  // file. A page that fails takes the pages already written with it: a document is
  // exported whole or not at all.
  void exportPages(const std::string& folder, const std::string& stem, double dpi, int quality) {
    finishAhead();
    const int pages = document_->count();
    std::mutex lock;
    std::vector<std::string> written;
    std::exception_ptr failure;
    auto exportEvery = [&](const PdfPages& document, int first, int step) {
      try {
        for (int page = first; page <= pages; page += step) {
          {
            std::lock_guard guard(lock);
            if (failure) return;
          }
          const std::string path = folder + "/" + FitName(stem, "_Page_" + std::to_string(page) + ".jpg");
          SavePage(document.render(page, dpi), quality, path);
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
    if (pages > 1)
      even = std::thread([&] {
        try {
          const auto second = PdfPages::Open(document_->path());
          exportEvery(*second, 2, 2);
        } catch (...) {
          std::lock_guard guard(lock);
          if (!failure) failure = std::current_exception();
        }
      });
    exportEvery(*document_, 1, pages > 1 ? 2 : 1);
    if (even.joinable()) even.join();
    if (failure) {
      for (const std::string& path : written) ::unlink(path.c_str());
      std::rethrow_exception(failure);
    }
    reply({kOk});
  }

  int channel_;
  std::mutex writing_;
  std::unique_ptr<PdfPages> document_;
  std::unique_ptr<RenderedPage> held_;
  struct Ahead {
    int page = 0;
    double dpi = 0;
    std::future<RenderedPage> rendering;
  } ahead_;
};

}  // namespace

void Serve(int channel) { Server(channel).run(); }

}  // namespace rastelle::render
