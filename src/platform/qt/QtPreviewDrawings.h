// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawings and counts moved on by the window's event loop: a timer gives each a step while
// any is going, and none ever waits for its child.

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/PreviewDrawings.h"
#include "platform/components/PreviewJobs.h"

namespace rastelle {

class QtPreviewDrawings : public PreviewDrawings {
 public:
  explicit QtPreviewDrawings(PreviewSetup setup);
  std::unique_ptr<PendingDrawing> draw(const PageDrawingRequest& request, Drawn done) override;
  std::unique_ptr<PendingDrawing> count(const std::string& pdf, const std::string& password, Counted done) override;
  std::unique_ptr<PendingDrawing> measure(const PageDrawingRequest& request, Measured done) override;
  // Jobs going on now.
  std::size_t going() const;

 private:
  std::unique_ptr<PendingDrawing> Add(std::unique_ptr<PreviewJob> job);
  void Tick();

  PreviewSetup setup_;
  QTimer timer_;
  std::vector<std::weak_ptr<PreviewJob>> jobs_;
};

}  // namespace rastelle
