// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours as the platform's colour values: 0x00BBGGRR for a plain colour, 0x800000nn for
// system colour number nn.

#include <cstdint>

namespace rastelle {

using OleColor = std::uint32_t;

inline constexpr OleColor kColorBlack = 0x00000000;
inline constexpr OleColor kColorWhite = 0x00FFFFFF;
inline constexpr OleColor kColorWindow = 0x80000005;
inline constexpr OleColor kColorWindowText = 0x80000008;
inline constexpr OleColor kColorButtonFace = 0x8000000F;
inline constexpr OleColor kColorGrayText = 0x80000011;
inline constexpr OleColor kColorButtonText = 0x80000012;

inline constexpr bool IsSystemColor(OleColor c) { return (c & 0x80000000u) != 0; }

}  // namespace rastelle
