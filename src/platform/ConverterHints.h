// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run can tell the converters ahead of time: that a document comes, so that a
// converter can get ready while it is copied, and the document that most likely comes next,
// so that a converter can start on it while this one's pages are written.

#include <string>

namespace rastelle {

class ConverterHints {
 public:
  virtual ~ConverterHints() = default;
  // Tells a converter that works in `directory` the document it will most likely be given
  // next (empty: none). A hint only: it never fails and never waits.
  virtual void tellNextDocument(const std::string& directory, const std::string& document) = 0;
  // Tells a converter that works in `directory` that a document comes soon: one that keeps a
  // process between documents may start it now, while the document is copied and its batch
  // started. A hint only: it never fails and never waits for the converter.
  virtual void startConverterAhead(const std::string& directory) = 0;
};

}  // namespace rastelle
