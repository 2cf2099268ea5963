// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names between Qt and the file system. Qt holds names as text and shows bytes that are
// not UTF-8 as replacement characters, so a name that is not UTF-8 cannot come back from a
// dialog as it is; these find the file system's own bytes again.

#include <QString>
#include <QUrl>
#include <string>

namespace rastelle {

// The path as the file system spells it, for a path as Qt shows it: each part that does not
// exist as written is matched against the names in its folder as Qt would show them.
std::string LocalPath(const QString& shown);

// The path of a local file URL, byte for byte (a dropped file's URL escapes every byte).
std::string LocalPath(const QUrl& url);

}  // namespace rastelle
