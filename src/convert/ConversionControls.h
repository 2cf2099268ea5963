// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls that a conversion run and its methods read and set.

#include "controls/Controls.h"

namespace rastelle {

struct ConversionControls {
  Form& form;
  Screen& screen;  // the methods' busy pointer, over the whole program
  ListView& ListView1;
  TextBox& Text1;
  OptionButton& Option1;  // Acrobat
  OptionButton& Option2;  // Ghostscript
  OptionButton& Option3;  // black-and-white
  OptionButton& Option4;  // GflAx
  OptionButton& Option5;  // results into the folder of Text1
  OptionButton& Option6;  // results next to each PDF
  ProgressBar& ProgressBar1;
  ImageArray& Image1;
  CheckBox& Check5;
  Slider& Slider2;
  ComboBox& Combo_Resolution;
  TextBox& Txt_Pages;
};

}  // namespace rastelle
