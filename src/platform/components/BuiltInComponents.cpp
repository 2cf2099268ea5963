#include "platform/components/BuiltInComponents.h"

#include "platform/components/FileSystemComponent.h"

namespace rastelle {

void AddBuiltInComponents(Components& components, Files& files) {
  components.add(FileSystemObject::kProgId, [&files] { return std::make_shared<FileSystemComponent>(files); });
}

}  // namespace rastelle
