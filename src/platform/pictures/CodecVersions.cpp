// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/CodecVersions.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace rastelle {

namespace {

#define RASTELLE_TEXT(x) #x
#define RASTELLE_EXPANDED_TEXT(x) RASTELLE_TEXT(x)

// libjpeg-turbo says its version only when it is built.
std::string JpegTurboVersion() {
#ifdef LIBJPEG_TURBO_VERSION
  return RASTELLE_EXPANDED_TEXT(LIBJPEG_TURBO_VERSION);
#else
  return {};
#endif
}

// "LIBTIFF, Version 4.5.0\nCopyright ...": the word after "Version".
std::string TiffVersion() {
  const std::string text = TIFFGetVersion();
  const std::string marker = "Version ";
  const auto at = text.find(marker);
  if (at == std::string::npos) return {};
  const auto begin = at + marker.size();
  return text.substr(begin, text.find_first_of(" \n", begin) - begin);
}

}  // namespace

std::vector<LibraryVersion> CodecVersions() {
  return {
      {"libjpeg-turbo", JpegTurboVersion()},
      {"libpng", png_get_libpng_ver(nullptr)},
      {"libtiff", TiffVersion()},
  };
}

}  // namespace rastelle
