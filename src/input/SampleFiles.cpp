// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/SampleFiles.h"

#include "base/PathSeparator.h"
#include "platform/Environment.h"
#include "platform/Shell.h"
#include "platform/Ui.h"
#include "support/ErrorReport.h"
#include "support/FileHelpers.h"
#include "support/Launch.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/PathHelpers.h"
#include "support/Settings.h"

namespace rastelle {

namespace {

// Shifted values wrap within 1 to kCodeRange. For example, byte 200 shifted by 100 gives 300-255 =
// 45, and decoding 45-100 = -55 gives -55+255 = 200.
constexpr int kCodeRange = 255;
constexpr char kPathDelimiter = '|';

// The samples are read from a folder under the program folder, both when recording and when
// opening it.
std::string SamplesFolder(Context& ctx) { return ctx.sys.env.programFolder() + kSep + "Samples"; }

// Each byte shifted by the key's bytes in turn, wrapping within 1 to 255.
std::string Shift(Context& ctx, const std::string& text, const std::string& key, int direction) {
  std::string out;
  out.reserve(text.size());
  std::size_t k = 0;
  for (unsigned char c : text) {
    ctx.sys.ui.doEvents();
    // Each text byte takes the next key byte in turn, and the key index wraps back to the start
    // after the last key byte.
    const int shift = key.empty() ? 0 : static_cast<unsigned char>(key[k]);
    k = key.empty() ? 0 : (k + 1) % key.size();
    int v = c + direction * shift;
    if (v > kCodeRange) v -= kCodeRange;
    if (v < 1) v += kCodeRange;
    out.push_back(static_cast<char>(v));
  }
  return out;
}

}  // namespace

std::string EncodeWithKey(Context& ctx, const std::string& text, const std::string& key) {
  return Shift(ctx, text, key, +1);
}

std::string DecodeWithKey(Context& ctx, const std::string& text, const std::string& key) {
  return Shift(ctx, text, key, -1);
}

// The full paths of the samples folder's files are joined with '|' and stored in encoded form
// under the snapshot key.
void RecordSampleFiles(Context& ctx) {
  const std::string folder = SamplesFolder(ctx);
  std::string plain;
  for (const std::string& name : ListFolderFiles(ctx, folder, "*.*")) {
    if (!plain.empty()) plain += kPathDelimiter;
    plain += folder + kSep + name;
  }
  SaveSetting(ctx, key::kSnapshot, EncodeWithKey(ctx, plain, kSampleKey));
}

void SampleFiles::AddSampleFiles() {
  // The setting is decoded with the same key it was encoded with, then split back on '|'.
  const std::string plain = DecodeWithKey(ctx_, GetSetting(ctx_, key::kSnapshot, "False"), kSampleKey);
  for (const std::string& path : SplitText(plain, kPathDelimiter))
    if (HasFile(ctx_, path) && !FindInList(listView_, path)) list_.Append(path);
  const MsgResult answer = MsgBox(ctx_,
                                  "Would you like this software to open the folder where these sample files are "
                                  "stored (so that you can view them before working with them)?",
                                  MsgButtons::YesNo);
  // The folder path is quoted and ends in the separator.
  if (answer == MsgResult::Yes)
    ctx_.sys.shell.execute("", "\"" + SamplesFolder(ctx_) + kSep + "\"", "", kSepText, kShowNormal);
}

void SampleFiles::SamplesButton_Click() {
  Guard g(ctx_, location::kSamplesClick);
  // Any failure inside AddSampleFiles is reported by the Guard under step 100.
  g.step(100, [&] { AddSampleFiles(); });
}

}  // namespace rastelle
