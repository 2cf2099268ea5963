// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The example PDFs that come with the program, recorded once in the settings store.

#include <string>

#include "controls/Controls.h"
#include "input/FileList.h"
#include "support/Context.h"

namespace rastelle {

inline constexpr const char* kSampleKey = "quorlend";

// The program's keyed coder, byte by byte: every byte 1 to 255 maps to a byte 1 to 255.
// Both let the window handle its events once per byte.
std::string EncodeWithKey(Context& ctx, const std::string& text, const std::string& key);
std::string DecodeWithKey(Context& ctx, const std::string& text, const std::string& key);

// Stores the list of the files now in the samples folder.
void RecordSampleFiles(Context& ctx);

class SampleFiles {
 public:
  SampleFiles(Context& ctx, ListView& listView, FileList& list) : ctx_(ctx), listView_(listView), list_(list) {}
  void SamplesButton_Click();
  void AddSampleFiles();

 private:
  Context& ctx_;
  ListView& listView_;
  FileList& list_;
};

}  // namespace rastelle
