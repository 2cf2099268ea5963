// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Poppler answers an allocation it cannot make by aborting, wherever it is. A renderer that
// dies so with most of its address space taken ran out of memory, and says so first.

namespace rastelle::render {

// From now on an abort, or a fault, while more than half the renderer's address space is
// taken first sends "large" on `channel`: the program then reports that the renderer ran out
// of memory, not that it crashed.
void SayOutOfMemoryOnAbort(int channel);

}  // namespace rastelle::render
