// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtSettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rastelle {
namespace {

// An application name of its own, giving this test a settings file of its own.
const char* kApp = "RastelleStoreTest";
const char* kSection = "Rastelle Studio";

struct FreshFile {
  FreshFile() { remove(); }
  ~FreshFile() { remove(); }
  // Removes both a file and a folder at the settings path, since one test puts a folder there.
  // Runs before and after each test.
  static void remove() {
    QString path = QtSettingsStore::FileFor(kApp);
    QFile::remove(path);
    QDir(path).removeRecursively();
  }
};

TEST(QtSettingsStoreTest, AbsentKeysGiveTheDefaultAndEmptyValuesStayEmpty) {
  FreshFile fresh;
  QtSettingsStore store;
  // An absent key gives the default passed in.
  EXPECT_EQ(store.read(kApp, kSection, "Output Folder", "/home/ann/Desktop/"), "/home/ann/Desktop/");
  // An empty value is stored as such and read back as empty, not replaced by the default.
  store.write(kApp, kSection, "Output Folder", "");
  EXPECT_EQ(store.read(kApp, kSection, "Output Folder", "/home/ann/Desktop/"), "");
  EXPECT_TRUE(QFileInfo(QtSettingsStore::FileFor(kApp)).fileName() == QString(kApp) + ".ini");
}

TEST(QtSettingsStoreTest, EveryTextSurvivesTheFileAndANewReader) {
  FreshFile fresh;
  // Texts with separators, a leading @, a word that looks boolean, edge spaces, CR LF, bytes that
  // are not UTF-8, and an accented UTF-8 letter. The byte string takes exactly its first 10 bytes.
  const std::string texts[] = {"a,b", "@at", "x=y;z", "True", " lead and trail ", "line\r\nbreak",
                               std::string("\x01\x7f\xfe\xff bytes", 10), "caf\xc3\xa9"};
  {
    // The writer goes out of scope before the reader is made, so every value is read back from the
    // file.
    QtSettingsStore store;
    int i = 0;
    for (const auto& t : texts) store.write(kApp, kSection, "K" + std::to_string(i++), t);
  }
  QtSettingsStore reader;
  int i = 0;
  for (const auto& t : texts) EXPECT_EQ(reader.read(kApp, kSection, "K" + std::to_string(i++), "?"), t);
}

TEST(QtSettingsStoreTest, AFolderInPlaceOfTheFileGivesDefaultsAndNoCrash) {
  FreshFile fresh;
  // A folder where the settings file should be.
  QDir().mkpath(QtSettingsStore::FileFor(kApp));
  QtSettingsStore store;
  // Writing over the folder must not crash, and reading then gives the default.
  store.write(kApp, kSection, "Option", "4");
  EXPECT_EQ(store.read(kApp, kSection, "Slider2", "85"), "85");
  EXPECT_TRUE(QFileInfo(QtSettingsStore::FileFor(kApp)).isDir());
}

}  // namespace
}  // namespace rastelle
