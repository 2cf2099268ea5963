#pragma once
// The file system as the program sees it. Paths use '/'.

#include <cstdint>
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

class Files {
 public:
  virtual ~Files() = default;
  // The attribute bits of a file or folder; 53 "File not found" when it does not exist.
  virtual int attributes(const std::string& path) = 0;
  // The last-modification time (seconds since 1970); 53 when it cannot be read.
  virtual std::int64_t modificationTime(const std::string& path) = 0;
  // The name of the first entry matching the pattern (wildcards in its last part), or the
  // empty text. Folders count only when includeFolders is set.
  virtual std::string dirLookup(const std::string& pattern, bool includeFolders) = 0;
};

}  // namespace rastelle
