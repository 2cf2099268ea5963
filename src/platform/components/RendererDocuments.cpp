// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererDocuments.h"

#include "base/FileNames.h"
#include "platform/posix/PathParts.h"
#include "protocol/RenderLimits.h"

namespace rastelle {

int RendererDocuments::pageCount(const std::string& pdf, const std::string& password) {
  if (!renderer_ || !renderer_->running()) renderer_ = std::make_unique<RendererProcess>(setup_);
  return std::stoi(renderer_->ask({"open", pdf, password}, PageTimeLimit(), NameOf(pdf)).at(1));
}

}  // namespace rastelle
