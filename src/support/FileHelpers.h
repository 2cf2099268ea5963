// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests of what a path names, folder listings, deletion and batch-file writing.

#include <string>
#include <vector>

#include "controls/Controls.h"
#include "support/Context.h"

namespace rastelle {

// True when the last-modification time of the path can be read. Never fails.
bool HasFile(Context& ctx, const std::string& path);
// True when the path names an existing folder. Never fails.
bool GetAttrQuiet(Context& ctx, const std::string& path);
// True when the path opens as an existing file; false for a folder, a missing path or the
// empty text. A pattern does not open unless a file has exactly its name: '*' and '?' are
// ordinary characters of a name here. Never fails.
bool FileExistsAny(Context& ctx, const std::string& path);
// Lets the window handle its events, then deletes the files matching the pattern
// (wildcards in the last part). Every failure is swallowed; one file that cannot be
// deleted does not keep the others.
void DeleteFilesQuietly(Context& ctx, const std::string& pattern);
// The same for exactly one file, whatever characters its name holds: for a path that is a
// name, never a pattern.
void DeleteFileQuietly(Context& ctx, const std::string& path);
// The names of the files in the folder that match the pattern and open as files.
std::vector<std::string> ListFolderFiles(Context& ctx, std::string folder, const std::string& pattern);
// Makes the folder and every missing folder above it; raises why one cannot be made (a file
// in the way, a folder the user may not write to).
void MakeFolderTree(Context& ctx, const std::string& folder);
// Creates or empties the file and writes the text and a CR LF.
void WriteTextFile(Context& ctx, const std::string& path, const std::string& text);
// True when an item of the list holds exactly the path.
bool FindInList(const ListView& list, const std::string& path);

}  // namespace rastelle
