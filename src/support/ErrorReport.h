// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the program tells the user about an unexpected failure, and the guard that
// runs a procedure's numbered steps, reports a failing step and goes on with the next.

#include <string>
#include <string_view>
#include <utility>

#include "base/Failure.h"
#include "support/Context.h"

namespace rastelle {

inline constexpr const char* kSupportAddress = "support@rastelle-studio.example";
inline constexpr const char* kErrorReportTitle = "Application Error";

std::string ErrorReportText(const std::string& description, std::string_view location, int line);

// Shows the report box for a failure raised at a numbered step.
void ShowErrorReport(Context& ctx, const Failure& failure, std::string_view location, int line);

// The failure being handled inside a catch block, whatever was thrown.
Failure CurrentFailure();

class Guard {
 public:
  Guard(Context& ctx, std::string_view location) : ctx_(ctx), location_(location) {}

  // Runs one numbered step; a failure is reported and the caller goes on.
  template <class F>
  void step(int line, F&& body) {
    try {
      std::forward<F>(body)();
    } catch (...) {
      report(line);
    }
  }

  // Evaluates a numbered test; a test that fails counts as true, so its branch runs.
  template <class F>
  bool test(int line, F&& condition) {
    try {
      return static_cast<bool>(std::forward<F>(condition)());
    } catch (...) {
      report(line);
      return true;
    }
  }

  // Computes a value in a numbered step; after a reported failure the fallback stands.
  template <class T, class F>
  T value(int line, T fallback, F&& compute) {
    try {
      return std::forward<F>(compute)();
    } catch (...) {
      report(line);
      return fallback;
    }
  }

  std::string_view location() const { return location_; }

  // The handler lets the caller report the failure it is handling (for a handler that
  // deals with some failures itself and reports the others).
  void report(int line);

 private:
  Context& ctx_;
  std::string_view location_;
};

}  // namespace rastelle
