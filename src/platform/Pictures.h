#pragma once
// Loading pictures from files.

#include <string>

#include "platform/PointerImage.h"

namespace rastelle {

class Pictures {
 public:
  virtual ~Pictures() = default;
  // A cursor (.cur) or icon (.ico) file as a pointer picture; 481 "Invalid picture" for
  // anything else, 53 "File not found" when it cannot be read.
  virtual PointerPicture loadPointer(const std::string& path) = 0;
  // The program's own icon.
  virtual PointerPicture applicationIcon() = 0;
};

}  // namespace rastelle
