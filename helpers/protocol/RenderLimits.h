// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one process rendering a PDF may take. A PDF is outside input: a file of a few
// kilobytes can ask for endless time or memory, so every renderer runs within these.

#include <chrono>
#include <cstdint>
#include <string>

// kMaxPicturePixels: the largest page any renderer or codec takes.
#include "pages/InvalidPicture.h"

namespace rastelle {

// The address space a renderer may use: $RASTELLE_MEMORY_MB when set, else the smaller of
// 4 GB and half of the machine's memory.
std::uint64_t RendererMemoryLimit();
// How many renderers may run at once, each within RendererMemoryLimit(): two when two fit in
// the machine's memory, else one.
int RenderersSideBySide();
// The time one page may take: $RASTELLE_PAGE_SECONDS when set, else 2 minutes.
std::chrono::seconds PageTimeLimit();

// "4 GB", "512 MB": a memory limit as the reports name it.
std::string MemoryText(std::uint64_t bytes);

// Puts the memory limit on the calling process (and so on every process it starts).
void LimitOwnMemory();
// The address space the calling process may use, and what of it is in use now.
std::uint64_t OwnMemoryLimit();
std::uint64_t OwnMemoryInUse();

}  // namespace rastelle
