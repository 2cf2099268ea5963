// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Messages.h"

#include "base/PathSeparator.h"

namespace rastelle {

// Every box is titled with ctx.app.title, so callers pass only the text and, when they want them,
// the buttons and icon.
MsgResult MsgBox(Context& ctx, const std::string& text, MsgButtons buttons, MsgIcon icon) {
  return ctx.sys.ui.messageBox(text, buttons, icon, ctx.app.title);
}

// The picker's answer goes through WithoutTrailingSeparators before the caller sees it.
std::string BrowseForFolder(Context& ctx, const std::string& prompt, const std::string& startFolder) {
  return WithoutTrailingSeparators(ctx.sys.ui.pickFolder(prompt, startFolder));
}

}  // namespace rastelle
