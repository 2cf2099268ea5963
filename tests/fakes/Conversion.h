// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/Fixtures.h"
#include "fakes/StartedForm.h"

namespace rastelle::test {

// One of the two methods that run a batch of Ghostscript, for tests run with each.
struct BatchMethod {
  const char* name;
  int option;  // 2 Ghostscript, 3 black-and-white
  const char* location;
  int shellLine;
};

inline void PrintTo(const BatchMethod& m, std::ostream* os) { *os << m.name; }

// The started window over the built program folder (ps/ and bw/ beside it), a private
// temporary folder and an output folder.
struct Conversion : test::StartedForm {
  test::TempDir dir;
  std::string out = dir.file("out");
  std::string temp = dir.file("temp");
  Conversion() {
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(temp);
    t.env.programDir = BUILD_DIR;
    t.env.temp = temp;
    f.Text1.setText(out + "/");
    f.conversion.methods().limits = {std::chrono::milliseconds(300), std::chrono::minutes(2), std::chrono::seconds(1)};
  }
  std::string pdf(const std::string& name, int pages) {
    const std::string path = dir.file("in/" + name);
    std::filesystem::create_directories(dir.file("in"));
    EXPECT_TRUE(MakePdf(path, pages));
    f.ListView1.addItem(path);
    return path;
  }
  std::vector<std::string> names(const std::string& folder) const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  // A converter's work folder as a call leaves it, without what its keeper holds while it
  // runs (its socket and its Ghostscript session's folder).
  std::vector<std::string> workFiles(const std::string& folder) const {
    std::vector<std::string> found = names(folder);
    std::erase_if(found, [](const std::string& name) { return name.starts_with(".gskeeper"); });
    return found;
  }
};

}  // namespace rastelle::test
