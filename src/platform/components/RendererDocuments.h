// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include "platform/Documents.h"
#include "platform/components/RendererPool.h"

namespace rastelle {

// Documents read by a page renderer of the program's pool (the components' own), within the
// renderers' limits.
class RendererDocuments : public Documents {
 public:
  explicit RendererDocuments(const RendererSetup& setup)
      : pool_(RendererPool::Shared(setup.program)), pump_(setup.pump) {}
  int pageCount(const std::string& pdf, const std::string& password) override;
  std::pair<double, double> pageSize(const std::string& pdf, const std::string& password, int page,
                                     PageBox box) override;
  std::vector<std::string> absentBoxes(const std::string& pdf, const std::string& password, PageBox box) override;

 private:
  std::shared_ptr<RendererPool> pool_;
  std::function<void()> pump_;
};

}  // namespace rastelle
