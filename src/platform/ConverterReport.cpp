/*
 * Appends a converter's failure text as one line to a fixed file name inside the given folder.
 */
#include "platform/ConverterReport.h"

#include <fstream>

namespace rastelle {

void ReportConverterFailure(const std::string& folder, const std::string& text) {
  // Append mode keeps earlier reports and creates a missing file; a file that cannot be opened
  // drops the text without raising.
  std::ofstream(folder + "/" + kConverterFailureFile, std::ios::app) << text << '\n';
}

}  // namespace rastelle
