#pragma once

#include "platform/Files.h"

namespace rastelle {

class PosixFiles : public Files {
 public:
  int attributes(const std::string& path) override;
  std::int64_t modificationTime(const std::string& path) override;
  std::string dirLookup(const std::string& pattern, bool includeFolders) override;
};

}  // namespace rastelle
