// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/PdfPages.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <new>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "protocol/RenderLimits.h"

namespace rastelle {
namespace {

using test::TempDir;

// The renderer checks every picture against the size its page and resolution give, so that
// size must be exactly poppler's, turned pages and odd sizes included.
TEST(PdfPagesTest, PagesRenderToTheSizeTheirShownSizeAndResolutionGive) {
  TempDir dir;
  test::MakeTurnedPagesPdf(dir.file("turned.pdf"));
  const auto pdf = PdfPages::Open(dir.file("turned.pdf"));
  struct Case {
    int page;
    double width, height;  // as shown, in points
  };
  const Case cases[] = {{1, 612, 792}, {2, 792, 612}, {3, 80, 140.5}};
  for (const Case& c : cases) {
    const auto [width, height] = pdf->pageSize(c.page);
    EXPECT_DOUBLE_EQ(width, c.width) << "page " << c.page;
    EXPECT_DOUBLE_EQ(height, c.height) << "page " << c.page;
    for (double dpi : {72.0, 100.0, 150.0, 301.7}) {
      const RenderedPage page = pdf->render(c.page, dpi);
      EXPECT_EQ(page.width, static_cast<int>(std::lround(width * dpi / 72))) << "page " << c.page << " at " << dpi;
      EXPECT_EQ(page.height, static_cast<int>(std::lround(height * dpi / 72))) << "page " << c.page << " at " << dpi;
    }
  }
}

// Without room for its picture, poppler hands back a blank pixel: the page fails instead.
TEST(PdfPagesTest, APageWithoutMemoryForItsPictureFailsInsteadOfComingOutBlank) {
  TempDir dir;
  ASSERT_TRUE(test::MakePdf(dir.file("letter.pdf"), 1));
  enum Outcome { kFailed = 10, kBlank, kOther };
  const pid_t child = ::fork();
  if (child == 0) {
    const auto pdf = PdfPages::Open(dir.file("letter.pdf"));
    const rlim_t room = OwnMemoryInUse() + (100u << 20);  // a Letter page at 1300 dpi takes 1 GB
    const struct rlimit limit {room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
      const RenderedPage page = pdf->render(1, 1300);
      ::_exit(page.width == 1 ? kBlank : kOther);
    } catch (const std::bad_alloc&) {
      ::_exit(kFailed);
    } catch (...) {
      ::_exit(kOther);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFailed);
}

}  // namespace
}  // namespace rastelle
