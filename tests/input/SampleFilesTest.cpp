// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/SampleFiles.h"

#include <gtest/gtest.h>

#include "app/Form1.h"
#include "fakes/RecordingShell.h"
#include "fakes/TestEnvironment.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

using test::TempDir;

// expectBox compares the box text, so this question must match the text the button shows, word for
// word.
const std::string kQuestion =
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?";

// The input leaves out byte 0 and covers every other byte twice, which makes 510 bytes. Encoding
// keeps the length and never produces a zero byte, and decoding gives the input back. Each byte
// serves the event pump once each way, so at least 510 × 2 = 1020 pumps.
TEST(SampleCoderTest, EveryByteFrom1To255SurvivesTheRoundTrip) {
  test::TestServices t;
  std::string all;
  for (int c = 1; c <= 255; ++c) all.push_back(static_cast<char>(c));
  all += all;
  // The same key is passed to EncodeWithKey and DecodeWithKey. The round trip holds only for a
  // matching pair.
  const std::string encoded = EncodeWithKey(t.ctx, all, kSampleKey);
  EXPECT_EQ(encoded.size(), all.size());
  EXPECT_EQ(encoded.find('\0'), std::string::npos);
  EXPECT_EQ(DecodeWithKey(t.ctx, encoded, kSampleKey), all);
  EXPECT_GE(t.ui.eventPumps, 1020) << "the window is served once per byte each way";
}

// Each byte is shifted by the key letter at its position, and sums above 255 have 255 taken off.
TEST(SampleCoderTest, ShiftsByTheKeyInTurnAndWrapsBy255) {
  test::TestServices t;
  // 'a' + 'q' = 97 + 113 = 210; 'z' + 'u' = 122 + 117 = 239; 200 + 'o' = 311 - 255 = 56; 'a' + 'q' again after 8.
  EXPECT_EQ(EncodeWithKey(t.ctx, "az\xc8", kSampleKey), "\xd2\xef\x38");
  // The ninth "a" uses the key's first letter again, so it encodes the same as the first.
  EXPECT_EQ(EncodeWithKey(t.ctx, "aaaaaaaaa", kSampleKey).back(), '\xd2') << "the key starts over after 8 letters";
  // An empty input gives an empty output.
  EXPECT_EQ(EncodeWithKey(t.ctx, "", kSampleKey), "");
}

struct Samples {
  test::TestServices t;
  TempDir program;
  test::RecordingShell shell;
  // The recording shell takes the place of t.shell, so opening the folder is recorded instead of
  // performed.
  Context ctx{Services{t.ui, t.store, t.files, t.env, t.pictures, shell, t.components}};
  Form1 window{ctx};
  // The program folder is a temporary one holding a Samples folder with the given files. An empty
  // list leaves that folder empty.
  explicit Samples(std::initializer_list<const char*> names = {"a.pdf", "b.pdf"}) {
    t.env.programDir = program.path();
    std::filesystem::create_directory(program.file("Samples"));
    for (const char* name : names) program.write(std::string("Samples/") + name, "%PDF-1.4");
  }
  std::string sample(const char* name) const { return program.file(std::string("Samples/") + name); }
};

// Form_Load stores the sample paths joined by "|" in encoded form. The stored text has the same
// length as the plain one, differs from it, and decodes back to it.
TEST(SampleFilesTest, StartUpRecordsTheSamplesEncoded) {
  Samples s;
  s.window.Form_Load();
  const std::string plain = s.sample("a.pdf") + "|" + s.sample("b.pdf");
  const std::string stored = s.t.store.get(key::kSnapshot);
  EXPECT_EQ(stored.size(), plain.size());
  EXPECT_NE(stored, plain);
  EXPECT_EQ(DecodeWithKey(s.ctx, stored, kSampleKey), plain);
}

// "b.pdf" is already in the list, so the two clicks add only "a.pdf" after it. Each click still
// asks the question.
TEST(SampleFilesTest, TheButtonAddsEachSampleOnceAndAlwaysAsks) {
  Samples s;
  s.window.Form_Load();
  s.window.ListView1.addItem(s.sample("b.pdf"));  // put in by hand before
  s.t.ui.expectBox(kQuestion, MsgResult::No);
  s.t.ui.expectBox(kQuestion, MsgResult::Yes);
  // The first click is answered No and the second Yes, in the order the boxes were expected.
  s.window.PushButton6.click();
  s.window.PushButton6.click();
  EXPECT_EQ(s.window.ListView1.items(), (std::vector<std::string>{s.sample("b.pdf"), s.sample("a.pdf")}));
  EXPECT_EQ(s.t.ui.boxes[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(s.t.ui.boxes[0].title, "Rastelle");
  ASSERT_EQ(s.shell.calls.size(), 1u) << "the folder opens only on Yes";
  // The shell receives the Samples folder in quotes with its trailing separator, an empty verb and
  // show value 5.
  EXPECT_EQ(s.shell.calls[0].file, "\"" + s.program.file("Samples/") + "\"");
  EXPECT_EQ(s.shell.calls[0].verb, "");
  EXPECT_EQ(s.shell.calls[0].show, 5);
}

// With no samples, start-up stores an empty snapshot, yet the button still asks and adds nothing.
TEST(SampleFilesTest, RemovedSamplesAreSkippedAndAnEmptyFolderRecordsNothing) {
  Samples s({});
  s.window.Form_Load();
  EXPECT_EQ(s.t.store.get(key::kSnapshot), "");
  s.t.ui.expectBox(kQuestion, MsgResult::No);
  s.window.PushButton6.click();
  EXPECT_EQ(s.window.ListView1.count(), 0);
}

TEST(SampleFilesTest, ANonsenseSnapshotAddsNothingButStillAsks) {
  Samples s;
  // A snapshot already stored is kept by Form_Load and not replaced with the folder's files.
  // Decoding it names no files to add.
  s.t.store.set(key::kSnapshot, "hand-edited nonsense|||");
  s.window.Form_Load();
  s.t.ui.expectBox(kQuestion, MsgResult::No);
  s.window.PushButton6.click();
  EXPECT_EQ(s.window.ListView1.count(), 0);
  EXPECT_EQ(s.t.store.get(key::kSnapshot), "hand-edited nonsense|||") << "a recorded list is kept";
}

}  // namespace
}  // namespace rastelle
