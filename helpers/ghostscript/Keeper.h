// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Ghostscript keeper of one working folder (see protocol/ConverterKeeper.h): takes the
// jobs of gswin32c one at a time, keeps a Ghostscript session waiting for the next one,
// and renders the document it is told comes next, in a folder of its own, so that the job
// for it only has to put the pages in place. A job that asks for anything else than what
// was rendered ahead, or for a document whose bytes differ, is rendered afresh.

namespace rastelle::ps {

// Serves the working folder this process runs in, until nothing has been asked of it for
// a while, its folder is gone, the program whose instance folder holds it has ended, or
// another keeper serves it. Returns the exit code. `heldFolder`: a descriptor of the folder
// that its starter locked for it; without one (-1) it takes the folder itself, and ends
// when another keeper has.
int Keep(int heldFolder = -1);

}  // namespace rastelle::ps
