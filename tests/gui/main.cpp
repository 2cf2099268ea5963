// SPDX-License-Identifier: GPL-3.0-or-later
// GUI tests run inside one QApplication, on Qt's offscreen platform, in folders of their own
// (the settings file of the tests away from the user's own).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QStyleFactory>

#include "fakes/OwnFolders.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const rastelle::test::OwnFolders own;
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
