// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/LocalNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace rastelle {

namespace {

// lstat does not follow a symbolic link, so a link whose target is gone still counts as existing
// and is never replaced by a match from its folder.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of `folder` that Qt shows as `shown`; empty when there is none or several.
std::string EntryShownAs(const std::string& folder, const QString& shown) {
  // The walk starts with an empty path, so the parent of the first part is opened as the root
  // folder.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "/" : folder.c_str()), ::closedir);
  if (!dir) return {};
  std::string found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (QString::fromUtf8(entry->d_name) != shown) continue;
    found = entry->d_name;
    ++matches;
  }
  // Several different byte names can look the same once Qt shows them, for instance with
  // replacement characters in the same places; then no single entry fits and the part counts as
  // unmatched.
  return matches == 1 ? found : std::string{};
}

}  // namespace

std::string LocalPath(const QString& shown) {
  const std::string written = shown.toStdString();
  // Relative paths and paths that already exist come back unchanged; only an absolute path is
  // rebuilt part by part.
  if (written.empty() || Exists(written) || !shown.startsWith(QLatin1Char('/'))) return written;
  std::string path;
  for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    std::string next = path + "/" + part.toStdString();
    if (!Exists(next)) {
      const std::string actual = EntryShownAs(path, part);
      // One unmatched part gives up on the whole path and returns it as written.
      if (actual.empty()) return written;
      next = path + "/" + actual;
    }
    path = std::move(next);
  }
  // The path stays empty when the shown path has only slashes, such as "/".
  return path.empty() ? written : path;
}

std::string LocalPath(const QUrl& url) {
  // Decoding the fully encoded path gives back the URL's bytes as they are, with no step through
  // UTF-8 text.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return bytes.toStdString();
}

}  // namespace rastelle
