// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/Terminal.h"
#include "base/Shard.h"
#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/PageFiles.h"
#include "fakes/TestEnvironment.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

using test::Outcome;
using test::ProcessesIn;
using test::ReportLines;
using test::Terminal;
using test::Within;
using test::ScopedEnv;
namespace fs = std::filesystem;

// Each row gives an argument list, the mode the parser must choose and a part of its error text.
// Rows that expect no error give "", which every error string contains, since find of an empty
// string returns 0; those rows check the mode alone, and an accepted line may still carry any
// error text without failing them.
TEST(ParseCommandLineTest, ReadsModesOptionsAndRefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Mode mode;
    std::string error;  // part of it
  };
  using M = CommandLine::Mode;
  // The rows cover five groups: modes chosen by their own options (--help wins even after an
  // input), values out of range, options that need --convert, options that exclude each other, and
  // the toolkit's single-dash options, which the window takes and a conversion refuses.
  const Case cases[] = {
      {{}, M::Window, ""},
      {{"a.pdf", "folder"}, M::Window, ""},
      {{"--", "-odd.pdf"}, M::Window, ""},
      {{"a.pdf", "--help"}, M::Help, ""},
      {{"--version"}, M::Version, ""},
      {{"--convert", "a.pdf"}, M::Convert, ""},
      {{"--convert", "--method", "bw", "--quality", "0", "--pages", "3", "--resolution", "72", "a.pdf"}, M::Convert, ""},
      {{"--frobnicate"}, M::Error, "unknown option --frobnicate"},
      {{"--convert"}, M::Error, "nothing to convert"},
      {{"--quality", "50", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--quality", "300", "a.pdf"}, M::Error, "--quality"},
      {{"--convert", "--quality", "5x", "a.pdf"}, M::Error, "--quality"},
      {{"--convert", "--resolution", "0", "a.pdf"}, M::Error, "--resolution"},
      {{"--convert", "--pages", "0", "a.pdf"}, M::Error, "--pages"},
      {{"--convert", "--method", "paint", "a.pdf"}, M::Error, "--method"},
      {{"--convert", "a.pdf", "--output"}, M::Error, "--output"},
      {{"--convert", "--output", "o", "--beside-source", "a.pdf"}, M::Error, "cannot be used together"},
      {{"--convert", "--format", "png", "--depth", "auto", "--existing", "keep-both", "--page-range", "1-3,7",
        "--name", "scan_{page:04}", "--report", "-", "--smooth", "--mirror", "--lossless", "a.pdf"},
       M::Convert, ""},
      {{"--format", "png", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--format", "gif", "a.pdf"}, M::Error, "--format takes bmp, png, tiff or jpeg"},
      {{"--convert", "--format", "PNG", "a.pdf"}, M::Error, "--format"},
      {{"--convert", "--depth", "16", "a.pdf"}, M::Error, "--depth takes 24, 8, 1 or auto"},
      {{"--convert", "--depth", "", "a.pdf"}, M::Error, "--depth"},
      {{"--convert", "--depth", "1", "--threshold", "a.pdf"}, M::Convert, ""},
      {{"--threshold", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--threshold=yes", "a.pdf"}, M::Error, "--threshold takes no value"},
      {{"--convert", "--existing", "overwrite", "a.pdf"}, M::Error, "--existing"},
      {{"--convert", "--page-range", "", "a.pdf"}, M::Error, "--page-range"},
      {{"--convert", "--name", "", "a.pdf"}, M::Error, "--name"},
      {{"--convert", "a.pdf", "--report"}, M::Error, "--report"},
      {{"--convert", "--password-file", "", "a.pdf"}, M::Error, "--password-file"},
      {{"--password-file", "pw", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--mirror", "--beside-source", "a.pdf"}, M::Error, "cannot be used together"},
      {{"-h"}, M::Help, ""},
      {{"-V"}, M::Version, ""},
      {{"-x"}, M::Error, "unknown option -x"},
      {{"--frobnicate=1"}, M::Error, "unknown option --frobnicate=1"},
      {{"--convert", "--quiet=yes", "a.pdf"}, M::Error, "--quiet takes no value"},
      {{"--convert", "-qV", "a.pdf"}, M::Error, "--quiet takes no value"},
      {{"--convert", "--output=", "a.pdf"}, M::Error, "--output takes a folder"},
      {{"--convert", "--quality=", "a.pdf"}, M::Error, "--quality"},
      {{"-style", "Fusion", "-platform=offscreen", "-reverse", "a.pdf"}, M::Window, ""},
      {{"a.pdf", "-style"}, M::Error, "-style takes a value"},
      {{"--convert", "-style", "Fusion", "a.pdf"}, M::Error, "-style is an option of the window"},
      {{"--convert", "-"}, M::Convert, ""},
      {{"-"}, M::Error, "- (the standard input) needs --convert"},
      {{"--convert", "-", "a.pdf", "-"}, M::Error, "only once"},
      {{"--convert", "--beside-source", "-"}, M::Error, "no folder to write beside"},
      {{"--convert", "--ignore-settings", "a.pdf"}, M::Convert, ""},
      {{"--ignore-settings", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--use-settings", "a.pdf"}, M::Convert, ""},
      {{"--use-settings", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--use-settings", "--ignore-settings", "a.pdf"}, M::Error, "cannot be used together"},
      {{"--convert", "--page-count", "0", "a.pdf"}, M::Error, "--page-count takes a whole number"},
      {{"--convert", "-r", "0", "a.pdf"}, M::Error, "--resolution"},
      {{"--convert", "--jobs", "4", "--shard", "2/4", "a.pdf"}, M::Convert, ""},
      {{"--jobs", "2", "a.pdf"}, M::Error, "need --convert"},
      {{"--convert", "--jobs", "0", "a.pdf"}, M::Error, "--jobs takes a whole number from 1 to 1024"},
      {{"--convert", "--jobs", "many", "a.pdf"}, M::Error, "--jobs"},
      {{"--convert", "--shard", "0/4", "a.pdf"}, M::Error, "--shard takes K/N"},
      {{"--convert", "--shard", "5/4", "a.pdf"}, M::Error, "--shard takes K/N"},
      {{"--convert", "--shard", "a/b", "a.pdf"}, M::Error, "--shard takes K/N"},
      {{"--convert", "a.pdf", "--shard"}, M::Error, "--shard takes K/N"},
      {{"--convert", "--watch", "in", "-o", "out"}, M::Convert, ""},
      {{"--convert", "--watch=in", "--jobs", "1", "--existing", "skip"}, M::Convert, ""},
      {{"--watch", "in"}, M::Error, "need --convert"},
      {{"--convert", "--watch"}, M::Error, "--watch takes a folder"},
      {{"--convert", "--watch="}, M::Error, "--watch takes a folder"},
      {{"--convert", "--watch", "-"}, M::Error, "not - (the standard input)"},
      {{"--convert", "--watch", "in", "a.pdf"}, M::Error, "give no other files or folders (a.pdf)"},
      {{"--convert", "--watch", "in", "-"}, M::Error, "give no other files or folders (-)"},
      {{"--convert", "--watch", "in", "--shard", "1/2"}, M::Error, "--shard cannot be used with --watch"},
      {{"--convert", "--watch", "in", "--jobs", "2"}, M::Error, "--jobs cannot be more than 1"},
  };
  // The argument list is printed with a failed mode check, and the whole error text with a failed
  // part check, so a failing row shows which row it was.
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode) << testing::PrintToString(c.args);
    EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
  }
  // After "--" every argument is an input, even one that looks like an option such as "--output"
  // or "-x.pdf". The method name "gflax" is kept in the parsed line as "4", which is also the
  // value the saved settings use for it.
  const CommandLine line = ParseCommandLine({"--convert", "--method", "gflax", "--", "--output", "-x.pdf"});
  EXPECT_EQ(line.method, "4");
  EXPECT_EQ(line.inputs, (std::vector<std::string>{"--output", "-x.pdf"}));
  // --threshold is off unless given, and on when it is given alone after --convert.
  EXPECT_FALSE(line.threshold);
  EXPECT_TRUE(ParseCommandLine({"--convert", "--threshold", "a.pdf"}).threshold);
}

// Every field of a parsed command line, to compare two spellings of it.
std::string Fields(const CommandLine& l) {
  // Comparing these strings compares every field listed here, so a field left out of them would
  // never be compared by the spelling test. The mode is cast to int so that it prints as a number.
  return testing::PrintToString(std::make_tuple(static_cast<int>(l.mode), l.error, l.inputs, l.toolkit, l.method,
                                                l.quality, l.firstPageOnly, l.pages, l.resolution, l.output)) +
         testing::PrintToString(std::make_tuple(l.besideSource, l.quiet, l.useSettings, l.format, l.depth,
                                                l.existing, l.pageRange, l.nameTemplate, l.report, l.passwordFile)) +
         testing::PrintToString(std::make_tuple(l.multipage, l.lossless, l.smooth, l.mirror, l.threshold));
}

// Spellings of one option must give the same parsed line: "--opt value", "--opt=value", "-o value"
// and "-ovalue" where a short form exists, and "--pages" where "--page-count" is meant.
TEST(ParseCommandLineTest, AValueAfterAnEqualsSignOrAShortOptionIsTheSameAsTheNextArgument) {
  // The first spelling of each group is the one the others are compared with.
  const std::vector<std::vector<std::string>> spellings[] = {
      {{"--output", "out"}, {"--output=out"}, {"-o", "out"}, {"-oout"}},
      {{"--method", "bw"}, {"--method=bw"}, {"-m", "bw"}, {"-mbw"}},
      {{"--quiet"}, {"-q"}},
      {{"--quality", "7"}, {"--quality=7"}},
      {{"--page-count", "3"}, {"--page-count=3"}, {"--pages", "3"}, {"--pages=3"}},
      {{"--resolution", "72"}, {"--resolution=72"}, {"-r", "72"}, {"-r72"}},
      {{"--format", "png"}, {"--format=png"}},
      {{"--depth", "auto"}, {"--depth=auto"}},
      {{"--existing", "skip"}, {"--existing=skip"}},
      {{"--page-range", "1-3"}, {"--page-range=1-3"}},
      {{"--name", "a={page}"}, {"--name=a={page}"}},
      {{"--report", "-"}, {"--report=-"}},
      {{"--password-file", "pw"}, {"--password-file=pw"}},
  };
  for (const auto& group : spellings) {
    // Each spelling is wrapped as "--convert <spelling> a.pdf", so every parsed line has the same
    // mode and the same single input and differs only where the option's value is read.
    auto parse = [](const std::vector<std::string>& option) {
      std::vector<std::string> args{"--convert"};
      args.insert(args.end(), option.begin(), option.end());
      args.push_back("a.pdf");
      return ParseCommandLine(args);
    };
    // Checking that the first spelling is accepted matters: two refused spellings could give equal
    // fields, and the comparison below would then pass without testing anything. Every other
    // spelling is compared field for field with this one, so each of them must be accepted too.
    const CommandLine first = parse(group.front());
    EXPECT_EQ(first.mode, CommandLine::Mode::Convert) << first.error;
    for (const auto& other : group) EXPECT_EQ(Fields(parse(other)), Fields(first)) << testing::PrintToString(other);
  }
  // The old name of --page-count is taken, and said to be old.
  EXPECT_TRUE(ParseCommandLine({"--convert", "--page-count", "3", "a.pdf"}).warnings.empty());
  // "--pages" is still taken, but it gives exactly one warning, and that warning names
  // --page-count.
  const std::vector<std::string> old = ParseCommandLine({"--convert", "--pages", "3", "a.pdf"}).warnings;
  ASSERT_EQ(old.size(), 1u);
  EXPECT_NE(old[0].find("--page-count"), std::string::npos) << old[0];
  // The toolkit's options are kept apart from the inputs and in the order given. "-style" takes
  // the next argument, "Fusion", as its value, while "-platform=offscreen" carries its value and
  // "-reverse" takes none, so "a.pdf" and "b" are left as the inputs.
  const CommandLine window = ParseCommandLine({"-style", "Fusion", "a.pdf", "-platform=offscreen", "-reverse", "b"});
  EXPECT_EQ(window.toolkit, (std::vector<std::string>{"-style", "Fusion", "-platform=offscreen", "-reverse"}));
  EXPECT_EQ(window.inputs, (std::vector<std::string>{"a.pdf", "b"}));
}

// Help, version and usage errors finish without a display and without writing settings. A run that
// would open a window on a document fails with status 1 and says there is no display.
TEST(CommandLineTest, HelpVersionAndBadUsageNeedNoDisplay) {
  Terminal t;
  t.dir.write("a-file", "not a folder");
  fs::create_directories(t.dir.file("home"));
  // With HOME on an empty folder there is no Desktop folder, so --use-settings falls back to a
  // folder that does not exist, and the run must refuse it with the message in the cases below.
  ScopedEnv home{"HOME", t.dir.file("home").c_str()};  // a machine with no desktop folder (ssh)
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // a part of each
  };
  // Help and version end with 0 and print to the standard output; a usage error ends with 2 and
  // prints to the standard error; the last row ends with 1. An expected "" matches any output.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: rastelle-studio", ""},
      {{"--version"}, 0, "rastelle-studio 1.", ""},
      {{"-h"}, 0, "  -o, --output=DIR", ""},
      {{"-V"}, 0, "rastelle-studio 1.", ""},
      {{"--convert", "-platform", "offscreen", "x.pdf"}, 2, "", "-platform is an option of the window"},
      {{"--nonsense"}, 2, "", "unknown option --nonsense\nTry 'rastelle-studio --help'"},
      {{"--convert"}, 2, "", "nothing to convert"},
      {{"--convert", "--quality", "300", "x.pdf"}, 2, "", "--quality takes"},
      {{"--convert", "--resolution", "0", "x.pdf"}, 2, "", "--resolution takes"},
      {{"--convert", "--output", "a-file/sub", "x.pdf"}, 2, "", "the output folder a-file/sub cannot be made: "},
      {{"--convert", "--output", "a-file", "x.pdf"}, 2, "", "the output folder a-file is not a folder"},
      {{"--convert", "--use-settings", "x.pdf"}, 2, "",
       "the output folder " + t.dir.file("home/Desktop/") +
           " does not exist: choose one with --output DIR or --beside-source"},
      {{"--convert", "--first-page-only", "--method", "acrobat", "x.pdf"}, 2, "", "cannot be used with"},
      {{"--convert", "--shard", "5/4", "x.pdf"}, 2, "", "rastelle-studio: --shard takes K/N"},
      {{"x.pdf"}, 1, "", "no display"},
  };
  // The argument list and the error output are printed with the status on failure, so a wrong row
  // can be found.
  for (const Case& c : cases) {
    const Outcome o = t.run(c.args);
    EXPECT_EQ(o.status, c.status) << testing::PrintToString(c.args) << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
  // No case, whether accepted or refused, may leave a file in the terminal's settings folder.
  EXPECT_TRUE(fs::is_empty(t.dir.file("config"))) << "no settings written";
}

// With no method given, the pages get the "<stem>-NNN.bmp" names, as the Ghostscript rows of other
// tests show. The text file in the folder tree is passed over, and documents in deeper folders go
// into the one output folder.
TEST(CommandLineTest, ConvertsFilesAndFolderTreesWithoutAWindowAndWritesNoSettings) {
  Terminal t;
  t.pdf("a.pdf", 1);
  t.pdf("docs/b.pdf", 2);
  t.pdf("docs/deeper/c.pdf", 1);
  t.dir.write("docs/notes.txt", "not a PDF");
  // a.pdf is given as a file and docs as a folder tree; together they make three documents, which
  // is where the "/3" in the progress lines comes from.
  const Outcome o = t.run({"--convert", "--output", "out", "a.pdf", "docs"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"a-001.bmp", "b-001.bmp", "b-002.bmp", "c-001.bmp"}));
  // The progress lines and the final "Done." go to the standard error; the standard output must
  // stay empty.
  EXPECT_EQ(o.out, "") << "the terminal's output stays clean: no converter banner";
  for (const char* line : {"1/3 a.pdf\n", "1/3 a.pdf: a-001.bmp\n", "2/3 b.pdf: b-002.bmp\n", "3/3 c.pdf: c-001.bmp\n",
                           "Done.\n"})
    EXPECT_NE(o.err.find(line), std::string::npos) << line << " in " << o.err;
  EXPECT_TRUE(fs::is_empty(t.dir.file("config"))) << "no settings written";
  // Once the run ends, its work folder under the shared parent must be gone.
  EXPECT_TRUE(fs::is_empty(t.workFolders())) << "its work folder went with it";

  // With --quiet a successful run prints nothing at all on the standard error.
  const Outcome quiet = t.run({"--convert", "--quiet", "--output", "out", "a.pdf"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// Each bad input is named with its own reason, and the good document is still converted. The run
// ends with 1 because some input failed.
TEST(CommandLineTest, BadInputIsNamedTheOthersConvertAndTheRunFails) {
  Terminal t;
  t.pdf("good.pdf", 1);
  t.dir.write("damaged.pdf", "%PDF-1.4 this is not really one");
  fs::create_directories(t.dir.file("empty"));
  const Outcome o = t.run({"--convert", "--output", "out", "missing.pdf", "empty", "damaged.pdf", "good.pdf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"good-001.bmp"}));
  // Only the damaged document counts as failed in the summary. The missing file and the empty
  // folder are named, but they are not among the "1 failed", as the summary text matched here
  // shows.
  for (const std::string& line : {std::string("missing.pdf: no such file"), std::string("empty: no PDF files"),
                                 "Could not create JPG on " + t.dir.file("damaged.pdf"),
                                 std::string("\nSummary: 1 converted, 1 failed")})
    EXPECT_NE(o.err.find(line), std::string::npos) << line << " in " << o.err;
  // "Done." is said only by a run that converted everything, so it must be absent here.
  EXPECT_EQ(o.err.find("Done."), std::string::npos) << o.err;
}

// A document Ghostscript draws only partway: the pages it drew are written, the others named
// on the terminal and in the report, and the document counts as failed, not converted.
TEST(CommandLineTest, APartlyDrawnDocumentIsWrittenAsFarAsItWasDrawnAndFails) {
  // The same torn document goes through two methods; the test expects only its second page of
  // three to fail.
  Terminal t;
  t.pdf("good.pdf", 1);
  test::MakeDamagedPdf(t.dir.file("torn.pdf"), "PBP");
  for (const char* method : {"ghostscript", "bw"}) {
    SCOPED_TRACE(method);
    // The output folder is emptied between methods, so the expected list holds only this method's
    // pages.
    for (const auto& e : fs::directory_iterator(t.dir.file("out"))) fs::remove(e.path());
    const Outcome o = t.run({"--convert", "--jobs", "1", "--method", method, "--report", "report.jsonl", "--output",
                             "out", "good.pdf", "torn.pdf"});
    EXPECT_EQ(o.status, 1) << o.err;
    // The pages that were drawn keep their own numbers: page 3 is written as torn-003.bmp even
    // though page 2 is missing.
    EXPECT_EQ(t.outputs(), (std::vector<std::string>{"good-001.bmp", "torn-001.bmp", "torn-003.bmp"}));
    const std::string said = "torn.pdf: page 2 of 3 was not converted: Ghostscript could not draw it";
    // The message names the failed page and is followed by a location in parentheses. The generic
    // "Could not create JPG" must not appear, since the document did open.
    EXPECT_NE(o.err.find(said + " (Rastelle2021/08/31.PDF.PDF_To_BMP_"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Could not create JPG"), std::string::npos) << o.err;
    // The three pages counted are good.pdf's one page and torn.pdf's two drawn pages; torn.pdf
    // still counts as failed, not converted.
    EXPECT_NE(o.err.find("Summary: 1 converted, 1 failed, 0 skipped; 3 pages"), std::string::npos) << o.err;
    const std::string report = test::ReadFile(t.dir.file("report.jsonl"));
    // The report's line for the torn document lists the two pages that were written and carries
    // the same message as the terminal.
    const std::string line = "{\"input\":\"" + t.dir.file("torn.pdf") + "\",\"status\":\"failed\",\"pages\":[\"" +
                             t.dir.file("out/torn-001.bmp") + "\",\"" + t.dir.file("out/torn-003.bmp") +
                             "\"],\"error\":\"" + said + "\"";
    EXPECT_NE(report.find(line), std::string::npos) << report;
  }
}

// A tree as archives are: documents of the same name in different folders, a pipe among
// them; and a device given by mistake. Nothing hangs, nothing is overwritten, each odd one is
// named.
TEST(CommandLineTest, SameNamesPipesAndDevicesInAnArchive) {
  // Two documents named report.pdf lie in different folders of the tree, and a named pipe sits
  // among them.
  Terminal t;
  t.pdf("tree/a/report.pdf", 2);
  t.pdf("tree/b/report.pdf", 1);
  // The pipe has no writer, so any attempt to open and read it would block; the run must tell it
  // is no regular file instead.
  ASSERT_EQ(::mkfifo(t.dir.file("tree/pipe.pdf").c_str(), 0600), 0);
  const Outcome o = t.run({"--convert", "--method", "ghostscript", "--output", "out", "tree", "/dev/zero"});
  EXPECT_EQ(o.status, 1) << o.err;
  // The second report.pdf's page would take the name report-001.bmp, which the first one already
  // used, so it is written as "report-001 (2).bmp", and the terminal names the document and the
  // first page that moved.
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"report-001 (2).bmp", "report-001.bmp", "report-002.bmp"}));
  for (const std::string& line :
       {std::string("/dev/zero: not a regular file\n"), t.dir.file("tree/pipe.pdf") + ": not a regular file\n",
        t.dir.file("tree/b/report.pdf") + ": 1 page saved under another name, from report-001 (2).bmp on\n"})
    EXPECT_NE(o.err.find(line), std::string::npos) << line << " in " << o.err;
  // Each document wrote pages, so the message for a document with no page must not appear.
  EXPECT_EQ(o.err.find("no page was written"), std::string::npos) << o.err;
}

// Scripts give the same pages whatever was chosen in the window: the built-in defaults stand
// for what a command line leaves out, the saved settings only with --use-settings, and a run
// never changes them.
TEST(CommandLineTest, TheBuiltInDefaultsStandUnlessSavedSettingsAreAskedForAndStayAsTheyWere) {
  // The settings file names method 4 (gflax), two pages, resolution 30, an output folder "saved"
  // and the PNG format, so any page that comes out differently shows that the settings were not
  // read.
  Terminal t;
  t.pdf("in/report.pdf", 3);
  const std::string settings = "[Rastelle%20Studio]\nOption=4\nPages=2\nResolution=30\nOutput%20Folder=" +
                               t.dir.file("saved") + "/\n[Output]\nFormat=png\n";
  t.dir.write("config/Harrowind.ini", settings);
  const std::vector<std::string> ghostscriptPages{"report-001.bmp", "report-002.bmp", "report-003.bmp"};
  // Without a flag and with --ignore-settings the built-in defaults stand: Ghostscript, every page
  // (three), BMP, into the current folder.
  for (const char* given : {"", "--ignore-settings"}) {
    std::vector<std::string> args{"--convert", "-r", "30", "in/report.pdf"};
    // The flag goes right after "--convert", so both runs have the same arguments apart from it.
    if (*given) args.insert(args.begin() + 1, given);
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 0) << given << o.err;
    for (const std::string& page : ghostscriptPages)
      EXPECT_TRUE(fs::exists(t.dir.file(page))) << "Ghostscript, every page, BMP, into the current folder: " << page;
    for (const std::string& page : ghostscriptPages) fs::remove(t.dir.file(page));
  }
  // The saved output folder is never made while the saved settings are not used.
  EXPECT_FALSE(fs::exists(t.dir.file("saved")));

  // The saved output folder must exist, or --use-settings would be refused, as a missing output
  // folder is in the help test above.
  fs::create_directories(t.dir.file("saved"));
  Outcome o = t.run({"--convert", "--use-settings", "in/report.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(t.dir.file("saved/report1.png")) && fs::exists(t.dir.file("saved/report2.png")) &&
              !fs::exists(t.dir.file("saved/report3.png")))
      << "GflAx, two pages, PNG, into the saved folder";
  // Options given on the command line win over the saved ones: Ghostscript, the first page only
  // and beside the source. The PNG format, given only in the settings, is still taken, hence
  // report-001.png next to the document.
  o = t.run({"--convert", "--use-settings", "--method", "ghostscript", "--first-page-only", "--beside-source",
             "in/report.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(t.dir.file("in/report-001.png")));
  EXPECT_FALSE(fs::exists(t.dir.file("in/report-002.png")));

  // -o makes the folder it names, and the folders above it.
  o = t.run({"--convert", "-r", "30", "--first-page-only", "-o", "new/deeper", "in/report.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(t.dir.file("new/deeper/report-001.bmp")));
  // None of these runs, with --use-settings or without it, changes the settings file by even a
  // byte.
  EXPECT_EQ(test::ReadFile(t.dir.file("config/Harrowind.ini")), settings);
}

// A document piped in is read into the work folder and named as stdin.pdf would be; what is
// not a document says so, and nothing of it stays behind. The terminal and the report name
// it "-", as the user did, never by its copy in the work folder.
TEST(CommandLineTest, ADocumentFromTheStandardInput) {
  // Each row sends a file to the standard input and gives "-" as the last input.
  Terminal t;
  ScopedEnv memory{"RASTELLE_MEMORY_MB", "1024"};  // two jobs where asked, whatever else runs
  t.pdf("report.pdf", 2);
  t.pdf("other.pdf", 1);
  t.dir.write("junk", "not a PDF at all");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::vector<std::string> pages;
    std::string err;       // a part of it
    std::string reported;  // the status of the report's line for the standard input; empty: no line
  };
  // Ghostscript names the pages from the stem stdin, as in stdin-001.bmp, and gflax names them as
  // in stdin1.bmp. What is not a PDF fails with each method's own message, which names "-" or
  // stdin.pdf. A parallel run still converts its other document. The last row's expected "" means
  // the report has no line for "-".
  const Case cases[] = {
      {{"--method", "ghostscript", "--resolution", "30"}, "report.pdf", 0, {"stdin-001.bmp", "stdin-002.bmp"}, "Done.",
       "converted"},
      {{"--method", "gflax", "--pages", "1", "--resolution", "30"}, "report.pdf", 0, {"stdin1.bmp"}, "Done.",
       "converted"},
      {{"--method", "gflax", "--pages", "1"}, "junk", 1, {}, "stdin.pdf is not a readable PDF document", "failed"},
      {{"--method", "ghostscript"}, "junk", 1, {}, "Could not create JPG on -\n", "failed"},
      {{"--method", "ghostscript", "--jobs", "2", "other.pdf"}, "junk", 1, {"other-001.bmp"},
       "Could not create JPG on -\n", "failed"},
      {{"--method", "ghostscript"}, "", 1, {}, "-: the standard input cannot be read: it is empty\n", ""},
  };
  // The output folder and the report are made new for each row, so both hold this row's results
  // alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + testing::PrintToString(c.args));
    fs::remove_all(t.dir.file("out"));
    fs::create_directories(t.dir.file("out"));
    fs::remove(t.dir.file("r.jsonl"));
    std::vector<std::string> args{"--convert", "-o", "out", "--report", "r.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-");
    // The fourth argument is the file the run reads as its standard input.
    const Outcome o = t.finish(t.start(args, "run", false, c.input));
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(t.outputs(), c.pages);
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    // Neither the terminal nor the report may show the path of the work folder that holds the copy
    // of the piped document.
    EXPECT_EQ(o.err.find(t.workFolders()), std::string::npos) << o.err;
    const std::string report = test::ReadFile(t.dir.file("r.jsonl"));
    EXPECT_EQ(report.find(t.workFolders()), std::string::npos) << report;
    // An empty status means the standard input was refused before conversion, so the report has no
    // line for "-" at all.
    if (c.reported.empty())
      EXPECT_EQ(report.find("{\"input\":\"-\""), std::string::npos) << report;
    else
      EXPECT_NE(report.find("{\"input\":\"-\",\"status\":\"" + c.reported + "\""), std::string::npos) << report;
    EXPECT_TRUE(fs::is_empty(t.workFolders())) << "no copy left in the work folder";
  }
}

// Options that the chosen method does not read get one warning each; the run goes on.
TEST(CommandLineTest, AnOptionTheMethodDoesNotReadIsNamed) {
  // Each row pairs method options with the exact warnings expected. With --quiet nothing but
  // warnings reaches the standard error, so the error output must equal the warnings, each ended
  // by a newline, in order; a row with no warnings expects an empty output.
  Terminal t;
  t.pdf("two.pdf", 2);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  };
  const std::string w = "rastelle-studio: warning: ";
  // Options a method does read give no warning, as with ghostscript, which reads --quality,
  // --first-page-only and --smooth. One warning is given per option not read, and other rows give
  // a reason of their own: lossless pages, a page range that makes --all-pages useless, a depth
  // other than 1, and the bw method, whose pages are always cut.
  const Case cases[] = {
      {{"-m", "ghostscript", "--quality", "50", "--first-page-only", "--smooth"}, {}},
      {{"-m", "ghostscript", "--page-count", "2"},
       {w + "--page-count has no effect: the ghostscript method does not read it"}},
      {{"-m", "gflax", "--page-count", "1", "--smooth", "--first-page-only"},
       {w + "--first-page-only has no effect: the gflax method does not read it",
        w + "--smooth has no effect: the gflax method does not read it"}},
      {{"-m", "bw", "--quality", "50"}, {w + "--quality has no effect: the bw method does not read it"}},
      {{"-m", "ghostscript", "--quality", "50", "--lossless"},
       {w + "--quality has no effect: lossless pages are not made through a JPEG"}},
      {{"-m", "ghostscript", "--all-pages", "--page-range", "2"},
       {w + "--all-pages has no effect: the page range 2 chooses the pages"}},
      {{"-m", "ghostscript", "--depth", "1", "--threshold"}, {}},
      {{"-m", "ghostscript", "--depth", "auto", "--threshold"},
       {w + "--threshold has no effect: only pages written at 1 bit (--depth 1) are dithered or cut"}},
      {{"-m", "bw", "--depth", "1", "--threshold"}, {w + "--threshold has no effect: the bw method's pages are always cut"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--convert", "--quiet", "--resolution=30", "-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("two.pdf");
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    std::string expected;
    for (const std::string& warning : c.warnings) expected += warning + "\n";
    EXPECT_EQ(o.err, expected) << testing::PrintToString(c.args);
  }
  // At least one of these runs wrote pages, so the warnings come from runs that went on.
  EXPECT_FALSE(t.outputs().empty());
}

// --threshold cuts 1-bit pages at the middle grey: the page's grey levels (as --depth 8
// writes them) each made black or white, where without it they are dithered.
TEST(CommandLineTest, ThresholdCutsOneBitPagesThatAreOtherwiseDithered) {
  // The expected page is made from the 8-bit page: each pixel whose first channel is 128 or more
  // becomes white (255 in every channel), and each below it becomes black. A grey of 127 gives 0
  // and one of 128 gives 255. The 1-bit page with --threshold must equal this pixel for pixel, and
  // the dithered 1-bit page must not.
  Terminal t;
  t.pdf("report.pdf", 1);  // a colour band darker than the middle grey, and text
  const auto page = [&](std::vector<std::string> options) {
    std::vector<std::string> args = {"--convert", "--method", "ghostscript", "-r", "30", "--output", "out"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("report.pdf");
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return test::ReadBmpPage(t.dir.file("out/report-001.bmp"));
  };
  test::Page cut = page({"--depth", "8"});
  for (test::Rgb& p : cut.pixels) p.fill(p[0] >= 128 ? 255 : 0);
  cut.bits = 1;
  // With no pixels both comparisons would be meaningless, so an empty page stops the test here.
  ASSERT_FALSE(cut.pixels.empty());
  EXPECT_TRUE(page({"--depth", "1", "--threshold"}) == cut);
  EXPECT_FALSE(page({"--depth", "1"}) == cut);
}

// What archives need: other formats, the pages asked for under names of a pattern, folders
// repeated, a report to read, a second run that finishes only what is missing, and wrong
// choices refused before anything runs.
TEST(CommandLineTest, OutputChoicesFromTheCommandLine) {
  // The first run writes JPEGs of pages 2 onwards under a name pattern, mirrors the tree and
  // reports; other.pdf has one page, so it gives none of the pages asked for.
  Terminal t;
  t.pdf("tree/report.pdf", 3);
  t.pdf("tree/deeper/other.pdf", 1);
  // One at a time: the report's lines in list order.
  Outcome o = t.run({"--convert", "--jobs", "1", "--method", "ghostscript", "--format", "jpeg", "--page-range", "2-",
                     "--name", "{name}_{page:02}", "--mirror", "--report", "run.jsonl", "--output", "out", "tree"});
  EXPECT_EQ(o.status, 1) << "a document gave none of the pages asked for\n" << o.err;
  // Mirroring makes a subfolder only for a document that gives pages, so out has no folder
  // "deeper".
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"report_02.jpg", "report_03.jpg"})) << "no folder for no pages";
  EXPECT_NE(o.err.find(t.dir.file("tree/deeper/other.pdf") + ": none of the pages 2- (it has 1 page)\n"),
            std::string::npos)
      << o.err;
  const std::string report = test::ReadFile(t.dir.file("run.jsonl"));
  // The first line runs up to and including the first newline, and the second is everything after
  // it. Each is compared only up to its ",\"seconds\":" field, since the time taken differs from
  // run to run.
  const std::string first = report.substr(0, report.find('\n') + 1), second = report.substr(first.size());
  EXPECT_EQ(first.substr(0, first.find(",\"seconds\":")),
            "{\"input\":\"" + t.dir.file("tree/report.pdf") + "\",\"status\":\"converted\",\"pages\":[\"" +
                t.dir.file("out/report_02.jpg") + "\",\"" + t.dir.file("out/report_03.jpg") + "\"],\"error\":\"\"");
  EXPECT_EQ(second.substr(0, second.find(",\"seconds\":")),
            "{\"input\":\"" + t.dir.file("tree/deeper/other.pdf") + "\",\"status\":\"failed\",\"pages\":[],\"error\":\"" +
                t.dir.file("tree/deeper/other.pdf") + ": none of the pages 2- (it has 1 page)\"");
  // Both lines must be whole, ending with "}" and a newline.
  EXPECT_TRUE(first.ends_with("}\n") && second.ends_with("}\n")) << report;

  // A mirrored run puts other.pdf's page into out/deeper, following the tree, and report.pdf's
  // page into out itself.
  o = t.run({"--convert", "--method", "ghostscript", "--first-page-only", "--mirror", "--output", "out", "tree"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(t.dir.file("out/deeper/other-001.bmp")));
  EXPECT_TRUE(fs::exists(t.dir.file("out/report-001.bmp")));

  // With one page of the earlier run removed, --existing skip writes only that page again, and the
  // report sent to the standard output lists only it.
  fs::remove(t.dir.file("out/report_02.jpg"));
  o = t.run({"--convert", "--method", "ghostscript", "--format", "jpeg", "--page-range", "2-", "--name",
             "{name}_{page:02}", "--existing", "skip", "--report", "-", "--output", "out", "tree/report.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\"pages\":[\"" + t.dir.file("out/report_02.jpg") + "\"]"), std::string::npos) << o.out;
  // A report to "-" takes the standard output for itself alone: exactly one line, for the one
  // document.
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << "the standard output holds the report alone";

  // One file holding the document's pages counts them all.
  o = t.run({"--convert", "--method", "ghostscript", "--resolution", "20", "--format", "tiff", "--multipage",
             "--output", "out", "tree/report.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(t.dir.file("out/report.tif")));
  EXPECT_NE(o.err.find("Summary: 1 converted, 0 failed, 0 skipped; 3 pages, "), std::string::npos) << o.err;

  // Each refused choice ends with 2, says so in one line and writes nothing. The choices are a
  // 1-bit JPEG, a backwards range, a name pattern without a page number, a resolution of 5 and
  // multipage PNG.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--format", "jpeg", "--depth", "1"}, {"--page-range", "5-3"}, {"--name", "all"},
        {"--resolution", "5"}, {"--format", "png", "--multipage"}}) {
    std::vector<std::string> args{"--convert", "--method", "ghostscript", "--output", "out"};
    args.insert(args.end(), wrong.begin(), wrong.end());
    args.push_back("tree/report.pdf");
    fs::remove_all(t.dir.file("out"));
    fs::create_directories(t.dir.file("out"));
    o = t.run(args);
    EXPECT_EQ(o.status, 2) << testing::PrintToString(wrong) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(t.outputs().empty());
  }
}

TEST(CommandLineTest, APasswordFromAFileOpensEncryptedDocuments) {
  Terminal t;
  ASSERT_TRUE(test::MakeEncryptedPdf(t.dir.file("locked.pdf"), 1, "from a file"));
  // Only the first line is the password, and its "\r\n" ending is not part of it.
  t.dir.write("pw", "from a file\r\nsecond line ignored\n");
  Outcome o = t.run({"--convert", "--method", "gflax", "--password-file", "pw", "--output", "out", "locked.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"locked1.bmp"}));
  // Without the password the document fails with 1 and names the reason.
  o = t.run({"--convert", "--method", "gflax", "--output", "out", "locked.pdf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("locked.pdf: needs a password"), std::string::npos) << o.err;
  // A password file that cannot be read is a usage error, 2, with this exact one-line message.
  o = t.run({"--convert", "--password-file", "missing", "--output", "out", "locked.pdf"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "rastelle-studio: the password file missing cannot be read: File not found\n");
}

// A writer of a named pipe, as process substitution gives one: the text once, or without end.
pid_t WriteToPipe(const std::string& fifo, const std::string& text, bool endless) {
  // The child blocks in open until the run opens the pipe for reading. It then writes the text
  // once or, when endless, again and again until a write fails. It leaves with _exit, so the test
  // program's own exit handlers never run in the child. The caller must kill and reap the returned
  // child.
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    do {
      if (::write(fd, text.data(), text.size()) < 0) ::_exit(0);
    } while (endless);
    ::_exit(0);
  }
  return writer;
}

// A password file is read no further than a password goes, whatever it is: what cannot be a
// password is refused by the file's name and the reason, as a usage error.
TEST(CommandLineTest, APasswordFileIsReadNoFurtherThanAPasswordGoes) {
  // A 128-byte line is refused and a 127-byte line followed by "\r\n" is taken, so the limit
  // counts only the password's own bytes.
  Terminal t;
  t.pdf("open.pdf", 1);
  t.dir.write("long", std::string(128, 'a') + "\n");
  // The length is given as 11 (t, o, p, NUL, six letters and a newline) because a string built
  // from a plain literal would stop at the NUL.
  t.dir.write("nul", std::string("top\0secret\n", 11));
  t.dir.write("empty", "\nthe second line\n");
  t.dir.write("longest", std::string(127, 'a') + "\r\nthe second line\n");
  fs::create_directories(t.dir.file("folder"));
  ASSERT_EQ(::mkfifo(t.dir.file("endless").c_str(), 0600), 0);
  struct Case {
    std::string file;
    std::string refused;  // what follows the file's name; empty: the password is taken
  };
  const std::string tooLong = "has a first line longer than 127 bytes, the longest a PDF password can be";
  const std::string nul = "holds a NUL byte, which no password can hold";
  // The endless pipe and /dev/zero never end, so they show that reading stops once a password can
  // no longer fit: at the limit for the pipe of letters and at the first NUL for /dev/zero.
  const Case cases[] = {
      {"long", tooLong},
      {"endless", tooLong},  // a pipe that never ends
      {"nul", nul},
      {"/dev/zero", nul},
      {"empty", "has no password on its first line"},
      {"folder", "is a folder"},
      {"longest", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A writer is started only for the endless pipe, and it must be running before the run opens
    // the pipe.
    const pid_t writer = c.file == "endless" ? WriteToPipe(t.dir.file(c.file), "aaaaaaaa", true) : -1;
    const Outcome o = t.runWithinAMinute({"--convert", "--method", "gflax", "--resolution", "20", "--password-file", c.file,
                                    "--output", "out", "open.pdf"});
    // The writer loops forever, so it is killed once the run has ended, and reaped.
    if (writer > 0) {
      ::kill(writer, SIGKILL);
      WaitForExit(writer);
    }
    if (c.refused.empty()) {
      EXPECT_EQ(o.status, 0) << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err, "rastelle-studio: the password file " + c.file + " " + c.refused + "\n");
  }
}

// A password from a pipe (--password-file <(pass show archive)) opens the documents of every
// job of a parallel run, though a pipe can be read only once.
TEST(CommandLineTest, APasswordFromAPipeOpensTheDocumentsOfEveryJob) {
  Terminal t;
  // Two jobs read the one pipe's password, which the pipe gives only once.
  ScopedEnv memory{"RASTELLE_MEMORY_MB", "1024"};  // two jobs whatever the machine's memory
  for (const char* name : {"one.pdf", "two.pdf", "three.pdf"})
    ASSERT_TRUE(test::MakeEncryptedPdf(t.dir.file(name), 1, "from a pipe"));
  ASSERT_EQ(::mkfifo(t.dir.file("pipe").c_str(), 0600), 0);
  // The writer writes the password once. It is killed afterwards in case it still waits in open
  // because no reader came.
  const pid_t writer = WriteToPipe(t.dir.file("pipe"), "from a pipe\n", false);
  const Outcome o = t.runWithinAMinute({"--convert", "--jobs", "2", "--method", "gflax", "--resolution", "20",
                                  "--password-file", "pipe", "--output", "out", "one.pdf", "two.pdf", "three.pdf"});
  ::kill(writer, SIGKILL);
  WaitForExit(writer);
  EXPECT_EQ(o.status, 0) << o.err;
  // The pages come sorted by name, so three1.bmp comes before two1.bmp.
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"one1.bmp", "three1.bmp", "two1.bmp"}));
}

// Whatever holds a run's password holds it in memory only: while the run renders and after it
// was killed outright, no file of its work folders holds it, nor any command line or
// environment; and no process of the run could dump core with it.
TEST(CommandLineTest, APasswordIsOnNoDiskAndInNoCoreEvenWhenItsRunIsKilled) {
  // Core dumps must be allowed for the test's processes, or a limit of 0 found below would prove
  // nothing.
  test::CoresAllowed cores;
  ASSERT_TRUE(cores.allowed()) << "no process here may dump core: nothing to tell";
  struct Case {
    const char* method;
    bool ghostscript;  // seen at work while Ghostscript runs; else while the pages come
    std::vector<std::string> options;
  };
  // For the first two methods the check waits until a Ghostscript process runs; for the others it
  // waits until the first page is written.
  const Case cases[] = {{"ghostscript", true, {}},
                        {"bw", true, {}},
                        {"gflax", false, {"--page-range", "1-"}},
                        {"acrobat", false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Terminal t;
    // Found by its middle also where quotes within it are written otherwise.
    const std::string middle = "killed-" + std::to_string(::getpid()) + "-" + c.method;
    const std::string password = "a \"" + middle + "\" run";
    // Forty pages keep the run at work while its processes and files are examined.
    ASSERT_TRUE(test::MakeEncryptedPdf(t.dir.file("locked.pdf"), 40, password));
    t.dir.write("pw", password + "\n");
    std::vector<std::string> args{"--convert", "--jobs", "1", "--method", c.method, "--password-file", "pw"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--output", "out", "locked.pdf"});
    const pid_t run = t.start(args);
    // The run's temporary and runtime folders are searched for files that hold the middle of the
    // password.
    auto onDisk = [&] {
      std::vector<std::string> files = test::FilesHolding(t.dir.file("tmp"), middle);
      for (const std::string& file : test::FilesHolding(t.dir.file("runtime"), middle)) files.push_back(file);
      return files;
    };
    ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
      return c.ghostscript ? !ProcessesIn(t.dir.path(), "/gs").empty() : !t.outputs().empty();
    })) << test::ReadFile(t.dir.file("run.err"));
    // Each process found for the test folder must have a core limit of 0 where the limit can be
    // read, and neither its command line nor its environment may hold the password.
    for (const pid_t process : ProcessesIn(t.dir.path(), "")) {
      const std::string proc = "/proc/" + std::to_string(process);
      std::error_code ec;
      const std::string program = fs::read_symlink(proc + "/exe", ec).string();
      const std::string limit = test::CoreLimitOf(process);
      if (!limit.empty()) {
        EXPECT_EQ(limit, "0") << program << " could dump core";
      }
      EXPECT_EQ(test::ReadFile(proc + "/cmdline").find(middle), std::string::npos) << program;
      EXPECT_EQ(test::ReadFile(proc + "/environ").find(middle), std::string::npos) << program;
    }
    EXPECT_EQ(onDisk(), std::vector<std::string>{}) << "while it runs";
    ::kill(run, SIGKILL);
    t.finish(run);
    // Only once every process of the run is gone can no file still be written with the password.
    EXPECT_TRUE(Within(std::chrono::seconds(10), [&] { return ProcessesIn(t.dir.path(), "").empty(); }));
    EXPECT_EQ(onDisk(), std::vector<std::string>{}) << "once it was killed";
  }
}

// With --pages 500, each document stops at its first missing page and gives exactly one error:
// page 3 of the two-page document and page 4 of the three-page one. The pages that exist are all
// written, and the run ends with 1.
TEST(CommandLineTest, APageCountPastTheEndGivesOneReportForEachDocument) {
  Terminal t;
  t.pdf("two.pdf", 2);
  t.pdf("three.pdf", 3);
  // One at a time: the reports in list order.
  const Outcome o = t.run({"--convert", "--jobs", "1", "--method", "gflax", "--pages", "500", "--resolution", "30",
                           "--output", "out", "two.pdf", "three.pdf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{"three1.bmp", "three2.bmp", "three3.bmp", "two1.bmp", "two2.bmp"}));
  std::string reports;
  // The error output is cut into lines at each newline; only lines starting with "error " are
  // gathered, each with its newline, so the warnings and progress lines around them do not count.
  for (std::size_t at = 0, end; (end = o.err.find('\n', at)) != std::string::npos; at = end + 1)
    if (o.err.compare(at, 6, "error ") == 0) reports += o.err.substr(at, end + 1 - at);
  const std::string where = " (Rastelle2021/08/31.PDF.PDF_To_BMP_GFAX, line 112)\n";
  EXPECT_EQ(reports, "error 5: Page 3 of two.pdf does not exist (it has 2 pages)" + where +
                         "error 5: Page 4 of three.pdf does not exist (it has 3 pages)" + where);
}

// A page whose transparency groups find no memory: poppler says "Out of memory" and the
// renderer dies of it. The terminal gets the page's report, not poppler's words; these go
// where the converters' output goes, with poppler's complaints about a damaged file. The page
// fails for its memory however long a busy machine takes to draw it.
TEST(CommandLineTest, PopplersMessagesGoWhereTheConvertersOutputGoes) {
  Terminal t;
  // With 450 MB the transparency groups cannot get the memory they need. The page time of 86400
  // seconds keeps a slow machine from failing the page for its time instead.
  ScopedEnv memory("RASTELLE_MEMORY_MB", "450");
  ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "86400");
  // The converters' log goes under the test's own cache folder, so its presence can be checked.
  ScopedEnv cache("XDG_CACHE_HOME", t.dir.file("cache").c_str());
  test::MakeTransparentGroupsPdf(t.dir.file("groups.pdf"), 34, 44);
  t.dir.write("damaged.pdf", "%PDF-1.4 and then nothing that makes sense");
  t.pdf("good.pdf", 1);
  const std::vector<std::string> args{"--convert", "--method", "gflax", "--pages", "1", "--resolution", "150",
                                      "--output", "out", "groups.pdf", "damaged.pdf", "good.pdf"};
  const std::string log = t.dir.file("cache/rastelle-studio/converters.log");
  // The run is made once without RASTELLE_DEBUG and once with it set to "1". The terminal output
  // must be the same both times, and only the second run may make the log.
  for (const char* debug : {static_cast<const char*>(nullptr), "1"}) {
    ScopedEnv debugging("RASTELLE_DEBUG", debug);
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("groups.pdf, page 1: the page needs more than 450 MB of memory"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("damaged.pdf is not a readable PDF document"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("good.pdf: good1.bmp"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Out of memory"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("poppler"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(fs::exists(log), debug != nullptr);
  }
  // The log read here is the one the debug run wrote, and it must hold poppler's words that the
  // terminal never showed.
  const std::string logged = test::ReadFile(log);
  EXPECT_NE(logged.find("Out of memory"), std::string::npos) << logged;
  EXPECT_NE(logged.find("poppler: "), std::string::npos) << logged;
}

// Ctrl-C comes once the first page is written, while the pages come one after the other: the
// document after it never ends (its page neither, however long a page may take), so the run is
// still at work whenever the signal arrives.
TEST(CommandLineTest, RunsAtOnceKeepApartAndCtrlCStopsCleanly) {
  Terminal t;
  t.pdf("one.pdf", 3);
  t.pdf("two.pdf", 3);
  // Two runs at once into the same folder write their three pages each, six in all, without taking
  // each other's work folder or names.
  const pid_t a = t.start({"--convert", "--output", "out", "one.pdf"}, "a");
  const pid_t b = t.start({"--convert", "--output", "out", "two.pdf"}, "b");
  EXPECT_EQ(t.finish(a, "a").status, 0);
  EXPECT_EQ(t.finish(b, "b").status, 0);
  EXPECT_EQ(t.outputs().size(), 6u);

  fs::remove_all(t.dir.file("out"));
  fs::create_directories(t.dir.file("out"));
  t.pdf("long.pdf", 30);
  test::MakeNestedFormsPdf(t.dir.file("endless.pdf"));
  ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "86400");
  // With one job, long.pdf's pages come one after the other while endless.pdf is drawn ahead and
  // never finishes, so SIGINT always arrives while there is still work.
  const pid_t run = t.start({"--convert", "--jobs", "1", "--output", "out", "long.pdf", "endless.pdf"});
  ASSERT_TRUE(Within(std::chrono::seconds(300), [&] { return fs::exists(t.dir.file("out/long-001.bmp")); }))
      << test::ReadFile(t.dir.file("run.err"));
  ::kill(run, SIGINT);
  const Outcome o = t.finish(run);
  // 130 is 128 plus SIGINT's number, 2.
  EXPECT_EQ(o.status, 130) << o.err;
  EXPECT_NE(o.err.find("Stopped."), std::string::npos);
  // Every page left behind belongs to long.pdf and is a whole, readable bitmap: no page cut short
  // and no page of the endless document.
  for (const std::string& name : t.outputs()) {
    EXPECT_EQ(name.rfind("long-", 0), 0u) << name;
    EXPECT_TRUE(test::ReadBmp(t.dir.file("out/" + name)).valid) << name;
  }
  // The keeper drawing the endless document ahead may outlive the stop a moment and keep its
  // folder: once it is gone, the next start removes what is left.
  EXPECT_TRUE(Within(std::chrono::seconds(60), [&] { return ProcessesIn(t.workFolders(), "").empty(); }));
  // Once the keeper is gone, the next run's start removes the folder that was left behind.
  EXPECT_EQ(t.run({"--convert", "--output", "out", "one.pdf"}).status, 0);
  EXPECT_TRUE(fs::is_empty(t.workFolders())) << "no work folder left";
}

TEST(CommandLineTest, TermAndHangUpStopARunAsCtrlCDoesAndTakeTheKeeperAlong) {
  Terminal t;
  t.pdf("long.pdf", 30);
  t.pdf("next.pdf", 30);
  const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal, name] : signals) {
    SCOPED_TRACE(name);
    fs::remove_all(t.dir.file("out"));
    fs::create_directories(t.dir.file("out"));
    // The report is removed before each signal, since a report is added to and the check counts
    // its lines.
    fs::remove(t.dir.file("run.jsonl"));  // a report is added to
    const pid_t run = t.start({"--convert", "--jobs", "1", "--method", "ghostscript", "--report", "run.jsonl",
                               "--output", "out", "long.pdf", "next.pdf"});
    ASSERT_TRUE(Within(std::chrono::seconds(60), [&] { return fs::exists(t.dir.file("out/long-001.bmp")); }));
    // The signal must reach the run while a keeper is drawing next.pdf ahead, so that the keeper's
    // end is tested too.
    ASSERT_FALSE(ProcessesIn(t.workFolders(), "/gskeeper").empty()) << "the keeper renders the next one ahead";
    ::kill(run, signal);
    const Outcome o = t.finish(run);
    // The status is 128 plus the signal's number: 143 for SIGTERM and 129 for SIGHUP.
    EXPECT_EQ(o.status, 128 + signal) << o.err;
    EXPECT_NE(o.err.find("Stopped."), std::string::npos) << o.err;
    for (const std::string& bmp : t.outputs()) EXPECT_TRUE(test::ReadBmp(t.dir.file("out/" + bmp)).valid) << bmp;
    EXPECT_TRUE(fs::is_empty(t.workFolders())) << "no work folder left";
    EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(t.workFolders(), "/gskeeper").empty(); }));
    const std::string report = test::ReadFile(t.dir.file("run.jsonl"));
    // The report holds one whole line, for long.pdf, whose status is "stopped"; next.pdf, still
    // being drawn ahead, gets no line.
    EXPECT_EQ(report.rfind("{\"input\":\"" + t.dir.file("long.pdf") + "\",\"status\":\"stopped\"", 0), 0u) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << "one whole line: " << report;
  }
}

// The terminal sends Ctrl-C to every process of the program's group, in no particular order:
// here the page renderers (the one drawing and the spare) get it first.
TEST(CommandLineTest, CtrlCStopsAGflAxRunWithoutThePageRendererFailingFirst) {
  Terminal t;
  test::MakeNestedFormsPdf(t.dir.file("endless.pdf"));
  // A true third argument and the kill of -run below send SIGINT to the whole process group whose
  // id is the run's pid, as a terminal does.
  const pid_t run = t.start({"--convert", "--method", "gflax", "--pages", "1", "--output", "out", "endless.pdf"},
                            "run", true);
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return !ProcessesIn(t.dir.path(), "/rastelle-render").empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawing the page
  // The renderers get SIGINT 300 ms before the rest of the group, so the run sees its renderers
  // end before it is itself asked to stop.
  for (const pid_t renderer : ProcessesIn(t.dir.path(), "/rastelle-render")) ::kill(renderer, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(-run, SIGINT);
  const Outcome o = t.finish(run);
  EXPECT_EQ(o.status, 130) << o.err;
  // The renderer's end must be taken as part of the stop, not reported as a renderer failure.
  EXPECT_EQ(o.err.find("page renderer"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Stopped."), std::string::npos) << o.err;
}

// A file-size limit (ulimit -f) smaller than a page's bitmap, not than its JPEG; and smaller
// than a document piped in, which is held to it like any file.
TEST(CommandLineTest, AFileSizeLimitFailsEachBitmapWithAReportAndTheRunEndsCleanly) {
  Terminal t;
  t.pdf("two.pdf", 2);
  // A 12,000,000-byte input is larger than the 10,000,000-byte limit set below.
  t.dir.write("long-input", std::string(12'000'000, '%'));
  struct Case {
    std::string document;  // a file of the folder, or "-" for the standard input
    std::string input;     // what the standard input reads
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"two.pdf", "two.pdf", {"File too large (Rastelle2021/08/31.Form1.PushButton2_Click, line 170)\n"}},
      {"-", "long-input", {"-: the standard input cannot be read: File too large\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // The program is started by hand, not through the terminal helper, so that the file-size limit
    // is set in the child alone and never limits the test itself.
    std::vector<std::string> args{BUILD_DIR "/rastelle-studio", "--convert", "--method", "ghostscript",
                                  "--output", "out", c.document};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int err = ::open(t.dir.file("run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open(t.dir.file(c.input).c_str(), O_RDONLY | O_CLOEXEC);
    // The child sets the limit, sends its standard error to run.err and reads the chosen file as
    // its standard input before it runs the program. It leaves with 126 when it cannot enter the
    // test folder and with 127 when exec fails.
    const pid_t run = ::fork();
    if (run == 0) {
      const struct rlimit small {10'000'000, 10'000'000};
      ::setrlimit(RLIMIT_FSIZE, &small);
      ::dup2(err, 2);
      ::dup2(in, 0);
      if (::chdir(t.dir.path().c_str()) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(err);
    ::close(in);
    const Outcome o = t.finish(run);
    EXPECT_EQ(o.status, 1) << o.err;
    for (const std::string& line : c.lines) EXPECT_NE(o.err.find(line), std::string::npos) << line << " in " << o.err;
    // A page cut short by the limit must not stay behind, whether as a finished page or as a
    // hidden file in the output folder.
    EXPECT_TRUE(t.outputs().empty()) << "no bitmap cut short, no hidden file";
    EXPECT_TRUE(fs::is_empty(t.workFolders())) << "no work folder left";
  }
}

// The toolkit's own options reach it: here the platform, which needs no display.
TEST(WindowEndTest, TheToolkitsOwnOptionsOpenTheWindow) {
  Terminal t;
  // Toolkit options, including one spelled with "=", open the window without a display.
  const pid_t window = t.start({"-platform", "offscreen", "-style=Fusion", "-reverse"});
  // The window is taken as open once its work folder appears under the shared parent.
  const bool opened = Within(std::chrono::seconds(20), [&] {
    std::error_code ec;
    return fs::exists(t.workFolders(), ec) && !fs::is_empty(t.workFolders(), ec);
  });
  ::kill(window, SIGTERM);
  const Outcome o = t.finish(window);
  EXPECT_TRUE(opened) << o.err;
  // A window ended by SIGTERM exits with 0, as one that is closed.
  EXPECT_EQ(o.status, 0) << o.err;
}

// A report is added to, so that a resumed run keeps the first run's lines; a file that is no
// report is never taken for one, whichever path names it, and nothing is written then.
TEST(CommandLineTest, AReportIsAddedToAnEarlierReportAndNeverTakesAnotherFilesPlace) {
  Terminal t;
  t.pdf("a.pdf", 1);
  t.pdf("tree/b.pdf", 1);
  // Both the symbolic link and the hard link lead to a.pdf, so a report under either name would
  // overwrite the document.
  fs::create_symlink(t.dir.file("a.pdf"), t.dir.file("link.jsonl"));
  fs::create_hard_link(t.dir.file("a.pdf"), t.dir.file("hard.jsonl"));
  t.dir.write("notes.txt", "shopping list\n");
  t.dir.write("empty.jsonl", "");
  fs::create_directories(t.dir.file("box"));
  const std::string earlier = "{\"input\":\"/old/x.pdf\",\"status\":\"converted\",\"pages\":[],\"error\":\"\"}\n";
  t.dir.write("earlier.jsonl", earlier);
  const std::string a = test::ReadFile(t.dir.file("a.pdf")), b = test::ReadFile(t.dir.file("tree/b.pdf"));
  // Either slice of the tree: b.pdf is in one of them, and the report is refused in both.
  const int bSlice = ShardOf("b.pdf", 2);
  struct Case {
    std::string report;
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of it
  };
  // A report is refused when it is an input under any path (directly, through "..", through a link
  // or a hard link), when it holds other text, when it is a folder or a device, when its folder is
  // missing, or when its path is one where this run may write a page, whatever the page number, as
  // out/a12.bmp for a one-page document shows. A page name the run cannot write, such as
  // out/b1.bmp for a.pdf alone, is accepted.
  const Case cases[] = {
      {"a.pdf", {"a.pdf"}, 2, "rastelle-studio: the report a.pdf is the file to convert " + t.dir.file("a.pdf") + "\n"},
      {"a.pdf", {"tree", "a.pdf"}, 2, "the report a.pdf is the file to convert"},
      {"tree/b.pdf", {"tree"}, 2, "the report tree/b.pdf is the file to convert " + t.dir.file("tree/b.pdf")},
      {"tree/b.pdf", {"--shard", std::to_string(bSlice) + "/2", "tree"}, 2, "the report tree/b.pdf is the file"},
      {"tree/b.pdf", {"--shard", std::to_string(3 - bSlice) + "/2", "tree"}, 2, "the report tree/b.pdf is the file"},
      {"tree/../a.pdf", {"a.pdf"}, 2, "the report tree/../a.pdf is the file to convert"},
      {"link.jsonl", {"a.pdf"}, 2, "the report link.jsonl is the file to convert"},
      {"hard.jsonl", {"a.pdf"}, 2, "the report hard.jsonl is the file to convert"},
      {"a.pdf", {"tree"}, 2, "the report a.pdf holds something other than report lines"},
      {"notes.txt", {"a.pdf"}, 2, "the report notes.txt holds something other than report lines"},
      {"box", {"a.pdf"}, 2, "the report box is a folder\n"},
      {"/dev/null", {"a.pdf"}, 2, "the report /dev/null is not a regular file"},
      {"missing/r.jsonl", {"a.pdf"}, 2, "the report missing/r.jsonl cannot be written: Path not found"},
      {"out/a1.bmp", {"a.pdf"}, 2, "the report out/a1.bmp is where this run may write a page of " + t.dir.file("a.pdf")},
      {"out/../out/b1.bmp", {"tree"}, 2, "the report out/../out/b1.bmp is where this run may write a page of"},
      {"out/a12.bmp", {"a.pdf"}, 2, "the report out/a12.bmp is where this run may write a page of"},
      {"out/scan_1.png", {"--name", "scan_{page}", "--format", "png", "a.pdf"}, 2, "out/scan_1.png is where this run"},
      {"out/b1.bmp", {"a.pdf"}, 0, "Done."},
      {"out/a.bmp", {"a.pdf"}, 0, "Done."},
      {"-", {"a.pdf"}, 0, "Done."},
      {"new.jsonl", {"a.pdf"}, 0, "Done."},
      {"empty.jsonl", {"a.pdf"}, 0, "Done."},
      {"earlier.jsonl", {"a.pdf"}, 0, "Done."},
      {"earlier.jsonl", {"tree"}, 0, "Done."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report + " " + testing::PrintToString(c.args));
    fs::remove_all(t.dir.file("out"));
    fs::create_directories(t.dir.file("out"));
    // What the report held before the run, or "" when it is not a regular file, so that a refused
    // run can be shown to leave it as it was.
    const std::string before = fs::is_regular_file(t.dir.file(c.report)) ? test::ReadFile(t.dir.file(c.report)) : "";
    std::vector<std::string> args{"--convert", "-m", "gflax", "--resolution", "10", "-o", "out", "--report", c.report};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = t.run(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    EXPECT_EQ(test::ReadFile(t.dir.file("a.pdf")), a) << "the PDF is as it was";
    EXPECT_EQ(test::ReadFile(t.dir.file("tree/b.pdf")), b) << "the PDF is as it was";
    // A refused run writes no page, says one line, and leaves an existing report exactly as it
    // was.
    if (c.status == 2) {
      EXPECT_TRUE(t.outputs().empty()) << "nothing written before the refusal";
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      if (fs::is_regular_file(t.dir.file(c.report))) {
        EXPECT_EQ(test::ReadFile(t.dir.file(c.report)), before);
      }
      continue;
    }
    // A report inside out counts among its files, so that folder then holds the page and the
    // report.
    EXPECT_EQ(t.outputs().size(), c.report.starts_with("out/") ? 2u : 1u);
    if (c.report == "-") continue;
    const std::string report = test::ReadFile(t.dir.file(c.report));
    // The run adds exactly one line after what was there, and it starts with the converted
    // document.
    EXPECT_TRUE(report.starts_with(before)) << "added to: " << report;
    const std::string added = report.substr(before.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << report;
    EXPECT_TRUE(added.starts_with("{\"input\":\"" + t.dir.file(c.args.back() == "tree" ? "tree/b.pdf" : "a.pdf") +
                                  "\",\"status\":\"converted\""))
        << report;
  }
  EXPECT_EQ(test::ReadFile(t.dir.file("notes.txt")), "shopping list\n");

  // A run resumed with --existing skip adds its lines to those of the run it finishes.
  fs::remove(t.dir.file("new.jsonl"));
  fs::remove_all(t.dir.file("out"));
  fs::create_directories(t.dir.file("out"));
  const std::vector<std::string> resume{"--convert", "-m", "gflax", "--resolution", "10", "--existing", "skip",
                                        "--jobs", "1", "-o", "out", "--report", "new.jsonl", "a.pdf", "tree"};
  ASSERT_EQ(t.run(resume).status, 0);
  fs::remove(t.dir.file("out/b1.bmp"));
  ASSERT_EQ(t.run(resume).status, 0);
  const std::string report = test::ReadFile(t.dir.file("new.jsonl"));
  EXPECT_EQ(ReportLines(report, "converted"), 3) << report;
  EXPECT_EQ(ReportLines(report, "skipped"), 1) << report;
  // A "converted" line must follow the line that skipped a.pdf, so the second run's lines come
  // after the first run's.
  EXPECT_LT(report.find("\"status\":\"converted\"", report.find(t.dir.file("a.pdf") + "\",\"status\":\"skipped\"")),
            std::string::npos)
      << "the second run's lines after the first's: " << report;
}

// Runs with nothing to convert still leave their report, empty, where scripts look for it.
TEST(CommandLineTest, ARunWithNothingToConvertMakesItsReport) {
  Terminal t;
  t.pdf("tree/a.pdf", 1);
  // The slice that does not hold a.pdf gives an empty report, and the one that holds it gives one
  // line.
  const int slice = ShardOf("a.pdf", 2);
  struct Case {
    std::vector<std::string> args;
    std::string input;  // a file given as the standard input
    int status;
    int lines;
  };
  // A document named directly is sliced too: the third row expects one line only when a.pdf falls
  // in slice 2, the bool giving 1 or 0. An empty standard input and a missing file fail with 1,
  // yet leave an empty report.
  const Case cases[] = {
      {{"--shard", std::to_string(3 - slice) + "/2", "tree"}, "", 0, 0},
      {{"--shard", std::to_string(slice) + "/2", "tree"}, "", 0, 1},
      {{"--shard", "2/2", "tree/a.pdf"}, "", 0, ShardOf("a.pdf", 2) == 2},
      {{"-"}, "empty", 1, 0},
      {{"missing.pdf"}, "", 1, 0},
  };
  t.dir.write("empty", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    fs::remove(t.dir.file("r.jsonl"));
    std::vector<std::string> args{"--convert", "-m", "gflax", "--resolution", "10", "-o", "out", "--report", "r.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = t.finish(t.start(args, "run", false, c.input));
    EXPECT_EQ(o.status, c.status) << o.err;
    // The report file must exist even when it has no line.
    ASSERT_TRUE(fs::is_regular_file(t.dir.file("r.jsonl"))) << o.err;
    const std::string report = test::ReadFile(t.dir.file("r.jsonl"));
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), c.lines) << report;
  }
}

// A file name may hold any bytes: the terminal shows its control characters and broken bytes
// escaped instead of obeying them, the report keeps its exact bytes, the pages take them as
// they are, and a name that starts with a dot still gives visible pages.
TEST(CommandLineTest, AnyFileNameIsShownSafelyReportedExactlyAndGivesVisiblePages) {
  Terminal t;
  const std::string plain = t.pdf("plain.pdf", 2);
  // The names hold a colour escape, a title-setting escape and bytes that are no UTF-8.
  const std::string red = "\x1b[31mred", titled = "\x1b]0;owned\x07" "t", latin = "caf\xe9\xff";
  fs::create_directories(t.dir.file("names"));
  for (const std::string& stem : {red, titled, latin}) fs::copy_file(plain, t.dir.file("names/" + stem + ".pdf"));
  // A name that is only a dot and an extension, and one that is only dots, still give visible page
  // names.
  fs::copy_file(plain, t.dir.file("names/.pdf"));
  fs::copy_file(plain, t.dir.file("names/..."));
  const Outcome o = t.run({"--convert", "-m", "gflax", "--resolution", "10", "--pages", "1", "--jobs", "1", "-o", "out",
                           "--report", "r.jsonl", "names", "names/.pdf", "names/..."});
  EXPECT_EQ(o.status, 0) << o.err;
  // None of the escape or broken bytes may reach the terminal unescaped.
  EXPECT_EQ(o.err.find_first_of("\x1b\x07\xe9\xff"), std::string::npos)
      << "nothing for the terminal to obey: " << o.err;
  // The terminal shows each such byte as \xNN. ".pdf" gives pdf1.bmp, and "...", which has no stem
  // to take, gives page1.bmp.
  for (const char* shown :
       {"\\x1b[31mred.pdf: \\x1b[31mred1.bmp\n", "\\x1b]0;owned\\x07t.pdf: \\x1b]0;owned\\x07t1.bmp\n",
        "caf\\xe9\\xff.pdf: caf\\xe9\\xff1.bmp\n", "4/5 .pdf: pdf1.bmp\n", "5/5 ...: page1.bmp\n"})
    EXPECT_NE(o.err.find(shown), std::string::npos) << shown << " in " << o.err;
  // The pages keep the names' raw bytes. Sorted by byte, red comes before titled, since '[' is
  // 0x5b and ']' is 0x5d, and both come before latin, since ESC is 0x1b and 'c' is 0x63.
  EXPECT_EQ(t.outputs(), (std::vector<std::string>{red + "1.bmp", titled + "1.bmp", latin + "1.bmp", "page1.bmp",
                                                   "pdf1.bmp"}))
      << "the pages take the names' own bytes";
  const std::string report = test::ReadFile(t.dir.file("r.jsonl"));
  EXPECT_NE(report.find("{\"input\":\"" + t.dir.file("names/caf\\udce9\\udcff.pdf") + "\""), std::string::npos)
      << report;
  EXPECT_NE(report.find("\"" + t.dir.file("out/caf\\udce9\\udcff1.bmp") + "\""), std::string::npos) << report;
  EXPECT_NE(report.find("{\"input\":\"" + t.dir.file("names/\\u001b[31mred.pdf") + "\""), std::string::npos) << report;

  // Every method and every way of naming pages takes the stem of a name that starts with a dot.
  const std::pair<std::vector<std::string>, std::vector<std::string>> methods[] = {
      {{"-m", "ghostscript"}, {"pdf-001.bmp", "pdf-002.bmp"}},
      {{"-m", "bw"}, {"pdf-001.bmp", "pdf-002.bmp"}},
      {{"-m", "acrobat"}, {"pdf_Page_1.bmp", "pdf_Page_2.bmp"}},
      {{"-m", "gflax", "--pages", "2"}, {"pdf1.bmp", "pdf2.bmp"}},
      {{"-m", "ghostscript", "--format", "tiff", "--multipage"}, {"pdf.tif"}},
      {{"-m", "ghostscript", "--name", "{name}_{page}"}, {"pdf_1.bmp", "pdf_2.bmp"}},
  };
  for (const auto& [method, pages] : methods) {
    SCOPED_TRACE(testing::PrintToString(method));
    fs::remove_all(t.dir.file("out"));
    fs::create_directories(t.dir.file("out"));
    std::vector<std::string> args{"--convert", "--resolution", "10", "-o", "out"};
    args.insert(args.end(), method.begin(), method.end());
    args.push_back("names/.pdf");
    const Outcome one = t.run(args);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(t.outputs(), pages);
  }
}

// A session that ends (logout) or a kill: the window goes as when it is closed, and its work
// folder and the converters' keeper with it.
TEST(WindowEndTest, TermAndHangUpEndTheWindowAsClosingItDoes) {
  Terminal t;
  ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  t.pdf("one.pdf", 1);
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // The work folders are emptied before each signal, so the one folder that appears is this
    // window's.
    fs::remove_all(t.workFolders());
    const pid_t window = t.start({});
    std::string instance;
    // The window's instance folder is the entry that appears under the work folders.
    ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(t.workFolders(), ec)) instance = e.path().string();
      return !instance.empty();
    }));
    // A converter's keeper in it, as a conversion leaves one.
    const std::string ps = instance + "/ps";
    // The converter's files are copied into the instance folder, and Ghostscript is run there
    // once, so it leaves a keeper in the instance folder as a conversion would.
    fs::copy(BUILD_DIR "/ps", ps, fs::copy_options::recursive);
    fs::copy_file(t.dir.file("one.pdf"), ps + "/current.pdf");
    ASSERT_EQ(test::RunProgram({ps + "/gswin32c", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg",
                                "-sOutputFile=current-%03d.jpg", "current.pdf"},
                               ps),
              0);
    ASSERT_FALSE(ProcessesIn(ps, "/gskeeper").empty());

    ::kill(window, signal);
    // The window gets ten seconds to end. If it has not ended, it is killed and reaped, and the
    // empty status then fails the check below.
    const std::optional<int> status = WaitForExitUntil(window, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (!status) {
      ::kill(window, SIGKILL);
      WaitForExit(window);
    }
    EXPECT_EQ(status, 0);
    // The instance folder must be gone, and the keeper within five seconds of it.
    EXPECT_TRUE(fs::is_empty(t.workFolders())) << "its work folder went with it";
    EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return ProcessesIn(t.workFolders(), "/gskeeper").empty(); }));
  }
}

}  // namespace
}  // namespace rastelle
