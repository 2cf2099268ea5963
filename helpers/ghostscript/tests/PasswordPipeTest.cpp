// SPDX-License-Identifier: GPL-3.0-or-later
// A password goes from process to process on pipes, as an argument file Ghostscript reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "protocol/Passwords.h"
#include "sys/Io.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The password taken off Ghostscript's arguments reads back word for word where gswin32c
// reads it, and opens its document where Ghostscript reads it.
TEST(PasswordPipeTest, APasswordMovedToAPipeReadsBackWordForWordAndOpensItsDocument) {
  TempDir dir;
  const std::string passwords[] = {"plain", "two words", "a \"quoted\" one", "tab\tand\\backslash", "it's 100%"};
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    ASSERT_TRUE(test::MakeEncryptedPdf(dir.file("locked.pdf"), 1, password));
    const std::vector<std::string> args{"/usr/bin/gs",    "-q",  "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pgmraw",
                                        "-r10", "-sOutputFile=page-%d.pgm", "-sPDFPassword=" + password, "locked.pdf"};
    std::vector<std::string> moved = args;
    Fd pipe(MovePasswordToPipe(moved));
    ASSERT_TRUE(pipe);
    EXPECT_EQ(moved[8], "@/dev/fd/" + std::to_string(pipe.get()));
    EXPECT_EQ(moved.size(), args.size());
    EXPECT_EQ(WithArgumentFilesRead(moved), args);

    moved = args;
    pipe.reset(MovePasswordToPipe(moved));
    SpawnRequest ghostscript{moved, dir.path()};
    ghostscript.inherited.push_back(pipe.get());
    fs::remove(dir.file("page-1.pgm"));
    EXPECT_EQ(WaitForExit(Spawn(ghostscript)), 0);
    EXPECT_TRUE(fs::exists(dir.file("page-1.pgm")));
  }
  std::vector<std::string> none{"-q", "@arguments.txt", "document.pdf"};
  EXPECT_EQ(MovePasswordToPipe(none), -1);
  EXPECT_EQ(none, (std::vector<std::string>{"-q", "@arguments.txt", "document.pdf"}));
  EXPECT_EQ(WithArgumentFilesRead(none), none) << "an argument file that cannot be read is Ghostscript's to say";
}

}  // namespace
}  // namespace rastelle
