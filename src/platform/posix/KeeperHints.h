// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hints, given to the Ghostscript keeper of the converter's folder when one runs there.

#include "platform/ConverterHints.h"

namespace rastelle {

class KeeperHints : public ConverterHints {
 public:
  void tellNextDocument(const std::string& directory, const std::string& document) override;
  void startConverterAhead(const std::string& directory) override;
};

}  // namespace rastelle
