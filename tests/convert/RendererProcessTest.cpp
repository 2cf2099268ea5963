// SPDX-License-Identifier: GPL-3.0-or-later
// The page renderer's process ending in the middle of a page, as a GflAx run meets it: aborted
// by poppler with its memory taken or not, or killed from outside with the spare beside it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "support/ErrorReport.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::Conversion;
using test::ScopedEnv;
namespace fs = std::filesystem;

// The page renderers this process started, the first started first.
std::vector<pid_t> Renderers() {
  std::vector<std::pair<unsigned long long, pid_t>> found;  // start time, pid
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::error_code ec;
    const std::string exe = fs::read_symlink(e.path() / "exe", ec).string();
    if (ec || !exe.ends_with("/rastelle-render")) continue;
    std::ifstream stat(e.path() / "stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(line.substr(line.rfind(')') + 2));  // after the name: state, parent, ...
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (f.size() < 20 || std::stol(f[1]) != ::getpid()) continue;
    found.emplace_back(std::stoull(f[19]), static_cast<pid_t>(std::stol(e.path().filename().string())));
  }
  std::sort(found.begin(), found.end());
  std::vector<pid_t> pids;
  for (const auto& [started, pid] : found) pids.push_back(pid);
  return pids;
}

// The processor time a process has spent, in clock ticks; -1 once it is gone.
long long ProcessorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), {});
  if (line.rfind(')') == std::string::npos) return -1;
  std::istringstream fields(line.substr(line.rfind(')') + 2));  // after the name: state, parent, ...
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
  return f.size() < 13 ? -1 : std::stoll(f[11]) + std::stoll(f[12]);  // user and system time
}

// Whether the process holds `file` open, as a renderer holds the document it has open.
bool HoldsOpen(pid_t pid, const std::string& file) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(e.path(), ec) == file) return true;
  return false;
}

// A run of the GflAx method over a page that takes long to draw and a good file after it, at
// a resolution whose pages fit in any limit; `whileDrawing` runs once, given the renderer that
// draws the slow page, once it draws it: the renderer holds the document open (it was asked
// for it) and has worked a quarter of a second since (opening it takes next to nothing, its
// page forever). Its own processor time, not the clock's: a busy machine only makes it later.
void RunOverASlowPage(Conversion& c, const std::function<void(pid_t)>& whileDrawing) {
  c.f.Option4.setValue(true);
  c.f.Txt_Pages.setText("1");
  c.f.Combo_Resolution.setText("20");
  const std::string path = c.dir.file("in/forms.pdf");
  fs::create_directories(c.dir.file("in"));
  test::MakeNestedFormsPdf(path);
  c.f.ListView1.addItem(path);
  c.pdf("after.pdf", 1);
  const std::string document = fs::canonical(path).string();
  const long long drawing = ::sysconf(_SC_CLK_TCK) / 4;
  pid_t renderer = -1;
  long long opened = 0;
  bool done = false;
  c.t.ui.onDoEvents = [&] {
    if (done) return;
    if (renderer < 0) {
      for (const pid_t pid : Renderers())
        if (HoldsOpen(pid, document)) renderer = pid, opened = ProcessorTicks(pid);
      return;
    }
    if (ProcessorTicks(renderer) - opened < drawing) return;
    done = true;
    whileDrawing(renderer);
  };
  c.f.PushButton2.click();
  EXPECT_TRUE(done) << "the slow page was drawn";
}

// Poppler aborts where an allocation fails: a renderer that dies so with most of its memory
// taken is reported as short of memory, one with room to spare as stopped.
TEST(RendererAbortTest, AnAbortWithMostOfTheMemoryTakenIsOutOfMemory) {
  ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "60");
  struct Case {
    const char* memoryMB;
    const char* report;
  };
  const Case cases[] = {{"32", "forms.pdf, page 1: the page needs more than 32 MB of memory"},
                        {"4096", "forms.pdf, page 1: the page renderer stopped (signal 6)"}};
  for (const Case& k : cases) {
    ScopedEnv memory("RASTELLE_MEMORY_MB", k.memoryMB);
    Conversion c;
    c.t.ui.expectBox(ErrorReportText(k.report, location::kGflAx, 112));
    c.t.ui.expectBox("Done.");
    RunOverASlowPage(c, [](pid_t drawing) { ::kill(drawing, SIGABRT); });
    EXPECT_EQ(c.names(c.out), std::vector<std::string>{"after1.bmp"}) << k.memoryMB;
  }
}

// Renderers killed from outside, the spare waiting for the next document too: the page at
// hand fails, and the next document finds a renderer that runs, whenever the spare's end
// shows.
TEST(RendererKilledTest, TheDocumentAfterTheKillingConverts) {
  ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "60");
  for (int round = 0; round < 5; ++round) {  // the spare's end shows at once, or only later
    Conversion c;
    c.t.ui.expectBox(ErrorReportText("forms.pdf, page 1: the page renderer stopped (signal 9)", location::kGflAx, 112));
    c.t.ui.expectBox("Done.");
    RunOverASlowPage(c, [](pid_t) {
      for (const pid_t pid : Renderers()) ::kill(pid, SIGKILL);
    });
    EXPECT_EQ(c.names(c.out), std::vector<std::string>{"after1.bmp"}) << round;
  }
}

}  // namespace
}  // namespace rastelle
