#include "input/AddFolder.h"

#include "platform/PathSeparator.h"
#include "platform/Ui.h"

namespace rastelle {

std::string BrowseForFolder(Context& ctx, const std::string& prompt, const std::string& startFolder) {
  std::string path = ctx.sys.ui.pickFolder(prompt, startFolder);
  while (path.size() > 1 && path.back() == kSep) path.pop_back();
  return path;
}

}  // namespace rastelle
