// SPDX-License-Identifier: GPL-3.0-or-later
// rastelle-render: renders the pages of one PDF at a time for the program, in a process of
// its own within the renderers' memory limit, so that no PDF is ever parsed or rendered in
// the window's process. Requests come on standard input (see RenderProtocol.h).
// "rastelle-render --version" prints the version of poppler it draws with.

#include <unistd.h>

#include <cstring>
#include <iostream>

#include "pdf/PdfPages.h"
#include "protocol/RenderLimits.h"
#include "render/RenderServer.h"
#include "render/OutOfMemory.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << rastelle::PopplerVersion() << '\n';
    return 0;
  }
  rastelle::LimitOwnMemory();
  // The program sends the errors where the converters' output goes.
  rastelle::ShowPopplerMessages();
  rastelle::PreparePoppler();  // while no document waits yet: the renderer may be a spare
  // The channel keeps a descriptor of its own; whatever a library prints goes to the errors.
  const int channel = ::dup(0);
  ::dup2(2, 1);
  rastelle::render::SayOutOfMemoryOnAbort(channel);
  rastelle::render::Serve(channel);
  return 0;
}
