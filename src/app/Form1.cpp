// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"

#include "app/HelpBoxes.h"
#include "base/Conversions.h"
#include "base/Errors.h"
#include "base/PathSeparator.h"
#include "options/OutputOptionsDialog.h"
#include "options/OutputSettings.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Pictures.h"
#include "support/FileHelpers.h"
#include "support/HoverPointer.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/Settings.h"

namespace rastelle {

namespace {

constexpr int kDesktopFolderNumber = 0;
// SpecialFolderPath pads with spaces up to this many characters. A path whose length plus its NUL
// already reaches it is returned unpadded.
constexpr int kSpecialFolderBufferSize = 512;
// AppTitleFor keeps dropping trailing words while the name is longer than this.
constexpr std::size_t kMaxTitleLength = 40;
constexpr const char* kListHeader = "PDF File(s)";
constexpr int kListColumnWidth = 7000;
// Each resolution is added in a guarded step of its own. Step numbers start at
// kFirstResolutionLine and rise by two, so the five items take 172 to 180, and the step that sets
// the combo's text follows at 182.
constexpr const char* kResolutions[] = {"72", "144", "288", "576", "1152"};
constexpr int kFirstResolutionLine = 172;
constexpr const char* kDrawnByRenderer = "Drawn by the program's page renderer (poppler) in a process of its own";

// Walks depth first and puts a control before its children, so the window comes first and each
// frame precedes its contents.
void CollectControls(Control& c, std::vector<Control*>& out) {
  out.push_back(&c);
  for (Control* child : c.children()) CollectControls(*child, out);
}

// These kinds share the window's back colour: white in the design look, button face once a skin is
// applied.
bool TakesButtonFace(ControlKind kind) {
  return kind == ControlKind::OptionButton || kind == ControlKind::CheckBox || kind == ControlKind::Frame ||
         kind == ControlKind::Label;
}

}  // namespace

Form1::Form1(Context& context) : ctx(context) {
  SetDesignLook();
  WireEvents();
  WireMenus();
  // The run's plan asks the file list where a listed PDF was found.
  conversion.plan().foundIn = [this](const std::string& pdf) { return fileList.FoundIn(pdf); };
  // A list item's tip is looked up by the item's text, so two items with the same text show the
  // same tip.
  ListView1.itemTip = [this](int position) {
    const FirstPageTip tip = firstPageTips.tipFor(ListView1.itemText(position));
    return ListView::ItemTip{tip.picture, tip.text};
  };
  // When any tip becomes ready, every item's tip is renewed; the path handed in is not used.
  firstPageTips.ready = [this](const std::string&) { ListView1.renewItemTips(); };
  // Set last, after WireMenus has already called UpdateMenus with no handler.
  // SetOutputOptionsHandler calls UpdateMenus again, so "Output Options…" becomes enabled only
  // from here on.
  SetOutputOptionsHandler([this] { ShowOutputOptions(); });
}

// The rastelle:: qualification is needed: unqualified, the name would find this member and call
// itself.
void Form1::ShowOutputOptions() {
  rastelle::ShowOutputOptions(ctx, conversion.plan(), conversion.output, conversion.passwords(), pdfList);
}

std::vector<Control*> Form1::allControls() {
  std::vector<Control*> out;
  CollectControls(form, out);
  return out;
}

std::string Form1::ProgramFile(const std::string& name) const {
  return ctx.sys.env.programFolder() + kSep + name;
}

// ApplySkin later turns the same controls back to button face when a skin file is present.
void Form1::SetDesignLook() {
  const FontSpec buttonFont{"Arial", 11.25, true};
  for (Control* c : allControls()) {
    if (c == &form || TakesButtonFace(c->kind())) c->setBackColor(kColorWhite);
    if (c->kind() == ControlKind::PushButton) c->setFont(buttonFont);
  }
  Label3.setForeColor(kColorBlack);
  // Disabled by design; RestoreMethod enables it only when the stored method is GflAx.
  Frame2.setEnabled(false);
  ListView1.setToolTip(
      "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to "
      "reveal full names.");
  Option1.setToolTip(std::string(kDrawnByRenderer) + "; Acrobat is not needed on this system");
  Option4.setToolTip(kDrawnByRenderer);
}

void Form1::OpenFiles(const std::vector<std::string>& paths) {
  DataObject data;
  // Each path is made absolute with its trailing separators removed before it joins the drop.
  for (const std::string& path : paths) data.files.push_back(WithoutTrailingSeparators(ctx.sys.files.absolutePath(path)));
  data.hasFiles = !data.files.empty();
  // With no paths there is no drop at all.
  if (!data.hasFiles) return;
  // Passed as a copy drop with empty mouse arguments; the effect left in it afterwards is not
  // read.
  int effect = dropeffect::kCopy;
  ListView1.dragDrop(data, effect, MouseArgs{});
}

void Form1::WireEvents() {
  form.Unload = [this] { Form_Unload(); };
  form.KeyDown = [this](int keyCode) {
    if (keyCode == kEscapeKey) conversion.AskToStop();
  };

  // All four method buttons share one handler that is told which button was clicked.
  for (OptionButton* button : {&Option1, &Option2, &Option3, &Option4})
    button->Click = [this, button] { options.MethodButton_Click(*button); };
  Check5.Click = [this] { options.FirstPageOnly_Click(); };
  // The slider's Change and Click both lead to the same handler.
  Slider2.Change = [this] { options.Quality_Change(); };
  Slider2.Click = [this] { options.Quality_Change(); };
  Combo_Resolution.Change = [this] { options.GflaxResolution_Change(); };
  Txt_Pages.Change = [this] { options.GflaxPageCount_Change(); };
  PushButton3.Click = [this] { options.QualityHelpButton_Click(); };

  ListView1.MouseDown = [this](const MouseArgs&) { fileList.PdfList_MouseDown(); };
  ListView1.ItemClick = [this](int position) { fileList.PdfList_ItemClick(position); };
  ListView1.MouseMove = [this](const MouseArgs& args) { fileList.PdfList_MouseMove(args); };
  ListView1.MouseUp = [this](const MouseArgs&) { fileList.PdfList_MouseUp(); };
  ListView1.DblClick = [this] { fileList.PdfList_DblClick(); };
  ListView1.KeyDown = [this](int keyCode, int shift) { fileList.PdfList_KeyDown(keyCode, shift); };
  ListView1.OLEDragOver = [this](const DataObject& data, int& effect) { fileList.PdfList_OLEDragOver(data, effect); };
  // Dropping is handled by addFiles, while hovering with a drag is handled by fileList.
  ListView1.OLEDragDrop = [this](const DataObject& data, int&, const MouseArgs&) { addFiles.PdfList_OLEDragDrop(data); };
  PushButton1.Click = [this] { addFiles.AddFilesButton_Click(); };
  // Adding a folder ends with the default pointer: during a run that would end the run's
  // busy marker and open the list to removals under the run's feet.
  PushButton4.Click = [this] {
    if (!conversion.running()) addFolder.AddFolderButton_Click();
  };
  PushButton5.Click = [this] { fileList.ClearListButton_Click(); };
  PushButton6.Click = [this] { samples.SamplesButton_Click(); };
  PushButton2.Click = [this] { StartConverting(); };

  Option5.Click = [this] { destination.SaveOption_Click(); };
  Option6.Click = [this] { destination.SaveOption_Click(); };
  Text1.Change = [this] { destination.OutputFolder_Change(); };
  PushButton7.Click = [this] { destination.BrowseButton_Click(); };

  // Over the window, its frames and both text boxes the pointer returns to normal; over any push
  // button it becomes a hand.
  for (Control* c : std::initializer_list<Control*>{&form, &Frame1, &Frame2, &Frame3, &Frame4, &Frame5, &Frame6,
                                                    &Text1, &Txt_Pages})
    c->MouseMove = [this](const MouseArgs&) { ResetPointer(form); };
  for (PushButton* b : {&PushButton1, &PushButton2, &PushButton3, &PushButton4, &PushButton5, &PushButton6,
                        &PushButton7})
    b->MouseMove = [this](const MouseArgs&) { HandPointer(form); };
}

void Form1::WireMenus() {
  form.setMenuBar(&menuBar);
  // Menu items click their buttons rather than calling the handlers, so conditions like
  // PushButton4's running check hold for both.
  mnuAddFiles.Click = [this] { PushButton1.click(); };
  mnuAddFolder.Click = [this] { PushButton4.click(); };
  mnuAddSamples.Click = [this] { PushButton6.click(); };
  mnuClearList.Click = [this] { PushButton5.click(); };
  mnuOpenOutputFolder.Click = [this] { destination.OpenOutputFolder(); };
  // Unloading reaches Form_Unload through form.Unload, which ends the program.
  mnuQuit.Click = [this] { form.unload(); };
  mnuStart.Click = [this] { PushButton2.click(); };
  mnuStop.Click = [this] { conversion.AskToStop(); };
  mnuOutputOptions.Click = [this] {
    if (outputOptions_) outputOptions_();
  };
  mnuShortcuts.Click = [this] { ShowShortcuts(); };
  mnuAbout.Click = [this] { ShowAbout(); };

  // The hourglass comes and goes with a run and a folder scan; the field's frames decide
  // whether there is an output folder to open.
  form.observe([this](Prop p) {
    if (p == Prop::MousePointer) UpdateMenus();
  });
  // Every container up the chain from Text1 is observed, not only the nearest frame.
  for (Control* c = Text1.container(); c; c = c->container())
    c->observe([this](Prop p) {
      if (p == Prop::Enabled) UpdateMenus();
    });
  // Gives the items their first state before any property changes.
  UpdateMenus();
}

bool Form1::Busy() const {
  // converting_ covers the whole click, including the time before and after conversion.running()
  // is true. The hourglass also covers a folder scan.
  return converting_ || conversion.running() || form.mousePointer() == pointer::kHourglass;
}

void Form1::UpdateMenus() {
  const bool busy = Busy();
  for (MenuItem* item : {&mnuAddFiles, &mnuAddFolder, &mnuAddSamples, &mnuClearList, &mnuStart})
    item->setEnabled(!busy);
  // The handler is tested as a bool: an empty std::function keeps the item disabled.
  mnuOutputOptions.setEnabled(!busy && outputOptions_);
  // Stop is offered during a run only, not during a folder scan.
  mnuStop.setEnabled(converting_ || conversion.running());
  mnuOpenOutputFolder.setEnabled(Text1.reachable());
}

void Form1::SetOutputOptionsHandler(std::function<void()> handler) {
  outputOptions_ = std::move(handler);
  UpdateMenus();
}

void Form1::StartConverting() {
  // A click that arrives while the outer click's run is still going passes straight through,
  // leaving converting_ for the outer guard to clear.
  if (converting_) return conversion.StartButton_Click();  // ignored, as every click during a run
  // Setting and clearing in a constructor and destructor clears the flag and updates the menus
  // even when StartButton_Click throws.
  struct Converting {
    Form1& form;
    explicit Converting(Form1& f) : form(f) {
      form.converting_ = true;
      form.UpdateMenus();
    }
    ~Converting() {
      form.converting_ = false;
      form.UpdateMenus();
    }
  } converting(*this);
  conversion.StartButton_Click();
}

void Form1::ShowAbout() {
  ctx.sys.ui.messageBox(AboutText(ctx.app.productName, ctx.sys.env.libraryVersions()), MsgButtons::OK,
                        MsgIcon::Information, PlainCaption(mnuAbout.caption()));
}

void Form1::ShowShortcuts() {
  ctx.sys.ui.messageBox(ShortcutsText(menuBar), MsgButtons::OK, MsgIcon::Information,
                        PlainCaption(mnuShortcuts.caption()));
}

void Form1::ApplySkin() {
  const std::string skinFile = ProgramFile("x/o.cjs");
  // With no skin file the white design look stays and nothing below runs.
  if (ctx.sys.files.dirLookup(skinFile, false).empty()) return;
  for (Control* c : allControls())
    if (c == &form || TakesButtonFace(c->kind())) c->setBackColor(kColorButtonFace);
  SkinFramework1.loadSkin(skinFile, "");
  // Adds the lowest bit to the apply options and keeps the rest.
  SkinFramework1.setApplyOptions(SkinFramework1.applyOptions() | 1);
  SkinFramework1.skinDialogs = true;
  SkinFramework1.skinScrollBars = true;
  SkinFramework1.applyWindow(form);
}

void Form1::Form_Load() {
  Guard g(ctx, location::kFormLoad);

  g.step(100, [&] { ApplySkin(); });
  const std::string cursorFile = ProgramFile("HAND-M.CUR");
  if (g.test(102, [&] { return HasFile(ctx, cursorFile); }))
    g.step(104, [&] { form.setMouseIcon(ctx.sys.pictures.loadPointer(cursorFile)); });

  // The same test and recording run under two step numbers. The second recording happens only if
  // the setting is still empty after the first.
  for (int line : {108, 128})
    if (g.test(line, [&] { return GetSetting(ctx, key::kSnapshot, "").empty(); }))
      g.step(line, [&] { RecordSampleFiles(ctx); });

  g.step(130, [&] { form.setCaption(ctx.app.productName); });
  g.step(130, [&] { form.setIcon(ctx.sys.pictures.applicationIcon()); });
  g.step(130, [&] { SetAppTitle(ctx); });
  g.step(132, [&] { ListView1.addColumn(kListHeader); });
  g.step(134, [&] { ListView1.setColumnWidth(1, kListColumnWidth); });

  // Runs before the quality frame is decided below, so that decision sees the restored method
  // button.
  RestoreMethod(g);

  int line = kFirstResolutionLine;
  for (const char* resolution : kResolutions) {
    g.step(line, [&] { Combo_Resolution.addItem(resolution); });
    line += 2;
  }
  // With no saved value, 144 is used, the combo's design text.
  g.step(182, [&] { Combo_Resolution.setText(GetSetting(ctx, key::kResolution, "144")); });
  g.step(184, [&] { Txt_Pages.setText(GetSetting(ctx, key::kPages, "1")); });
  g.step(186, [&] { Check5.setValue(ToInt16(GetSetting(ctx, key::kFirstPageOnly, "0"))); });
  // DesktopFolder is evaluated for the default on every load, whether or not a folder is saved,
  // and it raises when the desktop cannot be resolved.
  g.step(188, [&] { Text1.setText(GetSetting(ctx, key::kOutputFolder, DesktopFolder(ctx))); });
  g.step(190, [&] { Slider2.setValue(ToInt32(GetSetting(ctx, key::kQuality, "85"))); });
  // The caption is taken after the slider is restored, so it shows the saved quality.
  g.step(192, [&] { Frame5.setCaption(QualityCaption(Slider2.value())); });
  if (g.test(194, [&] { return options.QualityApplies(); }))
    g.step(196, [&] { Frame5.setEnabled(true); });
  else
    g.step(198, [&] { Frame5.setEnabled(false); });
  // Each button reads its own key with its own default; on a first run Option5 is true and Option6
  // false.
  g.step(200, [&] { Option5.setValue(ToBool(GetSetting(ctx, key::kIntoOutputFolder, BoolText(true)))); });
  g.step(202, [&] { Option6.setValue(ToBool(GetSetting(ctx, key::kBesideSource, BoolText(false)))); });
  // The folder field and its browse button are usable only when results go to that folder.
  if (g.test(204, [&] { return Option5.value(); }))
    g.step(206, [&] { Frame4.setEnabled(true); });
  else
    g.step(208, [&] { Frame4.setEnabled(false); });
  // Cleared first, so only this load's problems remain.
  outputSettingProblems.clear();
  conversion.output = LoadOutputChoices(ctx, outputSettingProblems);
}

void Form1::TellOutputSettingProblems() {
  if (outputSettingProblems.empty()) return;
  std::string text = "These output settings make no sense and are left at their defaults:";
  // Each problem follows the heading on a line of its own, separated by CR LF.
  for (const std::string& problem : outputSettingProblems) text += "\r\n" + problem;
  MsgBox(ctx, text);
}

// The stored method code selects its button; only GflAx opens Frame2 and turns its labels black.
void Form1::RestoreMethod(Guard& g) {
  struct Restore {
    const char* code;
    OptionButton Form1::*button;
    int testLine, selectLine, frameLine, label3Line, label1Line;  // frameLine 0: Frame2 stays as it is
  };
  static constexpr Restore kRestores[] = {
      {method::kGhostscript, &Form1::Option2, 138, 140, 0, 142, 144},
      {method::kBlackWhite, &Form1::Option3, 146, 148, 0, 150, 152},
      {method::kAcrobat, &Form1::Option1, 154, 156, 0, 158, 160},
      {method::kGflAx, &Form1::Option4, 162, 164, 166, 168, 170},
  };
  // A code matching no entry selects nothing: the design choice, Option2, stays selected and
  // Frame2 stays disabled.
  const std::string code = g.value(136, std::string{}, [&] { return GetSetting(ctx, key::kOption, "1"); });
  for (const Restore& r : kRestores) {
    // The first match wins; the return below ends the search.
    if (!g.test(r.testLine, [&] { return code == r.code; })) continue;
    g.step(r.selectLine, [&] { (this->*r.button).setValue(true); });
    if (r.frameLine) g.step(r.frameLine, [&] { Frame2.setEnabled(true); });
    // A nonzero frame step marks GflAx, the only method whose labels turn black; the others get
    // gray text.
    const OleColor labels = r.frameLine ? kColorBlack : kColorGrayText;
    g.step(r.label3Line, [&] { Label3.setForeColor(labels); });
    g.step(r.label1Line, [&] { Label1.setForeColor(labels); });
    return;
  }
}

void Form1::Form_Unload() { ctx.sys.env.endProgram(); }

std::string AppTitleFor(std::string name) {
  // The do-while always drops the last word when there is a space. For "Rastelle Studio" the
  // result is "Rastelle". A 50-character name loses words from the end until it is at most 40 long
  // or only one word is left. A single word hits npos at once and is returned whole.
  do {
    auto space = name.rfind(' ');
    if (space == std::string::npos) break;
    name.resize(space);
  } while (name.size() > kMaxTitleLength);
  return name;
}

void SetAppTitle(Context& ctx) { ctx.app.title = AppTitleFor(ctx.app.productName); }

std::string SpecialFolderPath(Context& ctx, int folderNumber) {
  auto path = ctx.sys.env.specialFolderPath(folderNumber);
  if (!path) return {};
  // A 15-character path becomes 16 characters with its NUL, then 496 spaces bring it to 512.
  std::string buffer = *path + '\0';
  if (buffer.size() < kSpecialFolderBufferSize) buffer.append(kSpecialFolderBufferSize - buffer.size(), ' ');
  return buffer;
}

std::string DesktopFolder(Context& ctx) {
  const std::string buffer = SpecialFolderPath(ctx, kDesktopFolderNumber);
  // An unresolved folder gives the empty text, which has no NUL, and so raises InvalidCall.
  // Otherwise the text before the last NUL is kept and the padding is dropped.
  const auto nul = buffer.rfind('\0');
  if (nul == std::string::npos) Raise(Err::InvalidCall);
  return buffer.substr(0, nul) + kSep;
}

}  // namespace rastelle
