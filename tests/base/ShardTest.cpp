// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Shard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace rastelle {
namespace {

TEST(ShardTest, ReadsKOfNAndNothingElse) {
  const std::pair<const char*, std::optional<Shard>> cases[] = {
      {"1/1", Shard{1, 1}}, {"2/4", Shard{2, 4}},  {"4/4", Shard{4, 4}},  {"0/4", std::nullopt},
      {"5/4", std::nullopt}, {"a/b", std::nullopt}, {"2", std::nullopt},   {"2/", std::nullopt},
      {"/4", std::nullopt},  {"-1/4", std::nullopt}, {"1/4x", std::nullopt}, {" 1/4", std::nullopt},
      {"1/0", std::nullopt}, {"1/99999999999", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, shard] : cases) EXPECT_EQ(ShardFromText(text), shard) << text;
}

// N slices cover every path once, spread them about evenly (paths that differ in one digit
// included), and a path's slice is fixed: runs of other builds on other machines must agree.
TEST(ShardTest, SlicesCoverEveryPathOnceEvenlyAndStably) {
  for (const int count : {1, 2, 4, 7}) {
    std::map<int, int> sizes;
    for (int i = 0; i < 4000; ++i) {
      const int shard = ShardOf("scans/box" + std::to_string(i % 40) + "/doc" + std::to_string(i) + ".pdf", count);
      ASSERT_GE(shard, 1);
      ASSERT_LE(shard, count);
      ++sizes[shard];
    }
    EXPECT_EQ(static_cast<int>(sizes.size()), count);
    for (const auto& [shard, size] : sizes)
      EXPECT_NEAR(size, 4000 / count, 4000 / count / 5) << shard << " of " << count;
  }
  const std::pair<const char*, int> fixed[] = {{"a.pdf", 1}, {"2024/report.pdf", 1}, {"scan0001.pdf", 4},
                                               {"scan0002.pdf", 3}, {"b.pdf", 2}};
  for (const auto& [path, shard] : fixed) EXPECT_EQ(ShardOf(path, 4), shard) << path;
}

}  // namespace
}  // namespace rastelle
