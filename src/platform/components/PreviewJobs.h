// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview's jobs: pages drawn, counted and measured for a look before converting, a step
// at a time: each step only looks whether the child has answered and asks the next thing, so
// the window never waits.
// The page renderer comes from the program's pool; Ghostscript pages from gswin32c, within
// the limits of every converter. A job that is dropped stops its child.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PreviewDrawings.h"
#include "platform/components/RendererPool.h"

namespace rastelle {

class PreviewJob {
 public:
  virtual ~PreviewJob() = default;
  // Does what can be done without waiting; true when the job has ended and may deliver.
  virtual bool step() = 0;
  // Calls the job's answer, once.
  virtual void deliver() = 0;
};

struct PreviewSetup {
  std::shared_ptr<RendererPool> renderers;
  std::string ghostscript;                 // gswin32c
  std::function<std::string()> folder;     // a private folder for the pages Ghostscript leaves
};

std::unique_ptr<PreviewJob> MakePreviewJob(const PreviewSetup& setup, const PageDrawingRequest& request,
                                           PreviewDrawings::Drawn done);
std::unique_ptr<PreviewJob> MakeCountingJob(const PreviewSetup& setup, const std::string& pdf,
                                            const std::string& password, PreviewDrawings::Counted done);
std::unique_ptr<PreviewJob> MakeMeasuringJob(const PreviewSetup& setup, PageDrawingRequest request,
                                             PreviewDrawings::Measured done);

// A page box's width and height in points (1/72 inch).
struct PagePoints {
  double width = 0, height = 0;
};

// The drawing as the run would write it: the picture at the depth asked, the written page's
// size in pixels at the output resolution and its bytes in the format asked (exact for a
// bitmap, the picture's own bytes scaled up for the other formats). The size is exact given
// the box the drawer draws (`drawnBox`: the renderer's crop box, Ghostscript's media box),
// else the drawing's scaled. `scratch` is a folder for a file measured there.
PageDrawing Finished(const Bitmap& drawn, const PageDrawingRequest& request, const std::string& scratch,
                     const std::optional<PagePoints>& drawnBox = std::nullopt);

}  // namespace rastelle
