#pragma once

#include "platform/Environment.h"

namespace rastelle {

class Shell;

class QtEnvironment : public Environment {
 public:
  // Processes the shell started end with the program.
  explicit QtEnvironment(Shell* shell = nullptr) : shell_(shell) {}
  std::optional<std::string> specialFolderPath(int folderNumber) override;
  std::string programFolder() override;
  std::string tempFolder() override;
  void endProgram() override;

 private:
  Shell* shell_;
};

}  // namespace rastelle
