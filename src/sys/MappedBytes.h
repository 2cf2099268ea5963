// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes in memory of their own, and whole files read into them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace rastelle {

// Bytes in an anonymous mapping of their own, zero-filled: they go back to the system the
// moment they go, on whatever thread, instead of staying in that thread's heap.
class MappedBytes {
 public:
  explicit MappedBytes(std::size_t size = 0);
  ~MappedBytes();
  MappedBytes(MappedBytes&& other) noexcept { *this = std::move(other); }
  MappedBytes& operator=(MappedBytes&& other) noexcept;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  operator std::span<const std::uint8_t>() const { return {data_, size_}; }
  // Keeps only the first `size` bytes in view.
  void shrink(std::size_t size) { size_ = std::min(size, size_); }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0, mapped_ = 0;
};

// A whole file, in a mapping of its own. Raises the file's failure (53 "File not found",
// 75 "Path/File access error" for a folder, ...).
MappedBytes ReadWholeFile(const std::string& path);

}  // namespace rastelle
