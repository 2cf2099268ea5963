#pragma once

#include "platform/Components.h"
#include "platform/Files.h"

namespace rastelle {

// Makes the components that come with the program available by their ProgIDs.
void AddBuiltInComponents(Components& components, Files& files);

}  // namespace rastelle
