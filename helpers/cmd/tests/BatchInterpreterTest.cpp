// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmd/BatchInterpreter.h"
#include "sys/Spawn.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/AsciiCase.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Runs a batch text with the real interpreter program in the folder; returns its exit code.
int RunBatch(const TempDir& dir, const std::string& text) {
  // The batch file sits in the folder it runs in, so wildcard commands can see job.bat itself.
  dir.write("job.bat", text);
  return test::RunProgram({CMD_PATH, dir.file("job.bat")}, dir.path());
}

TEST(BatchInterpreterTest, DeletesByNameInAnyLetterCaseAndByWildcard) {
  TempDir dir;
  for (const char* name : {"current.pdf", "a-1.jpg", "A-2.JPG", "keep.png"}) dir.write(name, "x");
  // There is no exact current.PDF, so the name reaches current.pdf through the letter-case search.
  // "*.jpg" takes A-2.JPG as well.
  EXPECT_EQ(RunBatch(dir, "del current.PDF\r\nerase /q *.jpg\r\n"), 0);
  EXPECT_FALSE(fs::exists(dir.file("current.pdf")));
  EXPECT_FALSE(fs::exists(dir.file("a-1.jpg")));
  EXPECT_FALSE(fs::exists(dir.file("A-2.JPG")));
  EXPECT_TRUE(fs::exists(dir.file("keep.png")));
  EXPECT_TRUE(fs::exists(dir.file("job.bat")));
}

TEST(BatchInterpreterTest, ExactNamesWinOverOtherLetterCases) {
  TempDir dir;
  dir.write("Report.pdf", "x");
  dir.write("report.pdf", "x");
  // "report.pdf" exists exactly, so Report.pdf is left alone.
  EXPECT_EQ(RunBatch(dir, "del report.pdf\n"), 0);
  EXPECT_TRUE(fs::exists(dir.file("Report.pdf")));
  EXPECT_FALSE(fs::exists(dir.file("report.pdf")));
  // A missing file gets "Could Not Find" and exit code 1.
  EXPECT_EQ(RunBatch(dir, "del missing.pdf\n"), 1);
}

TEST(BatchInterpreterTest, RunsProgramsFromTheFolderThenPathWithQuotedArgumentsUntouched) {
  TempDir dir;
  // tool writes each argument it receives on its own line, which shows how the interpreter split
  // and expanded the command.
  dir.write("tool", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
  dir.write("other.exe", "#!/bin/sh\necho exe > exe.txt\n");
  // Both scripts need execute permission, which runProgram checks before it picks a candidate.
  fs::permissions(dir.file("tool"), fs::perms::owner_all);
  fs::permissions(dir.file("other.exe"), fs::perms::owner_all);
  setenv("RASTELLE_TEST_VALUE", "from env", 1);
  // "@echo off" silences echo, and the rem and :: lines are skipped. "other" resolves to
  // other.exe, and "true" is found through PATH.
  EXPECT_EQ(RunBatch(dir, "@echo off\r\n"
                          "rem a comment\r\n"
                          ":: another\r\n"
                          "TOOL \"a b\" 100%% %RASTELLE_TEST_VALUE% $HOME ;x `id` %NOT_SET_ANYWHERE%end\r\n"
                          "other\r\n"
                          "true\r\n"),
            0);
  // Trace: "a b" stays one argument, and "100%%" gives "100%". The variable expands to "from env"
  // before splitting, so it becomes two arguments. "$HOME", ";x" and "`id`" pass unchanged, and
  // "%NOT_SET_ANYWHERE%end" gives "end".
  EXPECT_EQ(test::ReadFile(dir.file("args.txt")), "a b\n100%\nfrom\nenv\n$HOME\n;x\n`id`\nend\n");
  EXPECT_EQ(test::ReadFile(dir.file("exe.txt")), "exe\n");
  // Every line runs, and the final false sets the result.
  EXPECT_EQ(RunBatch(dir, "true\r\nfalse\r\n"), 1) << "the last command decides";
  EXPECT_EQ(RunBatch(dir, "no-such-program-anywhere\r\n"), 127);
}

TEST(BatchInterpreterTest, FoldersCopiesAndChangingFolder) {
  TempDir dir;
  dir.write("src.txt", "content");
  // After "cd deep", the relative src.txt names deep/src.txt, which the line before copied there.
  EXPECT_EQ(RunBatch(dir, "md \"deep/er\"\r\nmd deep\r\ncopy src.txt deep\r\ncd deep\r\ncopy /y src.txt again.txt\r\n"),
            0)
      << "the second md fails, the rest runs and the last command decides";
  EXPECT_EQ(test::ReadFile(dir.file("deep/src.txt")), "content");
  // Reading through deep/er/.. also proves that both folders exist.
  EXPECT_EQ(test::ReadFile(dir.file("deep/er/../again.txt")), "content");
  dir.write("deep/er/inner/f.txt", "x");
  // rd without /s on a folder with contents gives 145 and keeps the folder.
  EXPECT_EQ(RunBatch(dir, "rd deep\r\n"), 145);
  EXPECT_TRUE(fs::exists(dir.file("deep")));
  EXPECT_EQ(RunBatch(dir, "rmdir /s /q deep\r\n"), 0);
  EXPECT_FALSE(fs::exists(dir.file("deep")));
}

TEST(BatchInterpreterTest, RefusesWhatItDoesNotSupportBeforeRunningAnything) {
  const std::pair<const char*, const char*> cases[] = {
      {"md first\r\ndir | more\r\n", "line 2: pipes"},
      {"md first\r\necho x > out.txt\r\n", "line 2: pipes"},
      {"md first\r\ntype < in.txt\r\n", "line 2: pipes"},
      {"md first\r\nmd a & md b\r\n", "line 2: pipes"},
      {"md first\r\nif exist x md y\r\n", "line 2: 'if' is not supported"},
      {"md first\r\n\r\nfor %%f in (*) do del %%f\r\n", "line 3: 'for' is not supported"},
      {"md first\r\ngoto end\r\n", "line 2: 'goto' is not supported"},
  };
  for (const auto& [text, message] : cases) {
    std::ostringstream out, err;
    cmd::BatchInterpreter interpreter(out, err);
    EXPECT_EQ(interpreter.run(text), 1) << text;
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "") << "nothing ran";
  }
  std::ostringstream out, err;
  cmd::BatchInterpreter interpreter(out, err);
  // The quoted operators pass the check. out then holds the echoed command followed by the text
  // after "echo ".
  EXPECT_EQ(interpreter.run("echo \"a | b > c\"\r\n"), 0) << "quoted text is data";
  EXPECT_EQ(out.str(), "> echo \"a | b > c\"\n\"a | b > c\"\n");
}

TEST(BatchInterpreterTest, ExpandsVariablesAsData) {
  setenv("RASTELLE_TEST_PIPE", "a|b&c", 1);
  // Trace: the pipe value comes out as plain text, "50%%" becomes "50%", the unset variable
  // vanishes before "y", and the final lone '%' is dropped while the space before it stays.
  EXPECT_EQ(cmd::ExpandVariables("x %RASTELLE_TEST_PIPE% 50%% %UNSET_RASTELLE_VAR%y %"), "x a|b&c 50% y ");
  EXPECT_EQ(cmd::ExpandVariables("del *%.jpg"), "del *.jpg") << "a lone '%' goes, the rest of the line stays";
  // Quotes inside a word are removed with the quoted space kept, and a run of blanks separates
  // words.
  EXPECT_EQ(SplitCommandLine("gswin32c -sOutputFile=\"my file.jpg\"  x"),
            (std::vector<std::string>{"gswin32c", "-sOutputFile=my file.jpg", "x"}));
}

// Odd arguments end in the error cmd gives; nothing outside what a command names is touched.
TEST(BatchInterpreterTest, OddArgumentsFailLikeCmdAndNeverHarm) {
  struct Case {
    const char* batch;
    int code;
    // gone is checked through symlink_status, so a removed link counts as gone even while its
    // target still exists.
    std::vector<const char*> gone, kept;  // in the folder ("outside/..." is outside it)
  };
  // Empty "" arguments fail with 1 and touch nothing. rd on link or link/ removes only the link.
  // rd /s on sub removes inner-link without entering outside. "$DIR/keep.txt" becomes an absolute
  // path, too long to count as a switch. "/x" is an invalid switch.
  const Case cases[] = {
      {"del \"\"\r\n", 1, {}, {"keep.txt", "a.jpg"}},
      {"md \"\"\r\n", 1, {}, {}},
      {"rd /s /q \"\"\r\n", 1, {}, {"sub/b.jpg"}},
      {"copy \"\" x.txt\r\n", 1, {}, {}},
      {"del *%.jpg\r\n", 0, {"a.jpg"}, {"keep.txt", "job.bat"}},
      {"rd /s /q link/\r\n", 0, {"link"}, {"outside/precious.txt", "sub/b.jpg"}},
      {"rd /s /q link\r\n", 0, {"link"}, {"outside/precious.txt"}},
      {"rd link\r\n", 0, {"link"}, {"outside/precious.txt"}},
      {"rd /s /q sub\r\n", 0, {"sub/b.jpg", "sub/inner-link"}, {"outside/precious.txt"}},
      {"del $DIR/keep.txt\r\n", 0, {"keep.txt"}, {"a.jpg"}},
      {"copy $DIR/keep.txt copied.txt\r\n", 0, {}, {"keep.txt", "copied.txt"}},
      {"del /x keep.txt\r\n", 1, {}, {"keep.txt"}},
      {"del /q /f a.jpg\r\n", 0, {"a.jpg"}, {"keep.txt"}},
  };
  for (const Case& c : cases) {
    TempDir dir, outside;
    outside.write("precious.txt", "keep");
    dir.write("keep.txt", "x");
    dir.write("a.jpg", "x");
    dir.write("sub/b.jpg", "x");
    // Both links lead to the outside folder, so a command that followed them would reach
    // precious.txt.
    fs::create_directory_symlink(outside.path(), dir.file("link"));
    fs::create_directory_symlink(outside.path(), dir.file("sub/inner-link"));
    std::string batch = c.batch;
    // Only the first "$DIR" is replaced, and each case has at most one.
    if (auto at = batch.find("$DIR"); at != std::string::npos) batch.replace(at, 4, dir.path());
    EXPECT_EQ(RunBatch(dir, batch), c.code) << c.batch;
    auto where = [&](const std::string& name) {
      return name.rfind("outside/", 0) == 0 ? outside.file(name.substr(8)) : dir.file(name);
    };
    for (const char* name : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(where(name)))) << c.batch << name;
    for (const char* name : c.kept) EXPECT_TRUE(fs::exists(where(name))) << c.batch << name;
    // Checked for every case, whatever its exit code.
    EXPECT_EQ(test::ReadFile(outside.file("precious.txt")), "keep") << c.batch;
  }
}

// Batch files made of the commands' words in any order, odd bytes among them: each ends by
// itself, and nothing outside its folder changes. Whatever names a path outside it names one
// inside: "$DIR/" for the root folder (run as root, "rd /s /q /" would empty the machine),
// and %PATH% a path list of folders inside (the machine's would be made into folders).
TEST(BatchInterpreterFuzzTest, ArbitraryBatchFilesStayInTheirFolderAndAlwaysEnd) {
  // The commands come in mixed letter cases, alongside comment forms, "echo." and an unknown
  // program.
  const std::vector<std::string> commands{"del", "erase", "md", "mkdir", "rd", "rmdir", "copy", "echo", "rem",
                                          "@echo off", "::", "zz-not-a-command", "echo.", "DEL", "Rd"};
  // Words include quote fragments, lone and doubled '%', odd bytes, a 300-character name, names
  // such as con and nul, and slash words both allowed and not.
  const std::vector<std::string> words{
      "a.txt", "B.JPG", "sub", "sub/c.jpg", "*", "*.*", "?.txt", "*%.jpg", "%", "%%", "%PATH%", "%a b", "\"\"",
      "\"a b\"", "\"", "/s", "/q", "/f", "/y", "/-y", "/x", "$DIR/", "new", "new/deeper", ".", "~x", "\x01\x7f\xff",
      std::string(300, 'n'), "con", "nul", "a.txt:stream", "*.txt *.jpg"};
  // Link words are mixed in only for commands whose lowered text contains 'd', leaving out md,
  // mkdir and ::; this takes in every form of del, rd and rmdir.
  const std::vector<std::string> linkWords{"link", "link/", "sub/inner"};  // rd and del only
  // A fixed seed builds the same batches on every run, so a failure repeats.
  std::mt19937 random(20261213);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 150; ++round) {
    TempDir dir, outside;
    outside.write("precious.txt", "keep");
    outside.write("inner/more.jpg", "keep");
    dir.write("a.txt", "x");
    dir.write("B.JPG", "x");
    dir.write("sub/c.jpg", "x");
    fs::create_directory_symlink(outside.path(), dir.file("link"));
    fs::create_directory_symlink(outside.file("inner"), dir.file("sub/inner"));
    std::string batch;
    // Each batch has 1 to 6 lines, each with 0 to 3 words and ending in CRLF or LF at random.
    for (int line = 0, lines = 1 + static_cast<int>(random() % 6); line < lines; ++line) {
      const std::string command = pick(commands);
      batch += command;
      const bool linksAllowed = LowerAscii(command).find("d") != std::string::npos && command != "md" &&
                                command != "mkdir" && command != "::";
      for (int w = 0, count = static_cast<int>(random() % 4); w < count; ++w)
        batch += " " + (linksAllowed && random() % 4 == 0 ? pick(linkWords) : pick(words));
      batch += random() % 2 ? "\r\n" : "\n";
    }
    // Every "$DIR" becomes the absolute test folder, so "$DIR/" names that folder and never the
    // root.
    for (std::size_t at; (at = batch.find("$DIR")) != std::string::npos;) batch.replace(at, 4, dir.path());
    dir.write("job.bat", batch);
    SpawnRequest request{{CMD_PATH, dir.file("job.bat")}, dir.path(), false};
    // PATH names only folders inside the test folder, so %PATH% expands to paths there, and
    // program lookup searches there.
    request.environment = {"PATH=" + dir.file("bin") + ":" + dir.file("sub/bin")};
    const pid_t pid = Spawn(request);
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Ending by a signal would mean a crash; every batch must exit by itself.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << batch;
    EXPECT_EQ(test::ReadFile(outside.file("precious.txt")), "keep") << batch;
    EXPECT_EQ(test::ReadFile(outside.file("inner/more.jpg")), "keep") << batch;
    // outside must still hold exactly its two entries, precious.txt and inner, so nothing was
    // created there.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 2) << batch;
  }
}

TEST(GhostscriptBatchTest, TheConversionBatchTurnsAPdfIntoOneJpegPerPage) {
  TempDir dir;
  // The build's ps folder is copied and used as the working folder, which is where runProgram
  // looks for gswin32c first.
  fs::copy(BUILD_DIR "/ps", dir.file("ps"), fs::copy_options::recursive);
  ASSERT_TRUE(test::MakePdf(dir.file("ps/current.pdf"), 3));
  // "%%03d" reaches Ghostscript as "%03d", and "current.PDF" reaches current.pdf only through the
  // letter-case search. The trailing space before CRLF must not disturb the command.
  dir.write("ps/pdf2tiff.bat",
            "gswin32c -dBATCH -dNOPAUSE -sDEVICE=jpeg -dJPEGQ=85 -sOutputFile=current-%%03d.jpg -r300 current.pdf "
            "\r\ndel current.PDF\r\n");
  EXPECT_EQ(test::RunProgram({CMD_PATH, dir.file("ps/pdf2tiff.bat")}, dir.file("ps")), 0);
  for (const char* page : {"current-001.jpg", "current-002.jpg", "current-003.jpg"}) {
    ASSERT_TRUE(fs::exists(dir.file(std::string("ps/") + page))) << page;
    EXPECT_EQ(test::ReadFile(dir.file(std::string("ps/") + page)).substr(0, 3), "\xff\xd8\xff") << "a JPEG";
  }
  // Exactly three pages are made, and the second line deleted the PDF.
  EXPECT_FALSE(fs::exists(dir.file("ps/current-004.jpg")));
  EXPECT_FALSE(fs::exists(dir.file("ps/current.pdf")));
}

}  // namespace
}  // namespace rastelle
