// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Shard.h"

#include <cstdint>

#include "base/Conversions.h"

namespace rastelle {

namespace {

// Caps N in "K/N".
constexpr int kMaxShards = 1'000'000;

// 64-bit FNV-1a: fixed by its definition, and spreads paths that differ in one digit.
std::uint64_t PathHash(std::string_view path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : path) {
    // The cast keeps bytes from 0x80 upward as 128 to 255, so the hash of a non-ASCII path does
    // not depend on whether char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::optional<Shard> ShardFromText(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> index = ParseWhole<int>(text.substr(0, slash)), count = ParseWhole<int>(text.substr(slash + 1));
  // For example, "3/8" passes; "0/8", "9/8" and any N above 1,000,000 give nothing.
  if (!index || !count || *index < 1 || *index > *count || *count > kMaxShards) return std::nullopt;
  return Shard{*index, *count};
}

int ShardOf(std::string_view key, int count) {
  // Any count of 1 or less puts every key in slice 1, so the modulo below never divides by zero.
  if (count <= 1) return 1;
  // The remainder 0 to count-1 shifted by one gives 1 to count.
  return static_cast<int>(PathHash(key) % static_cast<std::uint64_t>(count)) + 1;
}

}  // namespace rastelle
