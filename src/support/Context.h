// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program-wide state: the services, the application title, the pending failure and the
// flag by which a conversion method tells the run that it produced page images.

#include <functional>
#include <string>
#include <string_view>

#include "base/Failure.h"
#include "platform/Services.h"

namespace rastelle {

struct AppInfo {
  std::string productName = "Rastelle Studio";
  std::string title = productName;  // the caption of message boxes without one of their own
  std::string exeName = "rastelle-studio";
};

// The most recent failure that was recorded but not raised; number 0 means none.
struct PendingFailure {
  long number = 0;
  std::string source;
  std::string description;
  void clear() { *this = {}; }
};

struct Context {
  explicit Context(Services services) : sys(services) {}
  Services sys;
  AppInfo app;
  PendingFailure err;
  bool JpgCreated = false;
  // Where error reports go instead of a box, when set (a conversion run from the command line).
  std::function<void(const Failure& failure, std::string_view location, int line)> reportSink;
};

}  // namespace rastelle
