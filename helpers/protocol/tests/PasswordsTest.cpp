// SPDX-License-Identifier: GPL-3.0-or-later
// A process that holds a password leaves no core.
#include "protocol/Passwords.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Even a process that raises its core limit again, as root may, dumps no core once it holds a
// password; and what it starts has no room for one.
TEST(CoreDumpTest, AProcessHoldingAPasswordLeavesNoCore) {
  TempDir dir;
  const test::CoresAllowed cores;
  ASSERT_TRUE(cores.allowed()) << "no process here may dump core: nothing to tell";
  const pid_t child = ::fork();
  if (child == 0) {
    struct rlimit before {};
    ::getrlimit(RLIMIT_CORE, &before);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(2);
    KeepOutOfCoreDumps();
    struct rlimit after {};
    ::getrlimit(RLIMIT_CORE, &after);
    if (after.rlim_cur != 0 || after.rlim_max != 0) ::_exit(3);  // what it starts inherits
    ::setrlimit(RLIMIT_CORE, &before);  // as root may
    ::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_FALSE(WCOREDUMP(status));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace rastelle
