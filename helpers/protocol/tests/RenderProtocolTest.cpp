// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's messages as they travel: each read back as it was written, one after the
// other, and a stream that breaks off or claims too much read as no message.
#include "protocol/RenderProtocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fakes/TestEnvironment.h"

namespace rastelle::render {
namespace {

using test::TempDir;

// A file holding `bytes`, open for reading from its start.
class Stream {
 public:
  explicit Stream(const std::string& bytes) {
    fd_ = ::open(dir_.file("stream").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_TRUE(WriteAll(fd_, bytes));
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~Stream() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  TempDir dir_;
  int fd_ = -1;
};

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 24 & 0xFF)};
}

TEST(RenderProtocolTest, MessagesComeBackAsTheyWereSentOneAfterTheOther) {
  const std::vector<Message> messages = {
      {},
      {""},
      {kReady},
      {"open", "/a folder/\xc3\xa9t\xc3\xa9 \"x\".pdf", "a password"},
      {"save", std::string("\0\xff\n\r", 4), ""},
      {std::string(1 << 20, 'x')},           // the longest field
      std::vector<std::string>(256, "page"),  // the most fields
  };
  std::string bytes;
  for (const Message& m : messages) bytes += Encoded(m);
  const Stream stream(bytes);
  for (const Message& m : messages) {
    const std::optional<Message> read = ReadMessage(stream.fd());
    ASSERT_TRUE(read) << m.size() << " fields";
    EXPECT_TRUE(*read == m) << m.size() << " fields";
  }
  EXPECT_FALSE(ReadMessage(stream.fd())) << "the end of the stream";
}

TEST(RenderProtocolTest, EachFieldTravelsAfterItsLengthAndTheCountComesFirst) {
  EXPECT_EQ(Encoded({"ok", "7"}), Le32(2) + Le32(2) + "ok" + Le32(1) + "7");
  EXPECT_EQ(Encoded({}), Le32(0));
}

TEST(RenderProtocolTest, AStreamThatBreaksOffOrClaimsTooMuchIsNoMessage) {
  const std::string whole = Encoded({"load", "3", "300"});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"half a count", Le32(1).substr(0, 2)},
      {"a count without its fields", Le32(1)},
      {"a field shorter than its length", Le32(1) + Le32(5) + "shor"},
      {"the last field cut", whole.substr(0, whole.size() - 1)},
      {"more than 256 fields", Le32(257) + std::string(257 * 4, '\0')},
      {"a field over a megabyte", Le32(1) + Le32((1 << 20) + 1) + std::string((1 << 20) + 1, 'x')},
  };
  for (const Case& c : cases) {
    const Stream stream(c.bytes);
    EXPECT_FALSE(ReadMessage(stream.fd())) << c.what;
  }
}

}  // namespace
}  // namespace rastelle::render
