#include "support/Messages.h"

namespace rastelle {

MsgResult MsgBox(Context& ctx, const std::string& text, MsgButtons buttons, MsgIcon icon) {
  return ctx.sys.ui.messageBox(text, buttons, icon, ctx.app.title);
}

}  // namespace rastelle
