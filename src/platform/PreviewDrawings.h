// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview's pages, drawn for a look before converting: by a renderer child within its
// limits, never in the window's process, and never waited for. The answer comes later, from
// the event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/PageLook.h"
#include "platform/Pictures.h"

namespace rastelle {

// Which program draws the page: the page renderer (poppler) or Ghostscript.
enum class PageDrawer { Renderer, Ghostscript };

struct PageDrawingRequest {
  std::string pdf;
  int page = 1;                 // 1-based
  int dotsPerInch = 72;         // the picture's resolution
  PageDrawer drawer = PageDrawer::Renderer;
  bool blackAndWhite = false;   // drawn in grey, then each pixel black or white at the middle grey
  bool smooth = false;          // Ghostscript anti-aliases text and line art
  bool lossless = false;        // the method hands its pages over exactly, not as its JPEGs
  PageOutput output;            // the picture comes at this depth, reduced to 1 bit as it says; its
                                // bytes are measured in this format
  int quality = 85;             // of a JPEG
  int outputDotsPerInch = 0;    // the resolution the page will be written at; 0: the picture's
  std::string password;         // the document's, when it needs one: in memory only, never shown
  PageLook look;                // the page box drawn, and a transparent ground (the picture then 32 bits)
  int fitWidth = 0, fitHeight = 0;  // the written page fits so many pixels; 0: as the resolution makes it
  bool operator==(const PageDrawingRequest&) const = default;
};

struct PageDrawing {
  Picture picture;              // at the depth asked; empty when the page could not be drawn
  std::string failure;          // why not
  int pages = 0;                // the document's page count, where the drawer told it
  int outputWidth = 0, outputHeight = 0;  // the written page's size in pixels
  std::uint64_t outputBytes = 0;          // its file's size: exact for a bitmap, else estimated
};

// A drawing or count going on; destroying it cancels it (its child is stopped) and its
// answer never comes.
class PendingDrawing {
 public:
  virtual ~PendingDrawing() = default;
};

class PreviewDrawings {
 public:
  virtual ~PreviewDrawings() = default;
  using Drawn = std::function<void(const PageDrawing&)>;
  using Counted = std::function<void(int pages, const std::string& failure)>;
  using Measured = std::function<void(std::uint64_t bytes, const std::string& failure)>;
  // Starts drawing the page; `done` is called once, later, unless the drawing is dropped first.
  virtual std::unique_ptr<PendingDrawing> draw(const PageDrawingRequest& request, Drawn done) = 0;
  // Starts counting the document's pages, opened with `password` when it needs one; the same rules.
  virtual std::unique_ptr<PendingDrawing> count(const std::string& pdf, const std::string& password, Counted done) = 0;
  // Starts measuring the file a run writes of the page: drawn at the output resolution, handed
  // over as the method hands it over and written as the run writes it; the same rules.
  virtual std::unique_ptr<PendingDrawing> measure(const PageDrawingRequest& request, Measured done) = 0;
};

}  // namespace rastelle
