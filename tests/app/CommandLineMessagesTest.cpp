// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line says and leaves behind when it refuses, fails or cannot open a
// document.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/Terminal.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

using test::Outcome;
using test::ScopedEnv;
using test::Terminal;
namespace fs = std::filesystem;

// A run refused for its choices writes nothing, not even the output folder it was to make.
TEST(CommandLineTest, ARefusedRunMakesNoOutputFolder) {
  Terminal t;
  t.pdf("a.pdf", 1);
  t.pdf("in/b.pdf", 1);
  fs::create_directories(t.dir.file("box"));
  t.dir.write("notes.txt", "shopping list\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // a part of it
  };
  const Case cases[] = {
      {{"--transparent", "--depth", "1", "a.pdf"}, "rastelle-studio: "},
      {{"--multipage", "--format", "png", "a.pdf"}, "rastelle-studio: "},
      {{"--report", "box", "a.pdf"}, "the report box is a folder"},
      {{"--report", "notes.txt", "a.pdf"}, "the report notes.txt holds something other than report lines"},
      {{"--report", "a.pdf", "a.pdf"}, "the report a.pdf is the file to convert"},
      {{"--watch", "in", "--transparent", "--depth", "1"}, "rastelle-studio: "},
      {{"--watch", "in", "--report", "box"}, "the report box is a folder"},
      {{"--watch", "in", "--report", "notes.txt"}, "the report notes.txt holds something other than report lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args{"--convert", "-m", "gflax", "--resolution", "10", "-o", "made/deeper"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = t.runWithinAMinute(args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(t.dir.file("made"))) << o.err;
    fs::remove_all(t.dir.file("made"));
  }
  EXPECT_EQ(test::ReadFile(t.dir.file("notes.txt")), "shopping list\n");
  // Accepted, the same run makes the folder tree.
  const Outcome o = t.run({"--convert", "-m", "gflax", "--resolution", "10", "-o", "made/deeper", "a.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(t.dir.file("made/deeper/a1.bmp"))) << o.err;
}

// "Done." ends only a run that converted everything, just before its summary, with one job
// and with several.
TEST(CommandLineTest, DoneIsSaidOnlyOfARunThatConvertedEverything) {
  Terminal t;
  ScopedEnv memory{"RASTELLE_MEMORY_MB", "1024"};  // two jobs where asked, whatever else runs
  t.pdf("good.pdf", 1);
  t.pdf("other.pdf", 1);
  t.dir.write("damaged.pdf", "%PDF-1.4 this is not really one");
  struct Case {
    const char* jobs;
    std::vector<std::string> inputs;
    int status;
    std::string ending;  // a part of what the run said: its last lines
  };
  const Case cases[] = {
      {"1", {"good.pdf", "other.pdf"}, 0, "Done.\nSummary: 2 converted, 0 failed, 0 skipped; 2 pages"},
      {"2", {"good.pdf", "other.pdf"}, 0, "Done.\nSummary: 2 converted, 0 failed, 0 skipped; 2 pages"},
      {"1", {"good.pdf", "damaged.pdf"}, 1, "\nSummary: 1 converted, 1 failed, 0 skipped; 1 page,"},
      {"2", {"good.pdf", "damaged.pdf"}, 1, "\nSummary: 1 converted, 1 failed, 0 skipped; 1 page,"},
      {"1", {"good.pdf", "missing.pdf"}, 1, "\nSummary: 1 converted, 0 failed, 0 skipped; 1 page,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--jobs ") + c.jobs + " " + testing::PrintToString(c.inputs));
    std::vector<std::string> args{"--convert", "-m", "gflax", "--resolution", "10", "--jobs", c.jobs, "-o", "out"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.ending), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Done.") == std::string::npos, c.status != 0) << o.err;
  }
}

// The Acrobat method says why an encrypted document gave no page, on the terminal and in the
// report, as the other methods do; once, with a password or without.
TEST(CommandLineTest, TheAcrobatMethodSaysWhyAnEncryptedDocumentDidNotOpen) {
  Terminal t;
  ASSERT_TRUE(test::MakeEncryptedPdf(t.dir.file("locked.pdf"), 1, "right"));
  t.dir.write("wrong", "guess\n");
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  const Case cases[] = {
      {{}, "locked.pdf: needs a password"},
      {{"--password-file", "wrong"}, "locked.pdf: the password is wrong"},
      {{"--jobs", "2", "--password-file", "wrong"}, "locked.pdf: the password is wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    fs::remove(t.dir.file("r.jsonl"));
    std::vector<std::string> args{"--convert", "-m", "acrobat", "--resolution", "10", "-o", "out", "--report", "r.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("locked.pdf");
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 1) << o.err;
    const std::size_t said = o.err.find(c.why + "\n");
    EXPECT_NE(said, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(c.why, said + 1), std::string::npos) << "said once: " << o.err;
    const std::string report = test::ReadFile(t.dir.file("r.jsonl"));
    EXPECT_NE(report.find("\"status\":\"failed\",\"pages\":[],\"error\":\"" + c.why + "\""), std::string::npos)
        << report;
    EXPECT_TRUE(t.outputs().empty());
  }
}

}  // namespace
}  // namespace rastelle
