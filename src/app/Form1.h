// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: its controls, the wiring of their events, start-up and the end.

#include <functional>
#include <string>
#include <vector>

#include "controls/Controls.h"
#include "convert/ConvertRun.h"
#include "input/AddFiles.h"
#include "input/AddFolder.h"
#include "input/FileList.h"
#include "input/FirstPageTips.h"
#include "input/SampleFiles.h"
#include "options/ConversionOptions.h"
#include "options/OutputDestination.h"
#include "support/Context.h"
#include "support/ErrorReport.h"

namespace rastelle {

inline constexpr int kOpenFileMaxLength = 30000;

class Form1 {
 public:
  explicit Form1(Context& ctx);
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  void Form_Load();
  void Form_Unload();
  // The stored output choices that made no sense and were left at their defaults, as
  // Form_Load found them ("Format: gif"); shown once, by the window or the command line.
  std::vector<std::string> outputSettingProblems;
  // The window's box about them, when there are any.
  void TellOutputSettingProblems();
  // Files and folders handed to the program (its command line): added to the list as a drop
  // of them on the list would add them.
  void OpenFiles(const std::vector<std::string>& paths);

  // Every control, the window first, in the order of the table below.
  std::vector<Control*> allControls();

  // The Output Options dialog, over the window.
  void ShowOutputOptions();
  // What "Output Options…" opens (the dialog, unless a test says otherwise); the item is
  // disabled while there is none.
  void SetOutputOptionsHandler(std::function<void()> handler);
  // A run or a folder scan is going on: the list and the options must stay as they are.
  bool Busy() const;

  Context& ctx;

  // The control table: name, container, left/top/width/height in twips, tab index, design state.
  Form form{"Form1", {0, 0, 8040, 9855}, "Form1"};
  ListView ListView1{"ListView1", &form, {120, 120, 7800, 1575}, 0};
  PushButton PushButton1{"PushButton1", &form, {120, 1790, 3840, 405}, 14, "Add PDF File(s)"};
  PushButton PushButton4{"PushButton4", &form, {4080, 1790, 3840, 405}, 15, "Add All PDF File(s) In Folder"};
  PushButton PushButton5{"PushButton5", &form, {120, 2300, 3840, 405}, 17, "Clear List"};
  PushButton PushButton6{"PushButton6", &form, {4080, 2300, 3840, 405}, 18, "Load Sample/Example Files"};
  Frame Frame1{"Frame1", &form, {120, 2750, 7800, 2535}, 1, "Conversion Method"};
  OptionButton Option2{"Option2", &Frame1, {240, 300, 2775, 225}, 3, "Ghostscript Method", true};
  OptionButton Option3{"Option3", &Frame1, {240, 650, 3135, 225}, 4, "Black/White Method"};
  OptionButton Option1{"Option1", &Frame1, {240, 1000, 6735, 225}, 2,
                       "Adobe Acrobat Pro Method (You must have Acrobat Pro installed)"};
  OptionButton Option4{"Option4", &Frame1, {240, 1350, 3060, 225}, 5, "GflAx Method"};
  Frame Frame2{"Frame2", &Frame1, {480, 1600, 5760, 700}, 7, "GflAx Option"};
  Label Label3{"Label3", &Frame2, {225, 270, 1515, 225}, 10, "Number of Pages:"};
  TextBox Txt_Pages{"Txt_Pages", &Frame2, {1920, 225, 855, 375}, 8};
  Label Label1{"Label1", &Frame2, {3240, 270, 945, 225}, 11, "Resolution:"};
  ComboBox Combo_Resolution{"Combo_Resolution", &Frame2, {4440, 240, 1095, 345}, 9, "144"};
  Frame Frame5{"Frame5", &form, {120, 5340, 7800, 735}, 19, "Output Quality"};
  Slider Slider2{"Slider2", &Frame5, {120, 270, 6840, 270}, 20, 0, 100, 85};
  PushButton PushButton3{"PushButton3", &Frame5, {6960, 240, 600, 345}, 21, "?"};
  Frame Frame3{"Frame3", &form, {120, 6130, 7800, 690}, 12, "First Page Option"};
  CheckBox Check5{"Check5", &Frame3, {240, 300, 2490, 225}, 13, "Convert First Page Only"};
  Frame Frame6{"Frame6", &form, {120, 6900, 7800, 1815}, 22, "Save Option"};
  OptionButton Option5{"Option5", &Frame6, {240, 300, 3615, 255}, 26, "Save results to this folder:", true};
  Frame Frame4{"Frame4", &Frame6, {480, 510, 6840, 810}, 23, ""};
  TextBox Text1{"Text1", &Frame4, {240, 300, 5670, 345}, 24};
  PushButton PushButton7{"PushButton7", &Frame4, {6000, 300, 600, 345}, 25, "..."};
  OptionButton Option6{"Option6", &Frame6, {240, 1410, 3615, 255}, 27, "Save results in folder of original file"};
  PushButton PushButton2{"PushButton2", &form, {120, 8835, 7800, 405}, 16, "Start Converting"};
  ProgressBar ProgressBar1{"ProgressBar1", &form, {120, 9345, 7800, 405}, 6, "Progress Bar"};
  ImageArray Image1{"Image1", &form, {240, 10320, 855, 900}};
  CommonDialog CommonDialog1{"CommonDialog1", &form, kOpenFileMaxLength};
  SkinFramework SkinFramework1{"SkinFramework1", &form};
  Screen screen;  // the program-wide pointer

  // The menu bar above the client area. Items that do what a button does click the button.
  MenuBar menuBar{"MenuBar1"};
  Menu mnuFile{"mnuFile", &menuBar, "&File"};
  MenuItem mnuAddFiles{"mnuAddFiles", &mnuFile, "&Add Files…", "Ctrl+O"};
  MenuItem mnuAddFolder{"mnuAddFolder", &mnuFile, "Add &Folder…", "Ctrl+Shift+O"};
  MenuItem mnuAddSamples{"mnuAddSamples", &mnuFile, "Add &Sample Files"};
  MenuItem mnuClearList{"mnuClearList", &mnuFile, "&Clear List"};
  MenuItem mnuOpenOutputFolder{"mnuOpenOutputFolder", &mnuFile, "&Open Output Folder", "", true};
  MenuItem mnuQuit{"mnuQuit", &mnuFile, "&Quit", "Ctrl+Q", true};
  Menu mnuConvert{"mnuConvert", &menuBar, "&Convert"};
  MenuItem mnuStart{"mnuStart", &mnuConvert, "&Start Converting", "F5"};
  MenuItem mnuStop{"mnuStop", &mnuConvert, "S&top", "Esc"};
  Menu mnuOptions{"mnuOptions", &menuBar, "&Options"};
  MenuItem mnuOutputOptions{"mnuOutputOptions", &mnuOptions, "&Output Options…", "Ctrl+,"};
  Menu mnuHelp{"mnuHelp", &menuBar, "&Help"};
  MenuItem mnuShortcuts{"mnuShortcuts", &mnuHelp, "&Keyboard Shortcuts"};
  MenuItem mnuAbout{"mnuAbout", &mnuHelp, "&About Rastelle Studio"};

  // The controls by what they do: the names the code beyond this table uses.
  ListView& pdfList = ListView1;
  TextBox& outputFolder = Text1;
  OptionButton& ghostscriptMethod = Option2;
  OptionButton& blackWhiteMethod = Option3;
  OptionButton& acrobatMethod = Option1;
  OptionButton& gflaxMethod = Option4;
  Frame& gflaxOptions = Frame2;
  Label& gflaxPageCountLabel = Label3;
  TextBox& gflaxPageCount = Txt_Pages;
  Label& gflaxResolutionLabel = Label1;
  ComboBox& gflaxResolution = Combo_Resolution;
  Frame& qualityFrame = Frame5;
  Slider& quality = Slider2;
  CheckBox& firstPageOnly = Check5;
  OptionButton& intoOutputFolder = Option5;
  Frame& outputFolderFrame = Frame4;
  OptionButton& besideSource = Option6;
  PushButton& startButton = PushButton2;
  ProgressBar& progress = ProgressBar1;
  ImageArray& pagePictures = Image1;

  ConversionOptions options{ctx,
                            {acrobatMethod, ghostscriptMethod, blackWhiteMethod, gflaxMethod, gflaxOptions,
                             gflaxPageCountLabel, gflaxResolutionLabel, qualityFrame, firstPageOnly, quality,
                             gflaxResolution, gflaxPageCount}};
  OutputDestination destination{ctx, {intoOutputFolder, besideSource, outputFolderFrame, outputFolder}};
  FileList fileList{ctx, form, pdfList};
  AddFiles addFiles{ctx, CommonDialog1, fileList};
  AddFolder addFolder{ctx, form, fileList};
  SampleFiles samples{ctx, pdfList, fileList};
  FirstPageTips firstPageTips{ctx};
  ConvertRun conversion{ctx,
                        {form, screen, pdfList, outputFolder, acrobatMethod, ghostscriptMethod, blackWhiteMethod,
                         gflaxMethod, intoOutputFolder, besideSource, progress, pagePictures, firstPageOnly, quality,
                         gflaxResolution, gflaxPageCount}};

 private:
  void ApplySkin();
  void SetDesignLook();
  void WireEvents();
  void RestoreMethod(Guard& g);
  std::string ProgramFile(const std::string& name) const;
  void WireMenus();
  // Which items may be chosen now.
  void UpdateMenus();
  void StartConverting();
  void ShowAbout();
  void ShowShortcuts();

  bool converting_ = false;  // from the click on "Start Converting" until its run has ended
  std::function<void()> outputOptions_;
};

// The application title for a product name: its last word removed, then more words
// until it is at most 40 characters long. A name of one word is kept whole.
std::string AppTitleFor(std::string productName);
void SetAppTitle(Context& ctx);

// The path of a shell special folder in a 512-character buffer: path, NUL, then spaces;
// the empty text when the folder cannot be resolved.
std::string SpecialFolderPath(Context& ctx, int folderNumber);
// The desktop folder followed by the separator.
std::string DesktopFolder(Context& ctx);

}  // namespace rastelle
