// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Durations.h"

namespace rastelle {

std::string DurationText(std::chrono::milliseconds limit) {
  using namespace std::chrono;
  auto count = [](long n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); };
  // Hours are used only for a whole number of them. Otherwise the count truncates: 90 minutes
  // reads "90 minutes", and 90 seconds reads "1 minute".
  if (limit >= hours(1) && limit % hours(1) == milliseconds(0)) return count(duration_cast<hours>(limit).count(), "hour");
  if (limit >= minutes(1)) return count(duration_cast<minutes>(limit).count(), "minute");
  if (limit >= seconds(1)) return count(duration_cast<seconds>(limit).count(), "second");
  return count(limit.count(), "millisecond");
}

}  // namespace rastelle
