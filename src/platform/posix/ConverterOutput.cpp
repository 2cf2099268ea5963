// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/ConverterOutput.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace rastelle {

int OpenConverterOutput() {
  const char* debug = std::getenv("RASTELLE_DEBUG");
  if (!debug || !*debug) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CACHE_HOME is ignored; without HOME the folder becomes /tmp/.cache.
  std::string folder = cache && *cache == '/' ? cache : std::string(home ? home : "/tmp") + "/.cache";
  ::mkdir(folder.c_str(), 0700);
  // Each mkdir's result goes unchecked, as the folder may already exist; the open below is what
  // decides.
  folder += "/rastelle-studio";
  ::mkdir(folder.c_str(), 0700);
  const int log = ::open((folder + "/converters.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // -1 comes only when /dev/null cannot be opened either.
  return log >= 0 ? log : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

}  // namespace rastelle
