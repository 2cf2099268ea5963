// SPDX-License-Identifier: GPL-3.0-or-later
// rastelle-bench: measurements for bench/run.
//   rastelle-bench jpeg2bmp FOLDER   decode and write every JPEG of FOLDER as BMP, against djpeg -bmp
//   rastelle-bench run PDF|FOLDER [METHOD]  a whole conversion run of PDF, or of every PDF of
//                                    FOLDER in name order (method 1 Ghostscript, 2 black-and-white,
//                                    3 Acrobat, 4 GflAx at 300 dpi over every page)
// Times are printed in seconds, memory in MiB, one "name value" pair a line.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "pdf/PdfPages.h"
#include "platform/Components.h"
#include "platform/Environment.h"
#include "platform/SettingsStore.h"
#include "platform/Ui.h"
#include "platform/components/BuiltInComponents.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "platform/posix/Spawn.h"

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

int WholeRun(const std::string& pdf, const std::string& method) {
  const fs::path work = fs::temp_directory_path() / ("rastelle-bench-run-" + std::to_string(::getpid()));
  fs::create_directories(work / "temp");
  fs::create_directories(work / "out");
  fs::permissions(work / "temp", fs::perms::owner_all, fs::perm_options::replace);

  BenchUi ui;
  MemoryStore store;
  PosixFiles files;
  BenchEnvironment env;
  env.temp = (work / "temp").string();
  FilePictures pictures;
  PosixShell shell(CMD_PATH);
  Components components;
  AddBuiltInComponents(components, files, {BUILD_DIR "/rastelle-render", [&ui] { ui.doEvents(); }});
  Context ctx(Services{ui, store, files, env, pictures, shell, components});
  Form1 form(ctx);
  form.Form_Load();
  form.Text1.setText((work / "out").string());
  form.options.ButtonOf(method).setValue(true);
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
    mostPages = std::max(mostPages, PdfPages::Open(each)->count());
  }
  form.Txt_Pages.setText(std::to_string(mostPages));  // GflAx: every page
  form.Combo_Resolution.setText("300");

  const auto start = Clock::now();
  form.PushButton2.click();
  const double elapsed = Seconds(Clock::now() - start);

  std::size_t pages = 0;
  for (const auto& e : fs::directory_iterator(work / "out")) pages += e.path().extension() == ".bmp";
  rusage usage{}, children{};
  ::getrusage(RUSAGE_SELF, &usage);
  ::getrusage(RUSAGE_CHILDREN, &children);  // the page renderers, for the poppler methods
  std::printf("pages %zu\nseconds %.3f\npeak_mib %.1f\nchild_peak_mib %.1f\nlongest_event_gap_ms %.0f\n", pages,
              elapsed, static_cast<double>(usage.ru_maxrss) / 1024.0, static_cast<double>(children.ru_maxrss) / 1024.0,
              std::chrono::duration<double, std::milli>(ui.longestGap).count());
  fs::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "jpeg2bmp") return JpegToBmp(args[1]);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "run") return WholeRun(args[1], args.size() == 3 ? args[2] : "1");
  std::cerr << "usage: rastelle-bench jpeg2bmp FOLDER | run PDF|FOLDER [METHOD]\n";
  return 2;
}
