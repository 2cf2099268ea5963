// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Output Options dialog's side in the program: the stored choices as fields, what is
// wrong with an edit, the name page 1 of the selected file would get, and a preview of the
// selected (else first) file as the chosen method draws it at the chosen depth, with the
// sizes the run would write. Pages are drawn and counted by PreviewDrawings, never here.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/Controls.h"
#include "convert/DocumentPasswords.h"
#include "convert/PagePlan.h"
#include "output/OutputChoices.h"
#include "platform/OutputOptionsView.h"
#include "platform/PreviewDrawings.h"
#include "support/Context.h"

namespace rastelle {

OutputOptionsFields FieldsOf(const OutputChoices& choices);

class OutputOptionsDialog : public OutputOptionsPresenter {
 public:
  // `plan` knows the method, its pages, resolution, JPEG quality and names; `runChoices` are
  // the choices the next run takes, replaced on OK; `passwords` open the documents that need
  // one; `list` holds the files.
  OutputOptionsDialog(Context& ctx, const PagePlan& plan, OutputChoices& runChoices,
                      const DocumentPasswords& passwords, const ListView& list);
  ~OutputOptionsDialog() override;

  std::vector<FieldChoice> choicesOf(OutputField field) const override;
  const OutputOptionsFields& fields() const override { return fields_; }
  void edit(const OutputOptionsFields& fields) override;
  std::string problemAt(OutputField field) const override;
  bool applies(OutputField field) const override;
  bool acceptable() const override { return problems_.empty(); }
  std::string nameShown() const override;
  const PreviewShown& preview() const override { return shown_; }
  void previousPage() override;
  void nextPage() override;
  void accept() override;
  void restoreDefaults() override;
  void close() override;

  void setPictureBox(int width, int height) override;
  // The choices the fields give (those last acceptable while a field is wrong).
  const OutputChoices& choices() const { return choices_; }
  // What the preview asks for now; nothing when it draws nothing.
  const std::optional<PageDrawingRequest>& drawing() const { return asked_; }

 private:
  void Check();
  void StartPreview();
  void DrawChosenPage();
  void Drawn(const PageDrawing& drawing);
  // Has the file of the page drawn measured at full size, in place of the estimate.
  void Measure();
  void CountNext();
  void ShowSizes();
  void Unavailable(const std::string& why);
  void Tell();
  std::string Target() const;
  std::vector<int> ChosenPages() const;

  Context& ctx_;
  const PagePlan& plan_;
  OutputChoices& runChoices_;
  const DocumentPasswords& passwords_;
  const ListView& list_;
  OutputOptionsFields fields_;
  OutputChoices choices_;
  std::map<OutputField, std::string> problems_;
  PreviewShown shown_;
  int boxWidth_ = 360, boxHeight_ = 460;
  std::string target_;
  std::size_t pageIndex_ = 0;  // of the chosen pages
  std::map<std::string, int> counts_;            // pages of each counted file; -1: unreadable
  std::map<std::string, std::string> unreadable_;  // why
  std::optional<PageDrawingRequest> asked_;
  std::optional<PageDrawing> drawn_;
  std::unique_ptr<PendingDrawing> drawing_;
  std::unique_ptr<PendingDrawing> measuring_;
  std::unique_ptr<PendingDrawing> counting_;
  std::string counted_;  // the file counting now
};

// Opens the dialog over the window; after OK the run takes the stored choices.
void ShowOutputOptions(Context& ctx, const PagePlan& plan, OutputChoices& runChoices,
                       const DocumentPasswords& passwords, const ListView& list);

}  // namespace rastelle
