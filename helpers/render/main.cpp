// SPDX-License-Identifier: GPL-3.0-or-later
// rastelle-render: renders the pages of one PDF at a time for the program, in a process of
// its own within the renderers' memory limit, so that no PDF is ever parsed or rendered in
// the window's process. Requests come on standard input (see RenderProtocol.h).

#include <unistd.h>

#include "pdf/PdfPages.h"
#include "protocol/RenderLimits.h"
#include "render/RenderServer.h"

int main() {
  rastelle::LimitOwnMemory();
  // The program sends the errors where the converters' output goes.
  rastelle::ShowPopplerMessages();
  rastelle::PreparePoppler();  // while no document waits yet: the renderer may be a spare
  // The channel keeps a descriptor of its own; whatever a library prints goes to the errors.
  const int channel = ::dup(0);
  ::dup2(2, 1);
  rastelle::render::Serve(channel);
  return 0;
}
