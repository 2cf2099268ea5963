// SPDX-License-Identifier: GPL-3.0-or-later
// rastelle-render as the program meets it: started on a socket, asked in the renderer's
// messages, answering each request, and still serving after a document it could not open.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "pages/Jpeg.h"
#include "protocol/RenderProtocol.h"
#include "sys/Io.h"
#include "sys/Spawn.h"

namespace rastelle::render {
namespace {

namespace fs = std::filesystem;

// A renderer started as the program starts one: requests on its standard input, a socket.
struct Renderer {
  Fd channel;
  pid_t pid = -1;
  Renderer() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    channel = Fd(ends[0]);
    SpawnRequest request{{RENDER_PATH}, ""};
    request.stdinFd = ends[1];
    pid = Spawn(request);
    ::close(ends[1]);
  }
  ~Renderer() {
    channel = Fd();  // the end of the requests ends it
    EXPECT_EQ(WaitForExit(pid), 0);
  }
  Message ask(const Message& request) {
    EXPECT_TRUE(WriteMessage(channel.get(), request));
    return ReadMessage(channel.get()).value_or(Message{"<nothing>"});
  }
};

// The pixels of a saved page, and the resolution it says.
Bitmap SavedPage(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  return DecodeJpeg({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(RenderServerTest, AnswersEachRequestAndServesOnAfterADocumentItCannotOpen) {
  test::TempDir dir;
  const std::string good = dir.file("good.pdf"), junk = dir.file("junk.pdf");
  ASSERT_TRUE(test::MakePdf(good, 3));
  dir.write("junk.pdf", "%PDF-1.4\nnot a document at all\n");
  Renderer r;
  ASSERT_EQ(ReadMessage(r.channel.get()), Message{kReady});

  struct Step {
    Message request;
    std::vector<std::string> answer;  // its first fields
  };
  const Step steps[] = {
      {{"open", dir.file("missing.pdf")}, {kFail}},
      {{"open", junk}, {kFail}},
      {{"open", good}, {kOk, "3"}},
      {{"load", "4", "72"}, {kFail}},
      {{"load", "2", "72"}, {kOk}},
      {{"save", dir.file("page2.jpg"), "85"}, {kOk}},
      {{"export", dir.path(), "good", "36", "85", "1,3"}, {kPage}},
  };
  std::vector<std::string> exportedPages;
  for (const Step& step : steps) {
    const Message answer = r.ask(step.request);
    ASSERT_GE(answer.size(), step.answer.size()) << testing::PrintToString(step.request);
    EXPECT_EQ(Message(answer.begin(), answer.begin() + static_cast<long>(step.answer.size())), step.answer)
        << testing::PrintToString(step.request) << " answered " << testing::PrintToString(answer);
    if (answer.size() == 2 && answer.front() == kPage) exportedPages.push_back(answer[1]);
  }
  // The export goes on page by page to its last answer; two pages may be drawn side by side,
  // so they may come in either order.
  const Message second = ReadMessage(r.channel.get()).value_or(Message{"<nothing>"});
  ASSERT_EQ(second.size(), 2u) << testing::PrintToString(second);
  EXPECT_EQ(second.front(), kPage);
  exportedPages.push_back(second[1]);
  std::sort(exportedPages.begin(), exportedPages.end());
  EXPECT_EQ(exportedPages, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(ReadMessage(r.channel.get()), Message{kOk});
  EXPECT_EQ(r.ask({"close"}), Message{kOk});

  const Bitmap page = SavedPage(dir.file("page2.jpg"));
  EXPECT_EQ(page.width, 612) << "Letter at 72 dpi";
  EXPECT_EQ(page.height, 792);
  for (const char* exported : {"good_Page_1.jpg", "good_Page_3.jpg"}) {
    const Bitmap half = SavedPage(dir.file(exported));
    EXPECT_EQ(half.width, 306) << exported << " at 36 dpi";
  }
  EXPECT_FALSE(fs::exists(dir.file("good_Page_2.jpg"))) << "only the pages asked for";
}

}  // namespace
}  // namespace rastelle::render
