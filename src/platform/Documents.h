// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run may ask about a document before it is converted.

#include <string>
#include <utility>
#include <vector>

#include "base/PageLook.h"

namespace rastelle {

class Documents {
 public:
  virtual ~Documents() = default;
  // The number of pages; raises the reason when the document cannot be read (also when it
  // needs a password other than `password`).
  virtual int pageCount(const std::string& pdf, const std::string& password) = 0;
  // A page's width and height in points (1/72 inch) as it is shown, in `box` (AsDrawn: the
  // crop box); pages count from 1. Raises as pageCount does, and for a page it does not have.
  virtual std::pair<double, double> pageSize(const std::string& pdf, const std::string& password, int page,
                                             PageBox box) = 0;
  // What is said of the pages whose `box` counts as absent (of no area inside the box it lies
  // in) and which box is drawn instead, a line for each; none where every page has it.
  virtual std::vector<std::string> absentBoxes(const std::string& /*pdf*/, const std::string& /*password*/,
                                               PageBox /*box*/) {
    return {};
  }
};

}  // namespace rastelle
