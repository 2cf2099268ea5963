// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Output Options dialog: the choices on the left, the preview on the right, OK, Cancel
// and Restore Defaults below. Every edit goes to the presenter, and everything shown comes
// from it.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <map>

#include "platform/OutputOptionsView.h"

namespace rastelle {

class OutputOptionsWindow : public QDialog {
 public:
  explicit OutputOptionsWindow(OutputOptionsPresenter& presenter, QWidget* parent = nullptr);
  ~OutputOptionsWindow() override;

  // The widgets, for a look from outside (the tests).
  QWidget* fieldWidget(OutputField field) const { return fields_.at(field); }
  QLabel* problemLabel(OutputField field) const { return problems_.at(field); }
  QLabel* nameLabel() const { return name_; }
  QLabel* pictureLabel() const { return picture_; }
  QLabel* sizesLabel() const { return sizes_; }
  QLabel* titleLabel() const { return title_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QPushButton* okButton() const { return buttons_->button(QDialogButtonBox::Ok); }
  QPushButton* cancelButton() const { return buttons_->button(QDialogButtonBox::Cancel); }
  QPushButton* restoreButton() const { return buttons_->button(QDialogButtonBox::RestoreDefaults); }

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QComboBox* Combo(OutputField field, const QString& name);
  QCheckBox* Check(OutputField field, const QString& text, const QString& name);
  QLineEdit* Line(OutputField field, const QString& name, const QString& placeholder);
  QLabel* ProblemLabel(OutputField field);
  void Edited();
  void Refresh();
  void ShowPreview();
  void TellPictureBox();
  // Sized and placed to fit the screen's free area, with the page's box as large as it allows.
  void FitToScreen();
  // Moved where it is wholly on the screen; `centred`: over the window first.
  void KeepOnScreen(bool centred);
  // Larger when the content grew (a problem is told), as far as the screen allows.
  void GrowToContent();
  QSize WantedSize() const;

  OutputOptionsPresenter& presenter_;
  std::map<OutputField, QWidget*> fields_;
  std::map<OutputField, QLabel*> problems_;
  std::map<OutputField, QString> ownTips_;  // a field's tip while nothing is wrong with it
  QLabel* name_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* sizes_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  bool refreshing_ = false;
  bool fitted_ = false;
  QWidget* content_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace rastelle
