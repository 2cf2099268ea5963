// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Shard.h"

#include <charconv>
#include <cstdint>

namespace rastelle {

namespace {

constexpr int kMaxShards = 1'000'000;

std::optional<int> Positive(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// 64-bit FNV-1a: fixed by its definition, and spreads paths that differ in one digit.
std::uint64_t PathHash(std::string_view path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::optional<Shard> ShardFromText(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> index = Positive(text.substr(0, slash)), count = Positive(text.substr(slash + 1));
  if (!index || !count || *index > *count || *count > kMaxShards) return std::nullopt;
  return Shard{*index, *count};
}

int ShardOf(std::string_view relativePath, int count) {
  if (count <= 1) return 1;
  return static_cast<int>(PathHash(relativePath) % static_cast<std::uint64_t>(count)) + 1;
}

}  // namespace rastelle
