// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A program that leaves `marker` behind when it runs.
void PlantProgram(const TempDir& dir, const std::string& name, const std::string& marker) {
  // Names such as "installed/rastelle-studio" include a subfolder, which has to exist before the
  // script can be written.
  fs::create_directories(fs::path(dir.file(name)).parent_path());
  // The script only touches the marker file, so a test can tell afterwards whether that copy was
  // the one run.
  dir.write(name, "#!/bin/sh\ntouch '" + marker + "'\n");
  ::chmod(dir.file(name).c_str(), 0755);
}

// Gives no path, as the running-program lookup does when the kernel cannot tell it.
std::optional<std::string> Untold() { return std::nullopt; }

// Where /proc cannot be read, the folder the program was installed into stands in, and only
// a folder that holds the program; never one found through the current folder.
TEST(ProgramFolderTest, TheRunningProgramsFolderElseTheInstalledOneThatHoldsIt) {
  // "installed" and "other" hold runnable programs. "unrunnable" holds a plain file of that name,
  // "folder" a directory of that name, and "empty" nothing.
  TempDir dir;
  PlantProgram(dir, "installed/rastelle-studio", dir.file("ran"));
  PlantProgram(dir, "other/rastelle-studio", dir.file("ran"));
  dir.write("unrunnable/rastelle-studio", "not a program");
  fs::create_directories(dir.file("folder/rastelle-studio"));
  fs::create_directories(dir.file("empty"));
  struct Case {
    const char* what;
    std::optional<std::string> running;
    std::vector<std::string> installed;
    std::string folder;  // empty: refused
  };
  // A running path is taken as given, even though "build" holds nothing. Otherwise the first
  // installed folder holding a runnable program wins, in list order. The relative entries are
  // refused although the current folder does hold the program.
  const Case cases[] = {
      {"the kernel tells", dir.file("build"), {dir.file("installed")}, dir.file("build")},
      {"the first that holds it", std::nullopt, {dir.file("empty"), dir.file("installed"), dir.file("other")},
       dir.file("installed")},
      {"not installed", std::nullopt, {dir.file("missing"), dir.file("empty")}, ""},
      {"not a program", std::nullopt, {dir.file("unrunnable"), dir.file("folder")}, ""},
      {"through the current folder", std::nullopt, {"installed", "./installed"}, ""},
      {"nowhere", std::nullopt, {}, ""},
  };
  const fs::path before = fs::current_path();
  // Entering dir makes "installed" and "./installed" resolve to a real program, so that case
  // really tests the refusal. The old folder is restored once the loop ends.
  fs::current_path(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramPlaces places;
    places.running = [&] { return c.running; };
    places.installed = c.installed;
    const ProgramFolderLookup found = FindProgramFolder(places);
    EXPECT_EQ(found.folder, c.folder);
    if (!c.folder.empty()) {
      EXPECT_EQ(found.problem, "");
      continue;
    }
    // A refusal has to start with the fixed explanation and name every installed folder that was
    // tried.
    EXPECT_TRUE(found.problem.starts_with(
        "the folder of the running program cannot be told (/proc/self/exe cannot be read), and rastelle-studio is "
        "not installed in "))
        << found.problem;
    for (const std::string& folder : c.installed) EXPECT_NE(found.problem.find(folder), std::string::npos) << found.problem;
  }
  fs::current_path(before);
}

// The program the user starts becomes the window's program: where its own folder cannot be
// told, a file of that name in the current folder is never the one run.
TEST(ProgramFolderTest, AProgramPlantedInTheCurrentFolderIsNeverRun) {
  TempDir dir;
  PlantProgram(dir, "planted/rastelle-studio-window", dir.file("planted-ran"));
  PlantProgram(dir, "planted/rastelle-studio", dir.file("planted-ran"));
  PlantProgram(dir, "installed/rastelle-studio", dir.file("installed-ran"));
  PlantProgram(dir, "installed/rastelle-studio-window", dir.file("installed-ran"));
  fs::create_directories(dir.file("empty"));
  struct Case {
    std::string installed;
    int status;          // of the child: 3 when it was refused
    std::string marker;  // left by the program that ran
  };
  // When nothing is installed, BecomeProgram returns a reason and the child exits with 3. When it
  // is installed, the child becomes the installed script, whose shell exits with 0 after leaving
  // its marker.
  const Case cases[] = {{dir.file("empty"), 3, ""}, {dir.file("installed"), 0, "installed-ran"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    fs::remove(dir.file("installed-ran"));
    // The pipe carries the refusal text from the child back to the parent.
    int refusal[2];
    ASSERT_EQ(::pipe(refusal), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(refusal[0]);
      // The child works from "planted", so any lookup through the current folder would find the
      // planted programs.
      if (::chdir(dir.file("planted").c_str()) != 0) ::_exit(126);
      ProgramPlaces places;
      places.running = Untold;
      places.installed = {c.installed};
      char name[] = "rastelle-studio-window";
      char* argv[] = {name, nullptr};
      const std::string why = BecomeProgram("rastelle-studio-window", argv, places);
      // This line is only reached if BecomeProgram returned. Exit codes 125 and 126 set setup
      // failures apart from a refusal.
      if (::write(refusal[1], why.data(), why.size()) < 0) ::_exit(125);
      ::_exit(3);
    }
    ::close(refusal[1]);
    std::string said;
    char buffer[512];
    // Reading stops at end of file, once the child, or the program it became, has exited and
    // closed the write end.
    for (ssize_t n; (n = ::read(refusal[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    ::close(refusal[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << said;
    // In both cases no planted program ran.
    EXPECT_FALSE(fs::exists(dir.file("planted-ran"))) << "the planted program ran";
    if (c.marker.empty()) {
      EXPECT_EQ(said, "the folder of the running program cannot be told (/proc/self/exe cannot be read), and "
                      "rastelle-studio is not installed in " + c.installed);
    } else {
      EXPECT_TRUE(fs::exists(dir.file(c.marker)));
    }
  }
}

}  // namespace
}  // namespace rastelle
