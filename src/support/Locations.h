// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names under which the guarded procedures report their failures.

namespace rastelle::location {

// Each name is a constant with static storage, so a pointer to one stays valid for the whole run
// and can be kept in a failure record without copying it.
inline constexpr const char* kFormLoad = "Rastelle2021/08/31.Form1.Form_Load";
inline constexpr const char* kAddFilesClick = "Rastelle2021/08/31.Form1.PushButton1_Click";
inline constexpr const char* kConvertClick = "Rastelle2021/08/31.Form1.PushButton2_Click";
inline constexpr const char* kQualityNoteClick = "Rastelle2021/08/31.Form1.PushButton3_Click";
inline constexpr const char* kAddFolderClick = "Rastelle2021/08/31.Form1.PushButton4_Click";
inline constexpr const char* kClearListClick = "Rastelle2021/08/31.Form1.PushButton5_Click";
inline constexpr const char* kSamplesClick = "Rastelle2021/08/31.Form1.PushButton6_Click";
inline constexpr const char* kOutputFolderClick = "Rastelle2021/08/31.Form1.PushButton7_Click";
// The folder scan's name has a leading part of its own, unlike the form and conversion names
// around it; a report under it carries that text as it stands.
inline constexpr const char* kFolderScan = "Corvanet2021/08/31.AddFolder.GetSubDirectories2016";
// Each of the four conversion routes has a name of its own, so the name a report carries tells the
// routes apart.
inline constexpr const char* kGhostscript = "Rastelle2021/08/31.PDF.PDF_To_BMP_GS";
inline constexpr const char* kAcrobat = "Rastelle2021/08/31.PDF.PDF_To_BMP_Acro";
inline constexpr const char* kBlackWhite = "Rastelle2021/08/31.PDF.PDF_To_BMP_BW";
inline constexpr const char* kGflAx = "Rastelle2021/08/31.PDF.PDF_To_BMP_GFAX";

}  // namespace rastelle::location
