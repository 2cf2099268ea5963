// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Page renderers kept started between documents: starting one and loading poppler takes
// longer than a short document's first page. A renderer comes back with its document
// forgotten, and is handed out again only while it runs, owes no answer and draws nothing;
// one that broke a limit, died or answered out of turn was stopped and never comes back.
// While one renderer works, a spare one starts for the next document, as far as two
// renderers within their memory limit fit in the machine.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/components/RendererProcess.h"

namespace rastelle {

class RendererPool : public std::enable_shared_from_this<RendererPool> {
 public:
  // The pool of the renderers of `program`, one for everyone who asks while one holds it;
  // its renderers end with it.
  static std::shared_ptr<RendererPool> Shared(const std::string& program);

  explicit RendererPool(std::string program);
  RendererPool(const RendererPool&) = delete;
  RendererPool& operator=(const RendererPool&) = delete;

  // A running renderer with no document open, within the limits in force now. It lets the
  // window work with `pump` while it waits, and comes back here when its last holder lets
  // it go. `what` names the work in a failure; fails as starting a renderer fails.
  std::shared_ptr<RendererProcess> take(const std::function<void()>& pump, const std::string& what);
  // A renderer taken so, with the document at `path` open in it, and the document's page
  // count. A waiting renderer killed from outside after its last answer is found gone only by
  // the document's first request: another one opens the document, once.
  struct OpenDocument {
    std::shared_ptr<RendererProcess> renderer;
    int pages = 0;
  };
  OpenDocument open(const std::function<void()>& pump, const std::string& path, const std::string& password);
  // The same without waiting: a renderer whose greeting or close has come, or nothing yet
  // (one is then started, if none is on its way).
  std::shared_ptr<RendererProcess> takeReady(const std::string& what);

 private:
  void giveBack(std::unique_ptr<RendererProcess> renderer);
  std::shared_ptr<RendererProcess> lend(std::unique_ptr<RendererProcess> renderer);
  // A renderer started now for the document after this one, when none waits and one more fits.
  void startSpare();
  // Whether one more renderer fits beside those alive.
  bool roomForOneMore() const;
  std::size_t alive() const { return lent_ + waiting_.size(); }

  std::string program_;
  // Renderers with no document, each with one answer to come: its greeting or its close's.
  std::deque<std::unique_ptr<RendererProcess>> waiting_;
  std::size_t lent_ = 0;
};

}  // namespace rastelle
