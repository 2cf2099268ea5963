// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One slice of a run's documents, so that N runs on N machines over the same inputs convert
// every document exactly once. The slice a document falls in depends only on a text the run
// makes of it alone (the names its pages may take, without the output folder's place): not on
// the machine, the mount point or the order a folder lists.

#include <optional>
#include <string_view>

namespace rastelle {

struct Shard {
  int index = 1;  // from 1 to count
  int count = 1;
  bool operator==(const Shard&) const = default;
};

// "K/N" with 1 <= K <= N; nothing for any other text.
std::optional<Shard> ShardFromText(std::string_view text);

// The slice (1 to count) of a document by its key. The rule is a promise across machines and
// builds: runs of different builds still split alike.
int ShardOf(std::string_view key, int count);

}  // namespace rastelle
