// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Components.h"
#include "platform/Files.h"
#include "platform/components/RendererProcess.h"

namespace rastelle {

// Makes the components that come with the program available by their ProgIDs.
// The GflAx and Acrobat components render with `renderer`.
void AddBuiltInComponents(Components& components, Files& files, const RendererSetup& renderer);

}  // namespace rastelle
