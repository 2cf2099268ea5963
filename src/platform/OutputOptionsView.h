// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Output Options dialog as the window shows it: the fields as texts the user edits, what
// is wrong with them, and the preview. The program's side decides everything; the dialog
// shows it and passes every edit on.

#include <functional>
#include <string>
#include <vector>

#include "platform/Pictures.h"

namespace rastelle {

// The fields, as the command line spells their values.
struct OutputOptionsFields {
  std::string format = "bmp";      // bmp, png, tiff, jpeg
  bool multipage = false;
  std::string depth;               // empty: as the page comes; 24, 8, 1, auto
  bool threshold = false;          // at 1 bit, cut at the middle grey, not dithered
  bool lossless = false;
  bool smooth = false;
  std::string resolution;          // empty: each method's own
  std::string size;                // empty: as the resolution makes the pages; 1200 (the longer side), 800x600
  std::string box;                 // empty: the box the method draws; media, crop, bleed, trim, art
  bool transparent = false;        // what the page does not paint stays transparent
  std::string pageRange;
  std::string nameTemplate;
  std::string existing = "replace";  // replace, skip, keep-both
  bool mirrorFolders = false;
  bool operator==(const OutputOptionsFields&) const = default;
};

enum class OutputField { Format, Multipage, Depth, Threshold, Lossless, Smooth, Resolution, Size, Box, Transparent,
                         PageRange, NameTemplate, Existing, MirrorFolders };

// A choice of a list field: its value and how the dialog names it.
struct FieldChoice {
  std::string value;
  std::string text;
};

struct PreviewShown {
  Picture picture;           // empty while drawing or when unavailable
  std::string status;        // "Drawing page 2…", "Preview unavailable: …"; empty with a picture
  std::string title;         // "report.pdf, page 2 of 5"
  std::string sizes;         // output size, bytes of the page, estimate for the list
  bool canGoBack = false, canGoOn = false;  // to the previous and next chosen page
};

class OutputOptionsPresenter {
 public:
  virtual ~OutputOptionsPresenter() = default;
  virtual std::vector<FieldChoice> choicesOf(OutputField field) const = 0;
  virtual const OutputOptionsFields& fields() const = 0;
  // Every edit, as it happens.
  virtual void edit(const OutputOptionsFields& fields) = 0;
  // What is wrong with a field's value, empty when nothing; and whether the field applies.
  virtual std::string problemAt(OutputField field) const = 0;
  virtual bool applies(OutputField field) const = 0;
  // Whether OK may store the fields.
  virtual bool acceptable() const = 0;
  // The name the page file of page 1 of the selected list file would get.
  virtual std::string nameShown() const = 0;
  virtual const PreviewShown& preview() const = 0;
  // The picture's box on the screen, in device pixels: the preview is drawn to fill it.
  virtual void setPictureBox(int width, int height) = 0;
  virtual void previousPage() = 0;
  virtual void nextPage() = 0;
  // OK: stores the fields.
  virtual void accept() = 0;
  // Restore Defaults: the fields to their defaults, and the stored choices removed.
  virtual void restoreDefaults() = 0;
  // Cancel, or the dialog closed: whatever is drawing is dropped.
  virtual void close() = 0;
  // Told when something shown changed without an edit (a picture arrived).
  std::function<void()> changed;
};

}  // namespace rastelle
