// SPDX-License-Identifier: GPL-3.0-or-later
// The logic tests, in folders of their own.

#include <gtest/gtest.h>

#include "fakes/OwnFolders.h"

int main(int argc, char** argv) {
  const rastelle::test::OwnFolders own;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
