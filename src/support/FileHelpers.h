#pragma once
// Tests of what a path names, folder listings, deletion and batch-file writing.

#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "support/Context.h"

namespace rastelle {

// True when the last-modification time of the path can be read. Never fails.
bool HasFile(Context& ctx, const std::string& path);
// True when the path names an existing folder. Never fails.
bool GetAttrQuiet(Context& ctx, const std::string& path);
// True when the path opens as an existing file; false for a folder, a missing path, a
// name with wildcards or the empty text. Never fails.
bool FileExistsAny(Context& ctx, const std::string& path);
// Lets the window handle its events, then deletes the files matching the pattern
// (wildcards in the last part). Every failure is swallowed; one file that cannot be
// deleted does not keep the others.
void DeleteFilesQuietly(Context& ctx, const std::string& pattern);
// The names of the files in the folder that match the pattern and open as files.
std::vector<std::string> ListFolderFiles(Context& ctx, std::string folder, const std::string& pattern);
// Creates or empties the file and writes the text and a CR LF.
void WriteTextFile(Context& ctx, const std::string& path, const std::string& text);
// True when an item of the list holds exactly the path.
bool FindInList(const ListView& list, const std::string& path);

}  // namespace rastelle
