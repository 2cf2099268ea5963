// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererPool.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/Errors.h"
#include "protocol/RenderLimits.h"
#include "sys/PathParts.h"

namespace rastelle {

// The map holds each pool weakly. A pool lives only while some holder keeps it, and the next ask
// after the last holder lets go makes a new one. The lock guards only the map.
std::shared_ptr<RendererPool> RendererPool::Shared(const std::string& program) {
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<RendererPool>> pools;
  std::lock_guard guard(lock);
  std::weak_ptr<RendererPool>& entry = pools[program];
  std::shared_ptr<RendererPool> pool = entry.lock();
  if (!pool) entry = pool = std::make_shared<RendererPool>(program);
  return pool;
}

RendererPool::RendererPool(std::string program) : program_(std::move(program)) {}

// Lent and waiting renderers both count. With two side by side, one lent and none waiting leaves
// room for one more.
bool RendererPool::roomForOneMore() const { return alive() < static_cast<std::size_t>(RenderersSideBySide()); }

std::shared_ptr<RendererProcess> RendererPool::take(const std::function<void()>& pump, const std::string& what) {
  // Renderers started under another memory limit would answer for the wrong one.
  std::erase_if(waiting_, [](const auto& r) { return !r->running() || r->memoryLimit() != RendererMemoryLimit(); });
  // A renderer whose settling fails is dropped with its `unique_ptr`, which stops it, and the loop
  // tries the next.
  while (!waiting_.empty()) {
    // One whose answer is there already; else the one waited for longest.
    auto ready = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& r) { return r->answerArrived(); });
    // Renderers are pushed at the back, so the front is the one that has waited longest.
    if (ready == waiting_.end()) ready = waiting_.begin();
    std::unique_ptr<RendererProcess> renderer = std::move(*ready);
    waiting_.erase(ready);
    // The pump is set before settling, so the window keeps working while the owed greeting or
    // close is read.
    renderer->setPump(pump);
    try {
      renderer->settle(what);
    } catch (const Failure&) {
      continue;  // stopped: the next one, or a new one
    }
    return lend(std::move(renderer));
  }
  // Lent before it is ready: the spare starts beside it, and a renderer that fails to start
  // is stopped as it comes back.
  std::shared_ptr<RendererProcess> renderer = lend(std::make_unique<RendererProcess>(RendererSetup{program_, pump}));
  // A new renderer's greeting is waited for here. If it fails, the failure goes up and the
  // renderer's deleter hands it back, counted as lent until then.
  renderer->settle(what);
  return renderer;
}

RendererPool::OpenDocument RendererPool::open(const std::function<void()>& pump, const std::string& path,
                                               const std::string& password) {
  // A second try is made only when the first renderer was lost, that is killed or not writable.
  // Any other failure, or a second one, goes up.
  for (int tries = 1;; ++tries) {
    std::shared_ptr<RendererProcess> renderer = take(pump, NameOf(path));
    try {
      const int pages = renderer->open(path, password);
      return {std::move(renderer), pages};
    } catch (const Failure&) {
      if (tries == 2 || !renderer->lost()) throw;
    }
  }
}

// Never blocks: only a renderer whose answer is already there is taken, and settling it reads that
// answer. With none ready, nullptr tells the caller to try again. A new renderer, with no pump, is
// started only when the queue is empty.
std::shared_ptr<RendererProcess> RendererPool::takeReady(const std::string& what) {
  std::erase_if(waiting_, [](const auto& r) { return !r->running() || r->memoryLimit() != RendererMemoryLimit(); });
  const auto ready = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& r) { return r->answerArrived(); });
  if (ready == waiting_.end()) {
    if (waiting_.empty()) waiting_.push_back(std::make_unique<RendererProcess>(RendererSetup{program_, {}}));
    return nullptr;
  }
  std::unique_ptr<RendererProcess> renderer = std::move(*ready);
  waiting_.erase(ready);
  renderer->settle(what);
  return lend(std::move(renderer));
}

std::shared_ptr<RendererProcess> RendererPool::lend(std::unique_ptr<RendererProcess> renderer) {
  // The count rises before the spare is started, so the room check counts this renderer.
  ++lent_;
  startSpare();
  std::weak_ptr<RendererPool> pool = weak_from_this();
  // The deleter holds the pool weakly. If the pool has ended, the renderer is simply destroyed,
  // which stops it.
  return std::shared_ptr<RendererProcess>(renderer.release(), [pool](RendererProcess* lent) {
    std::unique_ptr<RendererProcess> back(lent);
    if (const std::shared_ptr<RendererPool> owner = pool.lock()) owner->giveBack(std::move(back));
  });
}

void RendererPool::giveBack(std::unique_ptr<RendererProcess> renderer) {
  --lent_;
  renderer->setPump({});
  // The holder's pump is not kept. A renderer still busy, or one with no room left for it, goes
  // out of scope here and is stopped.
  if (!renderer->idle() || !roomForOneMore()) return;  // stopped as it goes
  try {
    // The close asks an answer, so each waiting renderer owes exactly one, which `take` or
    // `takeReady` reads before lending it out.
    renderer->send({"close"});
  } catch (const Failure&) {
    return;
  }
  waiting_.push_back(std::move(renderer));
}

void RendererPool::startSpare() {
  if (!waiting_.empty() || !roomForOneMore()) return;
  try {
    waiting_.push_back(std::make_unique<RendererProcess>(RendererSetup{program_, {}}));
  } catch (const Failure&) {
    // the next document starts one itself, and says why it cannot
  }
}

}  // namespace rastelle
