// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtPreviewDrawings.h"

#include <algorithm>

namespace rastelle {

namespace {

// Short enough that a page drawn at a preview resolution shows at once.
constexpr int kStepMs = 10;

// The job lives as long as this; dropping it drops the job and stops its child.
class Pending : public PendingDrawing {
 public:
  explicit Pending(std::shared_ptr<PreviewJob> job) : job_(std::move(job)) {}

 private:
  std::shared_ptr<PreviewJob> job_;
};

}  // namespace

QtPreviewDrawings::QtPreviewDrawings(PreviewSetup setup) : setup_(std::move(setup)) {
  timer_.setInterval(kStepMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

std::unique_ptr<PendingDrawing> QtPreviewDrawings::draw(const PageDrawingRequest& request, Drawn done) {
  return Add(MakePreviewJob(setup_, request, std::move(done)));
}

std::unique_ptr<PendingDrawing> QtPreviewDrawings::count(const std::string& pdf, const std::string& password,
                                                           Counted done) {
  return Add(MakeCountingJob(setup_, pdf, password, std::move(done)));
}

std::unique_ptr<PendingDrawing> QtPreviewDrawings::measure(const PageDrawingRequest& request, Measured done) {
  return Add(MakeMeasuringJob(setup_, request, std::move(done)));
}

std::size_t QtPreviewDrawings::going() const {
  return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const auto& j) { return !j.expired(); }));
}

std::unique_ptr<PendingDrawing> QtPreviewDrawings::Add(std::unique_ptr<PreviewJob> job) {
  std::shared_ptr<PreviewJob> shared(std::move(job));
  jobs_.push_back(shared);
  timer_.start();
  return std::make_unique<Pending>(std::move(shared));
}

void QtPreviewDrawings::Tick() {
  // An answer may start or drop jobs: the list is looked at as it was.
  const std::vector<std::weak_ptr<PreviewJob>> jobs = jobs_;
  for (const std::weak_ptr<PreviewJob>& entry : jobs) {
    const std::shared_ptr<PreviewJob> job = entry.lock();
    if (!job || !job->step()) continue;
    std::erase_if(jobs_, [&](const auto& j) { return !j.owner_before(entry) && !entry.owner_before(j); });
    job->deliver();
  }
  std::erase_if(jobs_, [](const auto& j) { return j.expired(); });
  if (jobs_.empty()) timer_.stop();
}

}  // namespace rastelle
