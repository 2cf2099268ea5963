// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererDocuments.h"

namespace rastelle {

int RendererDocuments::pageCount(const std::string& pdf, const std::string& password) {
  return pool_->open(pump_, pdf, password).pages;
}

}  // namespace rastelle
