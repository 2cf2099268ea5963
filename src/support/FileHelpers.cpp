#include "support/FileHelpers.h"

#include "platform/Files.h"

namespace rastelle {

bool HasFile(Context& ctx, const std::string& path) {
  try {
    ctx.sys.files.modificationTime(path);
    return true;
  } catch (...) {
    return false;
  }
}

bool GetAttrQuiet(Context& ctx, const std::string& path) {
  try {
    return (ctx.sys.files.attributes(path) & attr::kDirectory) != 0;
  } catch (...) {
    return false;
  }
}

}  // namespace rastelle
