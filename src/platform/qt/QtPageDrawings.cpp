// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtPageDrawings.h"

#include <algorithm>

namespace rastelle {

namespace {

// Short enough that a page drawn at a preview resolution shows at once.
constexpr int kStepMs = 10;

// The job lives as long as this; dropping it drops the job and stops its child.
class Pending : public PendingDrawing {
 public:
  explicit Pending(std::shared_ptr<DrawingJob> job) : job_(std::move(job)) {}

 private:
  std::shared_ptr<DrawingJob> job_;
};

}  // namespace

QtPageDrawings::QtPageDrawings(DrawingSetup setup) : setup_(std::move(setup)) {
  timer_.setInterval(kStepMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

std::unique_ptr<PendingDrawing> QtPageDrawings::draw(const PageDrawingRequest& request, Drawn done) {
  return Add(MakeDrawingJob(setup_, request, std::move(done)));
}

std::unique_ptr<PendingDrawing> QtPageDrawings::count(const std::string& pdf, Counted done) {
  return Add(MakeCountingJob(setup_, pdf, std::move(done)));
}

std::unique_ptr<PendingDrawing> QtPageDrawings::measure(const PageDrawingRequest& request, Measured done) {
  return Add(MakeMeasuringJob(setup_, request, std::move(done)));
}

std::size_t QtPageDrawings::going() const {
  return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const auto& j) { return !j.expired(); }));
}

std::unique_ptr<PendingDrawing> QtPageDrawings::Add(std::unique_ptr<DrawingJob> job) {
  std::shared_ptr<DrawingJob> shared(std::move(job));
  jobs_.push_back(shared);
  timer_.start();
  return std::make_unique<Pending>(std::move(shared));
}

void QtPageDrawings::Tick() {
  // An answer may start or drop jobs: the list is looked at as it was.
  const std::vector<std::weak_ptr<DrawingJob>> jobs = jobs_;
  for (const std::weak_ptr<DrawingJob>& entry : jobs) {
    const std::shared_ptr<DrawingJob> job = entry.lock();
    if (!job || !job->step()) continue;
    std::erase_if(jobs_, [&](const auto& j) { return !j.owner_before(entry) && !entry.owner_before(j); });
    job->deliver();
  }
  std::erase_if(jobs_, [](const auto& j) { return j.expired(); });
  if (jobs_.empty()) timer_.stop();
}

}  // namespace rastelle
