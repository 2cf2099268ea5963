// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program is asked to do by its arguments: open the window (with files to add),
// print its usage or version, or convert without a window.

#include <optional>
#include <string>
#include <vector>

#include "base/Shard.h"
#include "output/OutputChoices.h"

namespace rastelle {

struct CommandLine {
  enum class Mode { Window, Help, Version, Convert, Error };
  Mode mode = Mode::Window;
  std::string error;                // what is wrong with the arguments (Mode::Error)
  std::vector<std::string> inputs;  // files and folders, in the order given; "-" the standard input
  std::vector<std::string> toolkit;  // the window toolkit's own options (-style Fusion), as given

  // Conversion options; what is not given keeps its built-in default (its saved setting with
  // useSettings).
  std::optional<std::string> method;  // "1" to "4", the stored method codes
  std::optional<int> quality;
  std::optional<int> firstPageOnly;   // 1 first page only, 0 all pages
  std::optional<std::string> pages;
  std::optional<std::string> resolution;
  std::optional<std::string> output;
  bool besideSource = false;
  bool quiet = false;
  bool useSettings = false;     // the window's saved settings stand for every option not given
  bool ignoreSettings = false;  // the built-in defaults do, as without useSettings (an older option)

  // Output choices; the same.
  std::optional<ImageFormat> format;
  std::optional<int> depth;
  std::optional<ExistingFiles> existing;
  std::optional<std::string> pageRange;
  std::optional<std::string> nameTemplate;
  std::optional<std::string> report;  // a file for the report's lines; "-" the standard output
  std::optional<std::string> passwordFile;  // the documents' password is its first line
  std::optional<int> turn;                   // --rotate: degrees clockwise
  std::optional<PixelFit> fit;               // --scale-to, --size: pixels each page fits within
  std::optional<PageBox> box;                // --box: the page box drawn
  bool transparent = false;
  bool multipage = false, lossless = false, smooth = false, mirror = false, threshold = false;

  // How the run is spread: documents at once, the slice of the inputs this run takes.
  std::optional<int> jobs;
  std::optional<Shard> shard;
  // A folder watched: every PDF that comes into its tree converted once it is whole, until
  // the program is stopped.
  std::optional<std::string> watch;
  // How long, in seconds, a watched file whose writer the system cannot tell must stay unchanged.
  std::optional<int> settle;
  // A copy started by a run to convert the documents it is fed on its standard input.
  bool worker = false;
  std::vector<std::string> args;  // as given, for the workers
  std::vector<std::string> warnings;  // what the arguments ask that is worth a word, such as an old option name
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text of --help.
std::string UsageText();
// "rastelle-studio 1.0"
std::string VersionText();

}  // namespace rastelle
