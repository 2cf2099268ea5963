// SPDX-License-Identifier: GPL-3.0-or-later
// A converter's failure report: each reason a line of its own, added after those before it,
// and a report the disk cannot take said to be missing.
#include "protocol/ConverterReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Each case gets a fresh folder, so the report starts absent and its lines show the order the
// reasons were added.
TEST(ConverterReportTest, EachReasonIsALineAddedAfterThoseBefore) {
  struct Case {
    std::vector<std::string> reasons;
    std::string report;
  };
  const Case cases[] = {
      {{"Ghostscript could not draw it"}, "Ghostscript could not draw it\n"},
      {{"page 3 of 3 was not converted: Ghostscript could not draw it", "Disk full: no room left in /out"},
       "page 3 of 3 was not converted: Ghostscript could not draw it\nDisk full: no room left in /out\n"},
      {{"caf\xc3\xa9 \"quoted\"", ""}, "caf\xc3\xa9 \"quoted\"\n\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& reason : c.reasons) EXPECT_TRUE(ReportConverterFailure(dir.path(), reason)) << reason;
    EXPECT_EQ(test::ReadFile(dir.file(kConverterFailureFile)), c.report);
  }
}

TEST(ConverterReportTest, AReportTheDiskCannotTakeIsSaidToBeMissing) {
  TempDir dir;
  // No folder: the report cannot be opened, and fail() is set.
  EXPECT_FALSE(ReportConverterFailure(dir.file("missing"), "a reason")) << "no folder";
  // /dev/full opens but refuses every write as out of space, so the flush on close fails.
  fs::create_symlink("/dev/full", dir.file(kConverterFailureFile));
  EXPECT_FALSE(ReportConverterFailure(dir.path(), "a reason")) << "a full disk";
}

TEST(ConverterReportTest, NoRoomIsSaidOnlyWhereTheFolderHasLessThanIsNeeded) {
  TempDir dir;
  // Needing nothing always fits.
  EXPECT_EQ(NoRoomReason(dir.path(), 0), "");
  // No file system reports UINTMAX_MAX bytes free, so the reason is always given here.
  EXPECT_EQ(NoRoomReason(dir.path(), UINTMAX_MAX), "Disk full: no room left in " + dir.path());
  // statvfs fails on a missing path, which gives an empty reason.
  EXPECT_EQ(NoRoomReason(dir.file("missing"), UINTMAX_MAX), "") << "a folder that cannot be asked";
}

}  // namespace
}  // namespace rastelle
