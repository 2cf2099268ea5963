// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run can tell the converters ahead of time: the document that most likely comes
// next, so that a converter can start on it while this one's pages are written.

#include <string>

namespace rastelle {

class ConverterHints {
 public:
  virtual ~ConverterHints() = default;
  // Tells a converter that works in `directory` the document it will most likely be given
  // next (empty: none). A hint only: it never fails and never waits.
  virtual void tellNextDocument(const std::string& directory, const std::string& document) = 0;
};

}  // namespace rastelle
