// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/KeeperHints.h"

#include "protocol/ConverterKeeper.h"

namespace rastelle {

// Passes the hint straight on to TellNextDocument; nothing is kept here.
void KeeperHints::tellNextDocument(const std::string& directory, const std::string& document) {
  TellNextDocument(directory, document);
}

// Likewise passes the folder on to StartKeeperAhead.
void KeeperHints::startConverterAhead(const std::string& directory) { StartKeeperAhead(directory); }

}  // namespace rastelle
