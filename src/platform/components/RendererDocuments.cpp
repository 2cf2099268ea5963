// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererDocuments.h"

#include "platform/posix/PathParts.h"

namespace rastelle {

int RendererDocuments::pageCount(const std::string& pdf, const std::string& password) {
  return pool_->take(pump_, NameOf(pdf))->open(pdf, password);
}

}  // namespace rastelle
