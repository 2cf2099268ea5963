// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/RenderProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "sys/Io.h"

namespace rastelle::render {

std::string PointsText(double points) {
  char text[32];
  // Seventeen significant digits read back as the same double, so a box size survives the trip
  // exactly; 612 travels as "612".
  std::snprintf(text, sizeof text, "%.17g", points);
  return text;
}

std::optional<double> PointsFrom(const std::string& text) {
  double points = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), points);
  // Rejects trailing text, zero, negatives and infinity; NaN fails the "> 0" test: "612pt", "" and
  // "0" all give nothing.
  if (error != std::errc{} || end != text.data() + text.size() || !(points > 0) || !std::isfinite(points))
    return std::nullopt;
  return points;
}

namespace {

// Caps on what a reader allocates for one message from the other side.
constexpr std::uint32_t kMaxFields = 256;
constexpr std::uint32_t kMaxField = 1 << 20;

void Put32(std::string& out, std::uint32_t v) {
  // Little-endian: 258 goes as the bytes 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::optional<std::uint32_t> Read32(int fd) {
  unsigned char b[4];
  if (!ReadExactly(fd, b, 4)) return std::nullopt;
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

std::string Encoded(const Message& message) {
  std::string out;
  Put32(out, static_cast<std::uint32_t>(message.size()));
  for (const std::string& field : message) {
    Put32(out, static_cast<std::uint32_t>(field.size()));
    out += field;
  }
  return out;
}

bool WriteMessage(int fd, const Message& message) { return WriteAll(fd, Encoded(message)); }

// The shared WriteAll returns an error number, zero on success.
bool WriteAll(int fd, const std::string& bytes) { return rastelle::WriteAll(fd, bytes.data(), bytes.size()) == 0; }

std::optional<Message> ReadMessage(int fd) {
  const auto count = Read32(fd);
  // The count is checked before any field is read, so a wild count is refused at once.
  if (!count || *count > kMaxFields) return std::nullopt;
  Message message;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto size = Read32(fd);
    // Each length is checked before its buffer is allocated, so no field takes more than kMaxField
    // bytes.
    if (!size || *size > kMaxField) return std::nullopt;
    std::string field(*size, '\0');
    if (!ReadExactly(fd, field.data(), field.size())) return std::nullopt;
    message.push_back(std::move(field));
  }
  return message;
}

}  // namespace rastelle::render
