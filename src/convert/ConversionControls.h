// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls that a conversion run and its methods read and set.

#include "controls/Controls.h"

namespace rastelle {

struct ConversionControls {
  Form& form;
  Screen& screen;  // the methods' busy pointer, over the whole program
  ListView& pdfList;
  TextBox& outputFolder;
  OptionButton& acrobatMethod;
  OptionButton& ghostscriptMethod;
  OptionButton& blackWhiteMethod;
  OptionButton& gflaxMethod;
  OptionButton& intoOutputFolder;  // results into the folder of outputFolder
  OptionButton& besideSource;      // results next to each PDF
  ProgressBar& progress;
  ImageArray& pagePictures;  // a holder per page, loaded while the page is written
  CheckBox& firstPageOnly;
  Slider& quality;
  ComboBox& gflaxResolution;
  TextBox& gflaxPageCount;
};

}  // namespace rastelle
