// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/Documents.h"
#include "platform/components/RendererProcess.h"

namespace rastelle {

// Documents read by a page renderer of their own, within the renderers' limits, kept for
// the next question while it answers.
class RendererDocuments : public Documents {
 public:
  explicit RendererDocuments(RendererSetup setup) : setup_(std::move(setup)) {}
  int pageCount(const std::string& pdf, const std::string& password) override;

 private:
  RendererSetup setup_;
  std::unique_ptr<RendererProcess> renderer_;
};

}  // namespace rastelle
