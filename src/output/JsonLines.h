// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One JSON object on one line, for reports that other programs read as they grow.

#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

class JsonLine {
 public:
  JsonLine& add(std::string_view key, std::string_view text);
  JsonLine& add(std::string_view key, double number);
  JsonLine& add(std::string_view key, const std::vector<std::string>& texts);
  // The object with its fields in the order added, and a newline. Texts that are not valid
  // UTF-8 (a file name may be any bytes) keep their valid parts, and each byte B that is not
  // is written as the escape of the lone surrogate U+DC00 + B ("\udcff" for 0xFF), so the
  // line is always valid JSON and a reader gets the name's exact bytes back (in Python:
  // os.fsencode(json.loads(line)["input"])).
  std::string text() const;

 private:
  std::string fields_;
};

}  // namespace rastelle
