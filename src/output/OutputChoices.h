// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The choices of how pages are written beyond the usual bitmaps: format, depth, lossless and
// smoothed pages, resolution, page ranges, names, existing files, mirrored folders. At their
// defaults a run writes exactly the usual pages.

#include <optional>
#include <string>
#include <string_view>

#include "base/PageLook.h"
#include "platform/Pictures.h"

namespace rastelle {

enum class ExistingFiles { Replace, Skip, KeepBoth };

inline constexpr int kMinResolution = 10;
inline constexpr int kMaxResolution = 2400;
// The longest side a page may be asked to fit, in pixels.
inline constexpr int kMaxFitSide = 10000;

// Pages fitted within a box of pixels, their shape kept: the longer side of a page N pixels
// is a box of N by N. A box of 0 by 0: the pages are as large as the resolution makes them.
struct PixelFit {
  int width = 0, height = 0;
  explicit operator bool() const { return width > 0 && height > 0; }
  bool operator==(const PixelFit&) const = default;
};

struct OutputChoices {
  PageOutput page;                 // format and depth
  bool multipage = false;          // one file per document (TIFF only)
  bool lossless = false;           // the renderers hand over lossless pages, not JPEGs
  bool smooth = false;             // text and line art anti-aliased
  int resolution = 0;              // dots per inch for every method; 0: each method's own
  std::string pageRange;           // empty: each method's own pages
  std::string nameTemplate;        // empty: the usual names
  ExistingFiles existing = ExistingFiles::Replace;
  bool mirrorFolders = false;      // an added folder's subfolders repeated under the output folder
  int turn = 0;                    // degrees clockwise beyond what the PDF shows: 0, 90, 180 or 270
  PixelFit fit;                    // in place of the resolution: each page as large as fits the box
  PageLook look;                   // the page box drawn, and a transparent ground
  bool operator==(const OutputChoices&) const = default;
};

// The values as the command line and the settings file spell them.
std::optional<ImageFormat> FormatFromText(std::string_view text);  // "bmp", "png", "tiff", "jpeg"
std::string FormatText(ImageFormat format);
std::string FormatExtension(ImageFormat format);                  // ".bmp", ".png", ".tif", ".jpg"
std::optional<int> DepthFromText(std::string_view text);          // "24", "8", "1", "auto"
std::string DepthText(int depth);                                  // "" for kDepthAsItComes
std::optional<ExistingFiles> ExistingFromText(std::string_view text);  // "replace", "skip", "keep-both"
std::string ExistingText(ExistingFiles existing);
std::optional<bool> SwitchFromText(std::string_view text);        // "True", "False"
std::string SwitchText(bool on);
std::optional<int> ResolutionFromText(std::string_view text);     // a whole number, 10 to 2400
std::optional<int> TurnFromText(std::string_view text);           // "0", "90", "180", "270"
std::optional<PixelFit> FitFromText(std::string_view text);       // "800x600", or "1200" for 1200x1200
std::string FitText(const PixelFit& fit);                         // "" for no box

// Why the choices cannot go together (for example a kept JPEG at 1 bit), as one line; empty
// when they can. Each part's own value is checked where it is read.
std::string ConflictIn(const OutputChoices& choices);

}  // namespace rastelle
