// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's settings: one application name, one section, and every key it uses.

#include <string>

#include "support/Context.h"

namespace rastelle {

// These two texts, together with the key, locate every saved value in the store; changing either
// of them leaves values saved earlier unread.
inline constexpr const char* kSettingsApp = "Harrowind";
inline constexpr const char* kSettingsSection = "Rastelle Studio";

namespace key {
inline constexpr const char* kSnapshot = "Snapshot";
inline constexpr const char* kOption = "Option";
inline constexpr const char* kResolution = "Resolution";
inline constexpr const char* kPages = "Pages";
// Several keys are stored under control names (Check5, Slider2, Option5, Option6) rather than
// their meaning; renaming the constant is harmless, but changing the text loses saved values.
inline constexpr const char* kFirstPageOnly = "Check5";
inline constexpr const char* kOutputFolder = "Output Folder";
inline constexpr const char* kQuality = "Slider2";
inline constexpr const char* kIntoOutputFolder = "Option5";
inline constexpr const char* kBesideSource = "Option6";
inline constexpr const char* kLastFolderDot = "LastFolderDot";
inline constexpr const char* kLastFolder = "LastFolder";
inline constexpr const char* kExtension = "Extension";
}  // namespace key

// Values are text both ways, so numbers and flags are converted by the caller.
std::string GetSetting(Context& ctx, const char* key, const std::string& defaultValue);
void SaveSetting(Context& ctx, const char* key, const std::string& value);

}  // namespace rastelle
