// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run may ask about a document before it is converted.

#include <string>

namespace rastelle {

class Documents {
 public:
  virtual ~Documents() = default;
  // The number of pages; raises the reason when the document cannot be read (also when it
  // needs a password other than `password`).
  virtual int pageCount(const std::string& pdf, const std::string& password) = 0;
};

}  // namespace rastelle
