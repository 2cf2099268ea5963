// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/BuiltInComponents.h"

#include "platform/components/FileSystemComponent.h"
#include "platform/components/PdfComponents.h"

namespace rastelle {

void AddBuiltInComponents(Components& components, Files& files, const RendererSetup& renderer) {
  // The factory holds files by reference, so that Files object must outlive every
  // FileSystemComponent it makes.
  components.add(FileSystemObject::kProgId, [&files] { return std::make_shared<FileSystemComponent>(files); });
  AddPdfComponents(components, renderer);
}

}  // namespace rastelle
