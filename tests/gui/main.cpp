// SPDX-License-Identifier: GPL-3.0-or-later
// GUI tests run inside one QApplication, on Qt's offscreen platform.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QStyleFactory>
#include <filesystem>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Keep the settings file of the tests away from the user's own.
  std::string config = (std::filesystem::temp_directory_path() / "rastelle-gui-XXXXXX").string();
  setenv("XDG_CONFIG_HOME", mkdtemp(config.data()), 1);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(config);
  return result;
}
