// SPDX-License-Identifier: GPL-3.0-or-later
// rastelle-bench: measurements for bench/run.
//   rastelle-bench jpeg2bmp FOLDER   decode and write every JPEG of FOLDER as BMP, against djpeg -bmp
//   rastelle-bench run PDF|FOLDER [METHOD] [OPTION...]
//                                    a whole conversion run of PDF, or of every PDF of FOLDER in
//                                    name order (method 1 Ghostscript, 2 black-and-white,
//                                    3 Acrobat, 4 GflAx, at 300 dpi over every page). Options:
//                                    --dpi N, --pages N (GflAx's page count), and the output
//                                    choices --format bmp|png|tiff|jpeg, --depth 24|8|1|auto,
//                                    --lossless, --multipage; --out FOLDER keeps the pages there
//   rastelle-bench samepixels A.bmp B.bmp  whether the two bitmaps hold the same pixels
// Times are printed in seconds, memory in MiB, one "name value" pair a line.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "output/OutputChoices.h"
#include "pdf/PdfPages.h"
#include "platform/Components.h"
#include "platform/Environment.h"
#include "platform/SettingsStore.h"
#include "platform/Ui.h"
#include "platform/components/BuiltInComponents.h"
#include "platform/components/RendererDocuments.h"
#include "platform/components/RendererProcess.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/KeeperHints.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "sys/Spawn.h"

namespace fs = std::filesystem;
using namespace rastelle;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Answers every box with OK and measures how long the window would go without its events.
class BenchUi : public Ui {
 public:
  MsgResult messageBox(const std::string& text, MsgButtons, MsgIcon, const std::string&) override {
    std::cerr << "box: " << text << '\n';
    return MsgResult::OK;
  }
  std::string inputBox(const std::string&, const std::string&, const std::string& d) override { return d; }
  std::string showOpen(const OpenFileRequest&) override { return {}; }
  std::string pickFolder(const std::string&, const std::string&) override { return {}; }
  void doEvents() override {
    auto now = Clock::now();
    if (pumps_++ > 0) longestGap = std::max(longestGap, now - last_);
    last_ = now;
  }
  void sleepMs(int ms) override {
    doEvents();  // a sleeping wait is not a stalled window
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    last_ = Clock::now();
  }
  ScreenPoint cursorPos() override { return {}; }
  Clock::duration longestGap{};

 private:
  long pumps_ = 0;
  Clock::time_point last_;
};

class MemoryStore : public SettingsStore {
 public:
  std::string read(const std::string&, const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
  void write(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void removeSection(const std::string&, const std::string&) override {}
};

class BenchEnvironment : public Environment {
 public:
  std::optional<std::string> specialFolderPath(int) override { return std::string("/tmp"); }
  std::string programFolder() override { return BUILD_DIR; }
  std::string tempFolder() override { return temp; }
  void endProgram() override { std::exit(1); }
  std::string temp;
};

int JpegToBmp(const std::string& folder) {
  std::vector<fs::path> jpegs;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".jpg") jpegs.push_back(e.path());
  std::sort(jpegs.begin(), jpegs.end());
  const fs::path out = fs::temp_directory_path() / ("rastelle-bench-" + std::to_string(::getpid()));
  fs::create_directories(out);
  Clock::duration ours{}, djpeg{};
  FilePictures pictures;
  for (int round = 0; round < 3; ++round) {
    for (const fs::path& jpeg : jpegs) {
      const std::string bmp = (out / jpeg.stem()).string() + ".bmp";
      auto start = Clock::now();
      pictures.saveBmp(*pictures.loadJpegBeside(jpeg.string(), bmp), bmp);  // as a run converts a page
      ours += Clock::now() - start;
      start = Clock::now();
      WaitForExit(Spawn({{"/usr/bin/djpeg", "-bmp", "-outfile", bmp + ".ref", jpeg.string()}, "", false}));
      djpeg += Clock::now() - start;
    }
  }
  fs::remove_all(out);
  const double pages = 3.0 * static_cast<double>(jpegs.size());
  std::printf("pages %zu\nours_per_page %.4f\ndjpeg_per_page %.4f\nratio %.3f\n", jpegs.size(), Seconds(ours) / pages,
              Seconds(djpeg) / pages, Seconds(ours) / Seconds(djpeg));
  return 0;
}

struct RunOptions {
  std::string method = "1";
  std::string dpi = "300";
  std::optional<int> pages;  // GflAx's pages per document; every page when not given
  OutputChoices output;
  std::string keep;  // the output folder, kept; empty: one of its own, removed
};

// The options after "run PDF"; nothing for an option it does not know.
std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args) {
  RunOptions options;
  std::size_t at = 2;
  if (at < args.size() && !args[at].starts_with("--")) options.method = args[at++];
  for (; at < args.size(); ++at) {
    const std::string& option = args[at];
    const bool hasValue = at + 1 < args.size();
    if (option == "--lossless") {
      options.output.lossless = true;
    } else if (option == "--multipage") {
      options.output.multipage = true;
    } else if (!hasValue) {
      return std::nullopt;
    } else if (option == "--dpi") {
      options.dpi = args[++at];
    } else if (option == "--pages") {
      options.pages = std::stoi(args[++at]);
    } else if (option == "--out") {
      options.keep = args[++at];
    } else if (option == "--format") {
      const auto format = FormatFromText(args[++at]);
      if (!format) return std::nullopt;
      options.output.page.format = *format;
    } else if (option == "--depth") {
      const auto depth = DepthFromText(args[++at]);
      if (!depth) return std::nullopt;
      options.output.page.depth = *depth;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

int WholeRun(const std::string& pdf, const RunOptions& options) {
  const fs::path work = fs::temp_directory_path() / ("rastelle-bench-run-" + std::to_string(::getpid()));
  const fs::path out = options.keep.empty() ? work / "out" : fs::path(options.keep);
  fs::create_directories(work / "temp");
  fs::create_directories(out);
  fs::permissions(work / "temp", fs::perms::owner_all, fs::perm_options::replace);

  BenchUi ui;
  MemoryStore store;
  PosixFiles files;
  BenchEnvironment env;
  env.temp = (work / "temp").string();
  FilePictures pictures;
  PosixShell shell(CMD_PATH);
  KeeperHints hints;  // the next document rendered ahead, as in the program
  double elapsed = 0;
  std::size_t written = 0;
  const std::string extension = FormatExtension(options.output.page.format);
  {  // the run's objects, and with them its page renderers, end here: they are counted once waited for
    Components components;
    const RendererSetup renderer{BUILD_DIR "/rastelle-render", [&ui] { ui.doEvents(); }};
    AddBuiltInComponents(components, files, renderer);
    RendererDocuments documents(renderer);
    Context ctx(Services{ui, store, files, env, pictures, shell, components, &hints, &documents});
    Form1 form(ctx);
    form.Form_Load();
    form.Text1.setText(out.string());
    form.options.ButtonOf(options.method).setValue(true);
    form.conversion.output = options.output;
    std::vector<std::string> pdfs;
    if (fs::is_directory(pdf)) {
      for (const auto& e : fs::directory_iterator(pdf))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
      std::sort(pdfs.begin(), pdfs.end());
    } else {
      pdfs.push_back(pdf);
  }
  int mostPages = 1;
  for (const std::string& each : pdfs) {
    form.ListView1.addItem(each);
    if (!options.pages) mostPages = std::max(mostPages, PdfPages::Open(each)->count());
  }
  form.Txt_Pages.setText(std::to_string(options.pages.value_or(mostPages)));
  form.Combo_Resolution.setText(options.dpi);

  const auto start = Clock::now();
  form.PushButton2.click();
  elapsed = Seconds(Clock::now() - start);
  for (const auto& e : fs::directory_iterator(out)) written += e.path().extension() == extension;
  }
  rusage usage{}, children{};
  ::getrusage(RUSAGE_SELF, &usage);
  ::getrusage(RUSAGE_CHILDREN, &children);  // the page renderers, for the poppler methods
  std::printf("pages %zu\nseconds %.3f\npeak_mib %.1f\nchild_peak_mib %.1f\nlongest_event_gap_ms %.0f\n"
              "renderers_started %ld\n",
              written, elapsed, static_cast<double>(usage.ru_maxrss) / 1024.0,
              static_cast<double>(children.ru_maxrss) / 1024.0,
              std::chrono::duration<double, std::milli>(ui.longestGap).count(), RendererProcess::started());
  fs::remove_all(work);
  return 0;
}

// A bitmap's pixels as stored: the bits a pixel, the palette (blue, green, red, unused) and
// the rows, padded to four bytes, as they lie in the file.
struct BmpPixels {
  int bits = 0;
  std::string palette;
  std::string rows;
};

std::optional<BmpPixels> ReadBmpPixels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto number = [&](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return std::nullopt;
  const std::uint32_t offset = number(10, 4), header = number(14, 4);
  const auto width = static_cast<std::int32_t>(number(18, 4)), height = static_cast<std::int32_t>(number(22, 4));
  BmpPixels pixels;
  pixels.bits = static_cast<int>(number(28, 2));
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * pixels.bits + 31) / 32 * 4;
  const std::uint64_t size = rowBytes * static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (width <= 0 || offset + size > bytes.size() || 14 + header > offset) return std::nullopt;
  pixels.palette = bytes.substr(14 + header, offset - 14 - header);
  pixels.rows = bytes.substr(offset, size);
  return pixels;
}

// "equal" when the two bitmaps' depths, palettes and pixel blocks are the same byte for byte.
int SamePixels(const std::string& ours, const std::string& reference) {
  const auto a = ReadBmpPixels(ours), b = ReadBmpPixels(reference);
  const bool same = a && b && a->bits == b->bits && a->palette == b->palette && a->rows == b->rows;
  std::printf("%s\n", same ? "equal" : "DIFFERENT");
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "jpeg2bmp") return JpegToBmp(args[1]);
  if (args.size() == 3 && args[0] == "samepixels") return SamePixels(args[1], args[2]);
  if (args.size() >= 2 && args[0] == "run")
    if (const auto options = ParseRunOptions(args)) return WholeRun(args[1], *options);
  std::cerr << "usage: rastelle-bench jpeg2bmp FOLDER | run PDF|FOLDER [METHOD] [--dpi N] [--pages N] [--format F] "
               "[--depth D] [--lossless] [--multipage] [--out FOLDER] | samepixels A.bmp B.bmp\n";
  return 2;
}
