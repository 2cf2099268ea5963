// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "platform/qt/QtEnvironment.h"

namespace rastelle {
namespace {

std::vector<std::string> Names(const std::vector<LibraryVersion>& versions) {
  std::vector<std::string> names;
  for (const LibraryVersion& v : versions) names.push_back(v.name);
  return names;
}

// Every library says its version as this system has it; the two that only the helpers use
// are asked through the helpers beside the program, and are not found without them.
TEST(LibraryVersionsTest, EachLibraryIsAskedWhereItIsUsed) {
  const std::vector<std::string> names{"Qt", "poppler", "libjpeg-turbo", "libpng", "libtiff", "Ghostscript"};
  const auto versions = LibraryVersionsBeside(BUILD_DIR);
  ASSERT_EQ(Names(versions), names);
  EXPECT_EQ(versions[0].version, qVersion());
  const QRegularExpression number(R"(^\d+\.\d+(\.\d+)*$)");
  for (const LibraryVersion& v : versions)
    EXPECT_TRUE(number.match(QString::fromStdString(v.version)).hasMatch()) << v.name << " \"" << v.version << '"';

  const auto alone = LibraryVersionsBeside("/nonexistent");
  ASSERT_EQ(Names(alone), names);
  EXPECT_EQ(alone[1].version, "") << "no page renderer to ask";
  EXPECT_EQ(alone[5].version, "") << "no Ghostscript entry point to ask";
  EXPECT_EQ(alone[2].version, versions[2].version);
}

}  // namespace
}  // namespace rastelle
