#pragma once
// Message boxes that carry the application title.

#include <string>

#include "platform/Ui.h"
#include "support/Context.h"

namespace rastelle {

MsgResult MsgBox(Context& ctx, const std::string& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None);

}  // namespace rastelle
