// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/OutputOptionsWindow.h"

#include <QEvent>
#include <algorithm>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/qt/QtBitmaps.h"

namespace rastelle {

namespace {

// The page's box in the preview, in logical pixels: a portrait page at about 40 dpi.
constexpr int kPictureWidth = 330;
constexpr int kPictureHeight = 440;
// Lower bound on the page box's height in FitToScreen, however small the screen.
constexpr int kLeastPictureHeight = 160;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A problem's colour that stands out on the palette's window colour, light or dark.
QColor ProblemColor(const QPalette& palette) {
  // A window colour with lightness under 128 counts as dark and gets the light red; a light window
  // gets the deep red.
  return palette.color(QPalette::Window).lightness() < 128 ? QColor(255, 140, 130) : QColor(176, 0, 0);
}

}  // namespace

// Every field is made by Combo, Check or Line, which record it in fields_, before the tab order
// and the first Refresh look fields up with at(), so each field in those lists must have been
// created by then.
OutputOptionsWindow::OutputOptionsWindow(OutputOptionsPresenter& presenter, QWidget* parent)
    : QDialog(parent), presenter_(presenter) {
  setWindowTitle(QStringLiteral("Output Options"));
  setObjectName(QStringLiteral("OutputOptions"));

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Puts the field over its problem label in one column; the caption's buddy sends its mnemonic's
  // focus to the field.
  const auto row = [&](const QString& label, QWidget* field, OutputField which) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(field);
    column->addWidget(ProblemLabel(which));
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    form->addRow(caption, column);
  };
  // The field is made when row's argument is evaluated, so it is in fields_ before row adds its
  // problem label.
  row(QStringLiteral("&Format:"), Combo(OutputField::Format, QStringLiteral("Format")), OutputField::Format);
  form->addRow(QString(), Check(OutputField::Multipage, QStringLiteral("All pages of a document in &one file"),
                                QStringLiteral("All pages of a document in one file")));
  row(QStringLiteral("Bit &depth:"), Combo(OutputField::Depth, QStringLiteral("Bit depth")), OutputField::Depth);
  form->addRow(QString(), Check(OutputField::Threshold, QStringLiteral("&Threshold at the middle grey (no dithering)"),
                                QStringLiteral("Threshold at the middle grey, no dithering")));
  // ownTips_ holds the tip Refresh shows while the field has no problem.
  ownTips_[OutputField::Threshold] =
      QStringLiteral("At 1 bit, every pixel black or white at the middle grey; without it, greys and colours are "
                     "dithered into patterns of black and white");
  form->addRow(QString(), Check(OutputField::Lossless, QStringLiteral("&Lossless pages, exactly as drawn"),
                                QStringLiteral("Lossless pages")));
  form->addRow(QString(), Check(OutputField::Smooth, QStringLiteral("&Smooth edges of text and lines"),
                                QStringLiteral("Smooth edges")));
  row(QStringLiteral("&Resolution (dpi):"),
      Line(OutputField::Resolution, QStringLiteral("Resolution in dots per inch"), QStringLiteral("each method's own")),
      OutputField::Resolution);
  row(QStringLiteral("Si&ze (pixels):"),
      Line(OutputField::Size, QStringLiteral("Size in pixels"),
           QStringLiteral("by the resolution, or 1200, or 800x600")),
      OutputField::Size);
  ownTips_[OutputField::Size] =
      QStringLiteral("Each page as large as fits: one number for its longer side, or a width and a height such as "
                     "800x600; the page keeps its shape");
  row(QStringLiteral("Page bo&x:"), Combo(OutputField::Box, QStringLiteral("Page box")), OutputField::Box);
  ownTips_[OutputField::Box] =
      QStringLiteral("Which of the page's boxes makes the picture; a box a page lacks is its crop box, the crop box "
                     "its media box");
  form->addRow(QString(), Check(OutputField::Transparent, QStringLiteral("Transparent back&ground (PNG and TIFF)"),
                                QStringLiteral("Transparent background")));
  ownTips_[OutputField::Transparent] =
      QStringLiteral("What the page does not paint stays transparent: the pages get an alpha channel");
  row(QStringLiteral("&Pages:"),
      Line(OutputField::PageRange, QStringLiteral("Pages"), QStringLiteral("each method's own, or 1-3,7,10-, last, odd")),
      OutputField::PageRange);
  // File names get their own column so the name page 1 would get can sit under the field's problem
  // label.
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  names->addWidget(Line(OutputField::NameTemplate, QStringLiteral("File names"),
                        QStringLiteral("the usual names, or {name}_{page:04}")));
  names->addWidget(ProblemLabel(OutputField::NameTemplate));
  name_ = new QLabel;
  name_->setObjectName(QStringLiteral("NameShown"));
  name_->setAccessibleName(QStringLiteral("Name of page 1"));
  name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  name_->setWordWrap(true);
  names->addWidget(name_);
  auto* namesCaption = new QLabel(QStringLiteral("File &names:"));
  // The name field exists here because Line was called for it just above.
  namesCaption->setBuddy(fields_.at(OutputField::NameTemplate));
  form->addRow(namesCaption, names);
  row(QStringLiteral("&Existing files:"), Combo(OutputField::Existing, QStringLiteral("Existing files")),
      OutputField::Existing);
  // Its mnemonic is B: S is Smooth's.
  form->addRow(QString(), Check(OutputField::MirrorFolders, QStringLiteral("Repeat added folders' su&bfolders"),
                                QStringLiteral("Repeat added folders' subfolders in the output folder")));
  ownTips_[OutputField::MirrorFolders] =
      QStringLiteral("Pages of files found in a subfolder of an added folder go into the same subfolder of the "
                     "output folder");

  auto* choices = new QGroupBox(QStringLiteral("Choices"));
  auto* choicesColumn = new QVBoxLayout(choices);
  choicesColumn->addLayout(form);
  choicesColumn->addStretch(1);

  picture_ = new QLabel;
  picture_->setObjectName(QStringLiteral("PreviewPicture"));
  picture_->setAccessibleName(QStringLiteral("Preview of the page"));
  picture_->setFixedSize(kPictureWidth, kPictureHeight);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setWordWrap(true);
  picture_->setFrameShape(QFrame::StyledPanel);
  picture_->setBackgroundRole(QPalette::Dark);
  picture_->setAutoFillBackground(true);
  title_ = new QLabel;
  title_->setAccessibleName(QStringLiteral("Page shown"));
  title_->setAlignment(Qt::AlignCenter);
  previous_ = new QToolButton;
  previous_->setArrowType(Qt::LeftArrow);
  previous_->setAccessibleName(QStringLiteral("Previous page"));
  previous_->setToolTip(QStringLiteral("Previous page"));
  previous_->setFocusPolicy(Qt::StrongFocus);
  next_ = new QToolButton;
  next_->setArrowType(Qt::RightArrow);
  next_->setAccessibleName(QStringLiteral("Next page"));
  next_->setToolTip(QStringLiteral("Next page"));
  next_->setFocusPolicy(Qt::StrongFocus);
  auto* arrows = new QHBoxLayout;
  arrows->addWidget(previous_);
  arrows->addWidget(title_, 1);
  arrows->addWidget(next_);
  sizes_ = new QLabel;
  sizes_->setObjectName(QStringLiteral("PreviewSizes"));
  sizes_->setAccessibleName(QStringLiteral("Sizes of the output"));
  sizes_->setWordWrap(true);
  sizes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sizes_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // Room for the longest text it shows, so the dialog keeps its size as the texts come.
  sizes_->setMinimumHeight(sizes_->fontMetrics().lineSpacing() * 4);
  auto* previewColumn = new QVBoxLayout;
  previewColumn->addWidget(picture_, 0, Qt::AlignHCenter);
  previewColumn->addLayout(arrows);
  previewColumn->addWidget(sizes_);
  previewColumn->addStretch(1);
  auto* preview = new QGroupBox(QStringLiteral("Preview"));
  preview->setLayout(previewColumn);

  // The accessible names are set through the getters, which look each button up in the box by its
  // role.
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
  okButton()->setAccessibleName(QStringLiteral("OK"));
  cancelButton()->setAccessibleName(QStringLiteral("Cancel"));
  restoreButton()->setAccessibleName(QStringLiteral("Restore Defaults"));

  // On a small screen (or a large scale) the choices and the preview scroll; the buttons stay.
  content_ = new QWidget;
  auto* columns = new QHBoxLayout(content_);
  columns->setContentsMargins(0, 0, 0, 0);
  // The choices take any extra width; the preview keeps its size.
  columns->addWidget(choices, 1);
  columns->addWidget(preview);
  scroll_ = new QScrollArea;
  // A resizable widget fills the scroll area when there is room, and scroll bars appear only when
  // there is not.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidget(content_);
  auto* whole = new QVBoxLayout(this);
  whole->addWidget(scroll_, 1);
  whole->addWidget(buttons_);

  // The keyboard goes down the choices, then through the preview, then to the buttons.
  QWidget* last = nullptr;
  // Tab order follows this list, which matches the order the rows are added; every field named
  // here must be in fields_, or at() throws.
  for (OutputField f : {OutputField::Format, OutputField::Multipage, OutputField::Depth, OutputField::Threshold,
                        OutputField::Lossless,
                        OutputField::Smooth, OutputField::Resolution, OutputField::Size, OutputField::Box,
                        OutputField::Transparent, OutputField::PageRange, OutputField::NameTemplate,
                        OutputField::Existing, OutputField::MirrorFolders}) {
    if (last) setTabOrder(last, fields_.at(f));
    last = fields_.at(f);
  }
  // The preview's arrows and then the three buttons follow the last field.
  for (QWidget* w : std::initializer_list<QWidget*>{previous_, next_, okButton(), cancelButton(), restoreButton()}) {
    setTabOrder(last, w);
    last = w;
  }

  // The presenter moves to the other page, then Refresh shows its preview and the arrows' new
  // states.
  connect(previous_, &QToolButton::clicked, this, [this] {
    presenter_.previousPage();
    Refresh();
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    presenter_.nextPage();
    Refresh();
  });
  connect(okButton(), &QPushButton::clicked, this, [this] {
    // Checked again here: the button is disabled while the presenter rejects the fields, and this
    // keeps a click from getting through anyway.
    if (!presenter_.acceptable()) return;
    presenter_.accept();
    accept();
  });
  connect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(restoreButton(), &QPushButton::clicked, this, [this] {
    presenter_.restoreDefaults();
    Refresh();
  });
  // finished comes after both accept and reject, so the presenter is closed however the dialog
  // ends; the destructor closes it again.
  connect(this, &QDialog::finished, this, [this] { presenter_.close(); });
  // The presenter can report a change on its own, for example when a preview is done; the guard
  // skips it while Edited or Refresh is running, since Refresh follows anyway.
  presenter_.changed = [this] {
    if (!refreshing_) Refresh();
  };
  Refresh();
}

OutputOptionsWindow::~OutputOptionsWindow() {
  // Cleared first, so the presenter cannot call back into a window that is being destroyed.
  presenter_.changed = nullptr;
  presenter_.close();
}

QComboBox* OutputOptionsWindow::Combo(OutputField field, const QString& name) {
  auto* combo = new QComboBox;
  combo->setAccessibleName(name);
  // Each item shows the choice's text and holds its value; Edited reads the value and Refresh
  // finds the item by it.
  for (const FieldChoice& choice : presenter_.choicesOf(field)) combo->addItem(Text(choice.text), Text(choice.value));
  // This fires for Refresh's own setCurrentIndex too; Edited ignores those calls while refreshing_
  // is set.
  connect(combo, &QComboBox::currentIndexChanged, this, [this] { Edited(); });
  fields_[field] = combo;
  return combo;
}

QCheckBox* OutputOptionsWindow::Check(OutputField field, const QString& text, const QString& name) {
  auto* box = new QCheckBox(text);
  box->setAccessibleName(name);
  // toggled also fires when Refresh calls setChecked, and is ignored in the same way.
  connect(box, &QCheckBox::toggled, this, [this] { Edited(); });
  fields_[field] = box;
  return box;
}

QLineEdit* OutputOptionsWindow::Line(OutputField field, const QString& name, const QString& placeholder) {
  auto* line = new QLineEdit;
  line->setAccessibleName(name);
  line->setPlaceholderText(placeholder);
  // textEdited comes only from the user's typing, never from setText in Refresh.
  connect(line, &QLineEdit::textEdited, this, [this] { Edited(); });
  fields_[field] = line;
  return line;
}

QLabel* OutputOptionsWindow::ProblemLabel(OutputField field) {
  auto* label = new QLabel;
  label->setWordWrap(true);
  // Hidden until Refresh finds a problem for its field.
  label->setVisible(false);
  label->setAccessibleName(QStringLiteral("Problem"));
  problems_[field] = label;
  return label;
}

// Reads every widget into one whole set of fields and gives it to the presenter in a single edit,
// then shows what the presenter made of it.
void OutputOptionsWindow::Edited() {
  if (refreshing_) return;
  const auto combo = [&](OutputField f) {
    // The static casts rely on each field having been made by the helper for its kind: combos by
    // Combo, checks by Check, lines by Line.
    return static_cast<QComboBox*>(fields_.at(f))->currentData().toString().toStdString();
  };
  const auto check = [&](OutputField f) { return static_cast<QCheckBox*>(fields_.at(f))->isChecked(); };
  const auto line = [&](OutputField f) { return static_cast<QLineEdit*>(fields_.at(f))->text().toStdString(); };
  OutputOptionsFields f;
  f.format = combo(OutputField::Format);
  f.multipage = check(OutputField::Multipage);
  f.depth = combo(OutputField::Depth);
  f.threshold = check(OutputField::Threshold);
  f.lossless = check(OutputField::Lossless);
  f.smooth = check(OutputField::Smooth);
  f.resolution = line(OutputField::Resolution);
  f.size = line(OutputField::Size);
  f.box = combo(OutputField::Box);
  f.transparent = check(OutputField::Transparent);
  f.pageRange = line(OutputField::PageRange);
  f.nameTemplate = line(OutputField::NameTemplate);
  f.existing = combo(OutputField::Existing);
  f.mirrorFolders = check(OutputField::MirrorFolders);
  // Set around edit so a changed call from the presenter during it does not refresh halfway; one
  // Refresh follows.
  refreshing_ = true;
  presenter_.edit(f);
  refreshing_ = false;
  Refresh();
}

void OutputOptionsWindow::Refresh() {
  // While set, the widget signals fired by the writes below do not call Edited back.
  refreshing_ = true;
  const OutputOptionsFields& f = presenter_.fields();
  const auto combo = [&](OutputField field, const std::string& value) {
    auto* box = static_cast<QComboBox*>(fields_.at(field));
    // findData gives -1 for a value no item holds; that shows the first choice instead of no
    // choice.
    box->setCurrentIndex(std::max(0, box->findData(Text(value))));
  };
  const auto check = [&](OutputField field, bool on) { static_cast<QCheckBox*>(fields_.at(field))->setChecked(on); };
  const auto line = [&](OutputField field, const std::string& text) {
    auto* edit = static_cast<QLineEdit*>(fields_.at(field));
    // Text is only set when it differs: setText would move the cursor to the end of the line while
    // the user is typing in it.
    if (edit->text() != Text(text)) edit->setText(Text(text));
  };
  combo(OutputField::Format, f.format);
  check(OutputField::Multipage, f.multipage);
  combo(OutputField::Depth, f.depth);
  check(OutputField::Threshold, f.threshold);
  check(OutputField::Lossless, f.lossless);
  check(OutputField::Smooth, f.smooth);
  line(OutputField::Resolution, f.resolution);
  line(OutputField::Size, f.size);
  combo(OutputField::Box, f.box);
  check(OutputField::Transparent, f.transparent);
  line(OutputField::PageRange, f.pageRange);
  line(OutputField::NameTemplate, f.nameTemplate);
  combo(OutputField::Existing, f.existing);
  check(OutputField::MirrorFolders, f.mirrorFolders);

  // Problem labels get a copy of the palette with a text colour that stands out on the current
  // window colour.
  QPalette problemPalette = palette();
  problemPalette.setColor(QPalette::WindowText, ProblemColor(palette()));
  for (const auto& [field, widget] : fields_) {
    widget->setEnabled(presenter_.applies(field));
    const QString problem = Text(presenter_.problemAt(field));
    // Only fields added with a problem label have one; check boxes do not, so their problems show
    // only in the tip and the description.
    QLabel* label = problems_.count(field) ? problems_.at(field) : nullptr;
    widget->setAccessibleDescription(problem);
    // A problem is said in the field's tip too; else the field's own tip shows.
    widget->setToolTip(problem.isEmpty() ? ownTips_[field] : problem);
    if (!label) continue;
    label->setPalette(problemPalette);
    // The warning sign goes only before a problem; an empty problem clears and hides the label.
    label->setText(problem.isEmpty() ? QString() : QStringLiteral("⚠ ") + problem);
    label->setVisible(!problem.isEmpty());
  }
  const std::string name = presenter_.nameShown();
  // No name from the presenter leaves the label blank rather than showing the prefix alone.
  name_->setText(name.empty() ? QString() : QStringLiteral("Page 1 becomes: ") + Text(name));
  okButton()->setEnabled(presenter_.acceptable());
  ShowPreview();
  refreshing_ = false;
  // Only after the first show has fitted the dialog; a problem that appears can make the content
  // taller, and the window grows to it.
  if (fitted_) GrowToContent();
}

// The content's preferred size plus the outer layout's margins, room for a vertical scroll bar,
// the spacing and the button row; for example, content 700x500, margins 11, bar 16, spacing 6 and
// buttons 30 high give 738x558.
QSize OutputOptionsWindow::WantedSize() const {
  const QMargins margins = layout()->contentsMargins();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return content_->sizeHint() + QSize(margins.left() + margins.right() + scrollBar,
                                      margins.top() + margins.bottom() + layout()->spacing() +
                                          buttons_->sizeHint().height());
}

void OutputOptionsWindow::GrowToContent() {
  // The room is the free screen area less the window frame's own size, since resize sets the
  // inside size.
  const QSize room = screen()->availableGeometry().size() - (frameGeometry().size() - geometry().size());
  // Never shrinks and never exceeds the room: a 700x500 window that wants 720x480 becomes 720x500.
  const QSize grown = size().expandedTo(WantedSize().boundedTo(room));
  if (grown == size()) return;
  resize(grown);
  // Kept on the screen where it stands, not centred again.
  KeepOnScreen(false);
}

void OutputOptionsWindow::ShowPreview() {
  const PreviewShown& shown = presenter_.preview();
  // The last picture stays while the next is drawn: the page does not flash at every key.
  if (shown.picture) {
    // The ratio of the screen the window is on, when it has a native window; else the widget's
    // own.
    const qreal ratio = window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : devicePixelRatioF();
    picture_->setPixmap(FittedPixmap(*shown.picture, picture_->contentsRect().size(), ratio));
  } else {
    // With no picture the label shows the status text in its place.
    picture_->setPixmap(QPixmap());
    picture_->setText(Text(shown.status));
  }
  picture_->setAccessibleDescription(Text(shown.status.empty() ? shown.title : shown.status));
  // While a picture is shown the picture label cannot also show the status, so the title line
  // takes it instead of the page's title.
  title_->setText(Text(shown.picture && !shown.status.empty() ? shown.status : shown.title));
  sizes_->setText(Text(shown.sizes));
  previous_->setEnabled(shown.canGoBack);
  next_->setEnabled(shown.canGoOn);
}

// The page box in device pixels goes to the presenter, so the preview is drawn at the screen's
// sharpness: 330x440 at ratio 2 asks for 660x880.
void OutputOptionsWindow::TellPictureBox() {
  const qreal ratio = windowHandle() ? windowHandle()->devicePixelRatio() : devicePixelRatioF();
  const QSize box = picture_->contentsRect().size() * ratio;
  presenter_.setPictureBox(box.width(), box.height());
  Refresh();
}

void OutputOptionsWindow::FitToScreen() {
  const QScreen* screen = (parentWidget() ? parentWidget()->screen() : this->screen());
  const QRect available = screen->availableGeometry();
  // The page's box takes what the screen leaves beside the choices, up to its usual size.
  const int height = std::clamp(available.height() - 260, kLeastPictureHeight, kPictureHeight);
  picture_->setFixedSize(height * kPictureWidth / kPictureHeight, height);
  // The content and layout are updated before WantedSize reads their size hints, so the new page
  // box is counted.
  content_->adjustSize();
  layout()->activate();
  const QSize frame = frameGeometry().size() - geometry().size();
  // At most the free area less the frame; on a smaller screen the content scrolls.
  resize(WantedSize().boundedTo(available.size() - frame));
  KeepOnScreen(true);
}

void OutputOptionsWindow::KeepOnScreen(bool centred) {
  const QScreen* screen = (parentWidget() ? parentWidget()->screen() : this->screen());
  const QRect available = screen->availableGeometry();
  // Over the window, but wholly on the screen (move places the frame's corner).
  QRect placed(frameGeometry().topLeft(), frameGeometry().size());
  // Centred over the parent's whole window, frame included, or over the screen's free area when
  // there is no parent.
  if (centred)
    placed.moveCenter(parentWidget() ? parentWidget()->window()->frameGeometry().center() : available.center());
  // The upper bound is never below the left edge, so a window wider than the screen starts at its
  // left edge; with a free area from 0 to 1919 and a width of 800, a left of 1500 becomes 1120.
  placed.moveLeft(std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() + 1 - placed.width())));
  placed.moveTop(std::clamp(placed.top(), available.top(), std::max(available.top(), available.bottom() + 1 - placed.height())));
  // Moved only when the place changed.
  if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

void OutputOptionsWindow::showEvent(QShowEvent* event) {
  // The screen is only known once shown, so the fitting happens at the first show and never again.
  if (!fitted_) {
    fitted_ = true;
    FitToScreen();
  }
  QDialog::showEvent(event);
  // After the base class has shown it, so the native window and the picture's final size are there
  // to be measured.
  TellPictureBox();
}

bool OutputOptionsWindow::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  // On another screen the pixel ratio can differ, so the preview is asked for again at the new
  // size.
  if (event->type() == QEvent::ScreenChangeInternal) TellPictureBox();
  // A change between light and dark colours calls for a new problem colour.
  if (event->type() == QEvent::PaletteChange) Refresh();
  return handled;
}

}  // namespace rastelle
