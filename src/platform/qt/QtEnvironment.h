#pragma once

#include "platform/Environment.h"

namespace rastelle {

class QtEnvironment : public Environment {
 public:
  std::optional<std::string> specialFolderPath(int folderNumber) override;
  std::string programFolder() override;
  void endProgram() override;
};

}  // namespace rastelle
