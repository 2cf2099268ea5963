// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/RenderLimits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace rastelle {

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;
constexpr std::uint64_t kDefaultMemory = 4096 * kMB;
constexpr std::chrono::seconds kDefaultPageTime{120};

// A positive whole number from the environment, or 0.
std::uint64_t FromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  // An unset or empty variable counts as unset.
  if (!text || !*text) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // Any trailing character, as in "512MB" or "12 ", gives 0, and so does "0": callers take 0 as
  // unset.
  return *end == '\0' ? value : 0;
}

// The machine's memory; 0 when not known.
std::uint64_t MachineMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

std::uint64_t RendererMemoryLimit() {
  // RASTELLE_MEMORY_MB=512 gives 536870912 bytes.
  if (const std::uint64_t mb = FromEnvironment("RASTELLE_MEMORY_MB")) return mb * kMB;
  const std::uint64_t machine = MachineMemory();
  if (machine == 0) return kDefaultMemory;
  // A 6 GB machine gives 3 GB; a 16 GB one gives the 4 GB default.
  return std::min(kDefaultMemory, machine / 2);
}

int RenderersSideBySide() {
  const std::uint64_t machine = MachineMemory();
  // Without the variable the limit is at most half the machine, so this gives 2 whenever the
  // machine's memory is known; only a larger RASTELLE_MEMORY_MB makes it 1.
  return machine != 0 && 2 * RendererMemoryLimit() <= machine ? 2 : 1;
}

std::chrono::seconds PageTimeLimit() {
  if (const std::uint64_t seconds = FromEnvironment("RASTELLE_PAGE_SECONDS"))
    return std::chrono::seconds(static_cast<long>(std::min<std::uint64_t>(seconds, 86400)));
  return kDefaultPageTime;
}

std::string MemoryText(std::uint64_t bytes) {
  const std::uint64_t mb = bytes / kMB;
  // Only whole gigabytes are named in GB: 4096 MB gives "4 GB", 1536 MB "1536 MB", and less than a
  // megabyte rounds down to "0 MB".
  if (mb >= 1024 && mb % 1024 == 0) return std::to_string(mb / 1024) + " GB";
  return std::to_string(mb) + " MB";
}

void LimitOwnMemory() {
  const rlim_t limit = static_cast<rlim_t>(RendererMemoryLimit());
  struct rlimit current {};
  ::getrlimit(RLIMIT_AS, &current);
  // A lower limit already in place is never raised.
  if (current.rlim_cur != RLIM_INFINITY && current.rlim_cur <= limit) return;
  // The hard limit comes down too, and never above the one already set.
  const struct rlimit wanted {limit, current.rlim_max == RLIM_INFINITY ? limit : std::min(limit, current.rlim_max)};
  ::setrlimit(RLIMIT_AS, &wanted);
}

std::uint64_t OwnMemoryLimit() {
  struct rlimit current {};
  // An unlimited or unreadable limit falls back to the configured one.
  if (::getrlimit(RLIMIT_AS, &current) != 0 || current.rlim_cur == RLIM_INFINITY) return RendererMemoryLimit();
  return static_cast<std::uint64_t>(current.rlim_cur);
}

std::uint64_t OwnMemoryInUse() {
  std::uint64_t pages = 0;
  // The first field of statm is the whole address space in pages; a file that cannot be read
  // leaves 0.
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace rastelle
