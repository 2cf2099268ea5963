// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder on a small file system of its own (a memory file system mounted by the
// test; skipped where the tests may not mount): a long document's pages are held once, not
// twice, and pages that do not fit are reported as a full disk naming the folder, never as
// a document without pages.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "convert/ConvertRun.h"
#include "fakes/Conversion.h"
#include "fakes/Fixtures.h"
#include "support/Locations.h"

namespace rastelle {
namespace {

using test::Conversion;
namespace fs = std::filesystem;

// Pages of a few hundred random coloured squares: JPEGs of about a megabyte each.
bool MakeBusyPdf(const std::string& path, int pages) {
  const std::string ps = path + ".ps";
  std::ofstream(ps) << "%!PS\n<< /PageSize [612 792] >> setpagedevice 1 srand\n"
                    << pages
                    << " { 1 1 3000 { pop rand 1000 mod 1000 div rand 1000 mod 1000 div rand 1000 mod 1000 div "
                       "setrgbcolor rand 612 mod rand 792 mod 12 12 rectfill } for showpage } repeat\n";
  return test::RunProgram({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                           "-sOutputFile=" + path, ps}) == 0;
}

std::uintmax_t FolderBytes(const std::string& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) bytes += e.file_size();
  return bytes;
}

// The run's temporary folder on a memory file system of `bytes`.
struct SmallTemp : Conversion {
  bool mounted = false;
  explicit SmallTemp(std::uintmax_t bytes) {
    if (::geteuid() != 0) return;
    const std::string size = "size=" + std::to_string(bytes);
    mounted = ::mount("tmpfs", temp.c_str(), "tmpfs", 0, size.c_str()) == 0;
  }
  ~SmallTemp() {
    if (mounted) ::umount2(temp.c_str(), MNT_DETACH);
  }
};

// What the Ghostscript method's pages of `pdf` take, rendered as the method renders them.
std::uintmax_t PageBytes(const std::string& pdf, const std::string& scratch) {
  fs::create_directories(scratch);
  test::RunProgram({"/usr/bin/gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=jpeg", "-dJPEGQ=50",
                    "-r300", "-sOutputFile=" + scratch + "/p-%03d.jpg", pdf});
  const std::uintmax_t bytes = FolderBytes(scratch);
  fs::remove_all(scratch);
  return bytes;
}

TEST(SmallDiskTest, PagesThatFitOnceAreAllConverted) {
  test::TempDir made;
  const std::string pdf = made.file("long.pdf");
  ASSERT_TRUE(MakeBusyPdf(pdf, 12));
  const std::uintmax_t pages = PageBytes(pdf, made.file("scratch"));
  const std::uintmax_t program = FolderBytes(BUILD_DIR "/ps");
  // Room for the converter, the document and its pages once and a half, not twice.
  SmallTemp c(program + fs::file_size(pdf) + pages * 3 / 2);
  if (!c.mounted) GTEST_SKIP() << "no memory file system can be mounted here";
  c.f.Option2.setValue(true);
  c.f.Slider2.setValue(50);
  c.f.ListView1.addItem(pdf);
  c.t.ui.expectBox("Done.");
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out).size(), 12u);
}

struct Method {
  const char* name;
  int option;
  const char* location;
  int line;
  const char* folder;
  std::uintmax_t greyPage;  // what the method renders a page into before its JPEG
};

void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

class FullDiskTest : public testing::TestWithParam<Method> {};

TEST_P(FullDiskTest, PagesThatDoNotFitAreAFullDiskNamingTheFolder) {
  test::TempDir made;
  const std::string pdf = made.file("long.pdf");
  // Enough pages that the room is clearly short of them, whatever the size of the converter
  // (with twelve, a converter's second copy made up for the missing two thirds within kilobytes).
  ASSERT_TRUE(MakeBusyPdf(pdf, 24));
  const std::uintmax_t pages = PageBytes(pdf, made.file("scratch"));
  const std::uintmax_t program = FolderBytes(std::string(BUILD_DIR "/") + GetParam().folder);
  // Room for the converter twice (it is copied afresh while its keeper still runs the old
  // copy), the document, a third of its pages and one grey page as the method renders it.
  SmallTemp c(2 * program + fs::file_size(pdf) + pages / 3 + GetParam().greyPage);
  if (!c.mounted) GTEST_SKIP() << "no memory file system can be mounted here";
  (GetParam().option == 2 ? c.f.Option2 : c.f.Option3).setValue(true);
  c.f.Slider2.setValue(50);
  c.f.ListView1.addItem(pdf);
  c.pdf("after.pdf", 1);
  c.t.ui.expectBox(ErrorReportText("long.pdf: Disk full: no room left in " + c.temp + "/" + GetParam().folder,
                                   GetParam().location, GetParam().line));
  c.t.ui.expectBox("Could not create JPG on " + pdf);
  c.t.ui.expectBox("Done.");
  c.f.PushButton2.click();
  EXPECT_EQ(c.names(c.out), (std::vector<std::string>{"after-001.bmp"})) << "the next document has room again";
  EXPECT_EQ(test::ReadFile(pdf).substr(0, 5), "%PDF-");
}

INSTANTIATE_TEST_SUITE_P(Methods, FullDiskTest,
                         testing::Values(Method{"Ghostscript", 2, location::kGhostscript, 128, "ps", 0},
                                         Method{"BlackWhite", 3, location::kBlackWhite, 120, "bw", 10u << 20}),
                         [](const testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rastelle
