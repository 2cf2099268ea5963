// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Ghostscript keeper: a process in a converter's working folder that keeps Ghostscript
// started between documents and renders the next document while the program is still
// busy with the last one. gswin32c hands it every job; the program tells it what comes next.
// Requests over the socket in the working folder (fields as the page renderer's messages):
//   job MEMORY SECONDS ARG...          -> done CODE OUTPUT ERRORS
//   ahead MEMORY SECONDS DOCUMENT      -> (nothing; an empty DOCUMENT: nothing comes next)

#include <cstdint>
#include <string>

namespace rastelle {

inline constexpr const char* kKeeperSocket = ".gskeeper";
inline constexpr const char* kKeeperJob = "job";
inline constexpr const char* kKeeperAhead = "ahead";
inline constexpr const char* kKeeperDone = "done";
// "gskeeper --holding-folder": started with its folder taken (locked) on descriptor 3.
inline constexpr const char* kKeeperHoldingFolder = "--holding-folder";
inline constexpr int kKeeperFolderFd = 3;

// A connection to the keeper of `folder`, or -1 when none listens there. Without `wait`
// the connection never blocks: a keeper that is busy is not waited for.
int ConnectToKeeper(const std::string& folder, bool wait = true);

// Starts the program `keeper` serving `folder`, to live on after this process in a session of
// its own with nothing of this process's open, unless a keeper holds the folder already
// (one that is starting holds it before it listens). Whether it started one.
bool StartKeeper(const std::string& keeper, const std::string& folder);

// Starts the keeper of `folder` beside it (`folder`/gskeeper) unless a keeper holds the folder
// (one serving or starting) or the folder has none: it is ready, Ghostscript's page counter
// loaded, when the first job comes. A hint only: nothing fails.
void StartKeeperAhead(const std::string& folder);

// Tells the keeper of `folder`, if one runs, the document it will most likely be given
// next; an empty `document` says that none comes. A hint only: nothing fails.
void TellNextDocument(const std::string& folder, const std::string& document);

}  // namespace rastelle
