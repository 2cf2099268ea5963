// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page renderer's side of rastelle-render: one open document, pages rendered with
// poppler and saved as JPEG files, within the memory limit the process was started with.

namespace rastelle::render {

// Answers the requests read from `channel` until the program closes it.
void Serve(int channel);

}  // namespace rastelle::render
