#pragma once

namespace rastelle {

// The one path separator; every helper that takes paths apart works on it.
inline constexpr char kSep = '/';
inline constexpr const char* kSepText = "/";

}  // namespace rastelle
