// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file system as the program sees it. Paths use '/'.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rastelle {

// Attribute bits as the program compares them.
namespace attr {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;
inline constexpr int kReparsePoint = 1024;
}  // namespace attr

// What a path names, links followed. Only a regular file can be a document: a pipe never
// ends its bytes and a device such as /dev/zero has no end.
enum class FileKind { Missing, Regular, Folder, Other };

// Which file a path names: two paths name the same file (a link, a second hard link, "..")
// exactly when their identities are equal.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

class Files {
 public:
  virtual ~Files() = default;
  virtual FileKind kind(const std::string& path) = 0;
  // The attribute bits of a file or folder; 53 "File not found" when it does not exist.
  virtual int attributes(const std::string& path) = 0;
  // The last-modification time (seconds since 1970); 53 when it cannot be read.
  virtual std::int64_t modificationTime(const std::string& path) = 0;
  // The size of a file in bytes; 0 when it cannot be read.
  virtual std::uint64_t size(const std::string& path) = 0;
  // The name of the first entry matching the pattern (wildcards in its last part), or the
  // empty text. Folders count only when includeFolders is set. A name holding '*' or '?' is
  // an ordinary name here: an entry of exactly that name is found first.
  virtual std::string dirLookup(const std::string& pattern, bool includeFolders) = 0;
  // True when the path opens as an existing file (no access rights asked); false for a
  // folder, a missing path or a name that cannot be opened.
  virtual bool openExisting(const std::string& path) = 0;
  // The names of the files (not folders, hidden ones included) directly inside the folder
  // that match the pattern, in natural name order (numbers by value, letters without case),
  // so page images list in page order. Names are the file system's own bytes, whatever
  // they hold. A missing folder gives no names; a folder that cannot be read fails.
  virtual std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) = 0;
  // The names of the folders directly inside the folder, in the same order.
  virtual std::vector<std::string> listFolders(const std::string& folder) = 0;
  // Copies a file, replacing the destination; the source is only read.
  virtual void copyFile(const std::string& source, const std::string& destination) = 0;
  // Moves a file, replacing the destination: a rename where both are on one file system,
  // else a copy and the source deleted.
  virtual void moveFile(const std::string& source, const std::string& destination) = 0;
  virtual void deleteFile(const std::string& path) = 0;
  virtual void removeFolder(const std::string& path) = 0;  // an empty folder
  // Creates a folder; one that already exists is fine.
  virtual void makeFolder(const std::string& path) = 0;
  // The path from the root: a relative path is taken from the current folder (nothing else
  // changes in it).
  virtual std::string absolutePath(const std::string& path) = 0;
  // The path with every link resolved and no "." or ".." left; fails when it does not exist.
  virtual std::string canonicalPath(const std::string& path) = 0;
  // The identity of the file or folder a path names, links followed; none when it does not exist.
  virtual std::optional<FileIdentity> identity(const std::string& path) = 0;
  // The whole content of a file.
  virtual std::string readFile(const std::string& path) = 0;
  // The first `most` bytes of a file, or all of a shorter one.
  virtual std::string readStart(const std::string& path, std::size_t most) = 0;
  // A file that holds a secret (a password), up to its first line end and at most `most`
  // bytes: read a byte at a time, so that a pipe keeps what follows for its next reader and
  // a source without end is never read through. This process dumps no core from then on.
  virtual std::string readSecret(const std::string& path, std::size_t most) = 0;
  // Creates the file or empties it, then writes the bytes.
  virtual void writeFile(const std::string& path, const std::string& bytes) = 0;
  // Adds the bytes at the end of the file (made when missing) in one write, so that a
  // reader, or a program killed meanwhile, never leaves half of them.
  virtual void appendFile(const std::string& path, const std::string& bytes) = 0;
};

}  // namespace rastelle
