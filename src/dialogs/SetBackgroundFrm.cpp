/*
 * Edits a scene's background, size and playing details on three tabs. The constructor builds the
 * pages first, then fills them from the scene in FormCreate, while the size fields wait for
 * FormShow. The scene is only read here: the user's choices stay in the controls, and OK or Apply
 * merely signals that they may be taken. Both pass through CheckSize first. Several controls drive
 * each other through their change signals, so setting one from code can run the same handlers as a
 * user's edit.
 */
#include "dialogs/SetBackgroundFrm.h"

#include "controls/ColorPicker.h"
#include "controls/Knob.h"
#include "controls/OpenGraphicDialog.h"
#include "engine/Scene.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

namespace vm {

// The pages must exist before FormCreate writes to their controls. Their signals are connected by
// then too, so loading the scene also switches the notebook page and turns the knob.
// picturesDirectory is where browsing starts unless the scene already has a picture file.
TSetBackgroundFrm::TSetBackgroundFrm(const TVistamorScene& scene, const QString& repetitions,
                                     const std::string& picturesDirectory, QWidget* parent)
    : QDialog(parent), PictureFolder(picturesDirectory)
{
  setWindowTitle(QStringLiteral("Animation Properties"));
  PageControl = new QTabWidget(this);
  PageControl->addTab(MakeBackgroundPage(), QStringLiteral("&Background"));
  PageControl->addTab(MakeSizePage(), QStringLiteral("&Size"));
  PageControl->addTab(MakeDetailsPage(), QStringLiteral("&Details"));

  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  ApplyBtn = new QPushButton(QStringLiteral("&Apply"), this);
  // Buttons in a dialog are auto-default unless told otherwise, and would take Enter from OK while
  // they have the focus.
  for (QPushButton* b : {CancelBtn, HelpBtn, ApplyBtn})
    b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn, ApplyBtn})
    buttons->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->addWidget(PageControl);
  all->addLayout(buttons);

  StartColorPicker = new TColorPicker(this);
  // The "The same" handler copies the colour once, when the box is ticked; this copy keeps the two
  // panels equal when the start colour is picked later.
  StartColorPicker->OnColorChange = [this](TColorPicker*, TColor c) {
    PanelColor->SetColor(c);
    if (SameColorsCheckBox->isChecked())
      PanelFinishColor->SetColor(c);
  };
  FinishColorPicker = new TColorPicker(this);
  FinishColorPicker->OnColorChange = [this](TColorPicker*, TColor c) {
    PanelFinishColor->SetColor(c);
  };

  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });

  FormCreate(scene, repetitions);
}

TSetBackgroundFrm::~TSetBackgroundFrm() = default;

QWidget* TSetBackgroundFrm::MakeBackgroundPage()
{
  auto* page = new QWidget;
  ScreenRadio = new QRadioButton(QStringLiteral("Screen"), page);
  PictureRadio = new QRadioButton(QStringLiteral("Picture and color"), page);
  auto* kinds = new QButtonGroup(page);
  // The ids 0 and 1 are also the page indexes in Notebook, so the order of the addWidget calls
  // below must match them.
  kinds->addButton(ScreenRadio, 0);
  kinds->addButton(PictureRadio, 1);
  // The signal comes for the button going off as well as for the one going on; only the latter
  // selects a page. It also fires on setChecked, which is how FormCreate gets the right page
  // shown.
  connect(kinds, &QButtonGroup::idToggled, this, [this](int tag, bool on) {
    if (on)
      ScreenTypeClick(tag);
  });

  Notebook = new QStackedWidget(page);
  Notebook->addWidget(new QWidget); // "Screen": nothing to set
  auto* picture = new QWidget;
  Notebook->addWidget(picture);

  PictureCheckBox = new QCheckBox(QStringLiteral("Picture"), picture);
  FileNameEdit = new QLineEdit(picture);
  BrowseButton = new QPushButton(QStringLiteral("Browse..."), picture);
  BrowseButton->setAutoDefault(false);
  // These three exclude each other because they share the parent widget picture; the Screen and
  // Picture radios have another parent and their own group.
  Tile = new QRadioButton(QStringLiteral("Tile"), picture);
  Center = new QRadioButton(QStringLiteral("Center"), picture);
  RadioStretch = new QRadioButton(QStringLiteral("Stretch to screen size"), picture);
  PanelColor = new TColorPanel(picture);
  PanelColor->setMinimumSize(40, 22);
  SetColorBtn = new QPushButton(QStringLiteral("Set Color..."), picture);
  PanelFinishColor = new TColorPanel(picture);
  PanelFinishColor->setMinimumSize(40, 22);
  SetFinishColorBtn = new QPushButton(QStringLiteral("Set Color..."), picture);
  SameColorsCheckBox = new QCheckBox(QStringLiteral("The same"), picture);
  ScBackFillAngle = new QSpinBox(picture);
  // The spin box and the knob need the same range, since each passes its value to the other
  // unchanged.
  ScBackFillAngle->setRange(0, 360);
  ScBackFillAngle_Knob = new TmKnob(picture);
  ScBackFillAngle_Knob->SetMin(0);
  ScBackFillAngle_Knob->SetMax(360);
  ScBackFillAngle_Knob->setFixedSize(48, 48);
  for (QPushButton* b : {SetColorBtn, SetFinishColorBtn})
    b->setAutoDefault(false);

  auto* file = new QHBoxLayout;
  file->addWidget(PictureCheckBox);
  file->addWidget(FileNameEdit, 1);
  file->addWidget(BrowseButton);
  auto* placement = new QHBoxLayout;
  placement->addWidget(Tile);
  placement->addWidget(Center);
  placement->addWidget(RadioStretch);
  placement->addStretch();
  auto* fill = new QGroupBox(QStringLiteral(" Fill "), picture);
  auto* fillGrid = new QGridLayout(fill);
  fillGrid->addWidget(new QLabel(QStringLiteral("Start:"), fill), 0, 0);
  fillGrid->addWidget(PanelColor, 0, 1);
  fillGrid->addWidget(SetColorBtn, 0, 2);
  fillGrid->addWidget(new QLabel(QStringLiteral("Finish:"), fill), 1, 0);
  fillGrid->addWidget(PanelFinishColor, 1, 1);
  fillGrid->addWidget(SetFinishColorBtn, 1, 2);
  fillGrid->addWidget(SameColorsCheckBox, 2, 1, 1, 2);
  fillGrid->addWidget(new QLabel(QStringLiteral("Angle:"), fill), 0, 3);
  fillGrid->addWidget(ScBackFillAngle, 1, 3);
  fillGrid->addWidget(ScBackFillAngle_Knob, 0, 4, 3, 1);
  auto* pictureLayout = new QVBoxLayout(picture);
  pictureLayout->setContentsMargins(0, 0, 0, 0);
  pictureLayout->addLayout(file);
  pictureLayout->addLayout(placement);
  pictureLayout->addWidget(fill);
  pictureLayout->addStretch();

  auto* radios = new QHBoxLayout;
  radios->addWidget(ScreenRadio);
  radios->addWidget(PictureRadio);
  radios->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(radios);
  layout->addWidget(Notebook, 1);

  // Uses clicked, which setChecked does not emit, so ticking the box from code does not run this
  // handler.
  connect(PictureCheckBox, &QCheckBox::clicked, this, [this] { PictureCheckBoxClick(); });
  connect(FileNameEdit, &QLineEdit::textChanged, this, [this] { FileNameEditChange(); });
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
  connect(SetColorBtn, &QPushButton::clicked, this, [this] { SetColorBtnClick(); });
  connect(SetFinishColorBtn, &QPushButton::clicked, this, [this] { SetFinishColorBtnClick(); });
  connect(SameColorsCheckBox, &QCheckBox::toggled, this, [this] { SameColorsCheckBoxClick(); });
  connect(ScBackFillAngle, &QSpinBox::valueChanged, this, [this] { ScBackFillAngleChange(); });
  ScBackFillAngle_Knob->OnChange = [this](TmKnob*, int) { ScBackFillAngle_KnobChange(); };
  return page;
}

QWidget* TSetBackgroundFrm::MakeSizePage()
{
  auto* page = new QWidget;
  // Only sizes that the scene file stores and reads back.
  TSizeControls size = NewSizeControls(page, MaxSceneSide, QStringLiteral("Maintain aspect ratio"));
  WidthPixels = size.WidthPixels;
  HeightPixels = size.HeightPixels;
  PercentOfStretch = size.PercentOfStretch;
  PercentOfHeight = size.PercentOfHeight;
  MaintainRatio = size.MaintainRatio;
  // The spin logic is moved out of the local struct because FormShow and the change methods below
  // use it long after this page is built.
  Size = std::move(size.Spins);
  size.Grid->setRowStretch(3, 1);
  size.Grid->setColumnStretch(5, 1);
  page->setLayout(size.Grid);
  return page;
}

QWidget* TSetBackgroundFrm::MakeDetailsPage()
{
  auto* page = new QWidget;
  SpinEditNumberOfFrames = new QSpinBox(page);
  SpinEditNumberOfFrames->setRange(1, 100000);
  StepsPerSecSpin = new QSpinBox(page);
  // setValue clamps to this range, which FormCreate relies on for very short or very long timer
  // intervals.
  StepsPerSecSpin->setRange(1, 30);
  EditKeyName = new QLineEdit(page);
  LoopingComboBox = new QComboBox(page);
  LoopingComboBox->setEditable(true);
  // Any repeat text can be typed, but it is not added to the list.
  LoopingComboBox->setInsertPolicy(QComboBox::NoInsert);
  LoopingComboBox->addItems({QStringLiteral("Forever"), QStringLiteral("0"), QStringLiteral("1"),
                             QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("10")});
  CloseGreetingCheckBox = new QCheckBox(QStringLiteral("Close Greeting after last loop"), page);
  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("Number of Steps:"), SpinEditNumberOfFrames);
  form->addRow(QStringLiteral("Steps per Second:"), StepsPerSecSpin);
  form->addRow(QStringLiteral("Animation Name:"), EditKeyName);
  form->addRow(QStringLiteral("Repeat:"), LoopingComboBox);
  form->addRow(CloseGreetingCheckBox);
  connect(LoopingComboBox, &QComboBox::currentTextChanged, this,
          [this] { LoopingComboBoxChange(); });
  return page;
}

// Loads the controls from the scene. The size goes only into members here, and FormShow puts it
// into the size fields.
void TSetBackgroundFrm::FormCreate(const TVistamorScene& scene, const QString& repetitions)
{
  BaseWidth = InitialWidth = scene.Width;
  BaseHeight = InitialHeight = scene.Height;
  if (scene.BackgroundKind == 1)
    ScreenRadio->setChecked(true);
  else if (scene.BackgroundKind == 2)
    PictureRadio->setChecked(true);
  // A name that is not empty ticks the picture box through FileNameEditChange; the next line sets
  // the box for both cases.
  FileNameEdit->setText(QString::fromStdString(scene.BackgroundFile));
  PictureCheckBox->setChecked(!scene.BackgroundFile.empty());
  PanelColor->SetColor(scene.FillColor1);
  PanelFinishColor->SetColor(scene.FillColor2);
  // The colours go in before this, because ticking the box copies the start colour over the finish
  // colour.
  SameColorsCheckBox->setChecked(scene.FillColor1 == scene.FillColor2);
  ScBackFillAngle->setValue(scene.FillAngle);
  // The same numbers as PicturePlacement returns: 1 centre, 2 tile, 3 stretch.
  if (scene.PicturePlacement == 1)
    Center->setChecked(true);
  else if (scene.PicturePlacement == 2)
    Tile->setChecked(true);
  else if (scene.PicturePlacement == 3)
    RadioStretch->setChecked(true);
  // Browsing then starts beside the current picture instead of in the folder given to the
  // constructor.
  if (!scene.BackgroundFile.empty())
    PictureFolder = std::filesystem::path(scene.BackgroundFile).parent_path().string();
  SpinEditNumberOfFrames->setValue(scene.StepsPerPass);
  const int interval = scene.Timer.Interval();
  // Turns the interval in milliseconds into whole steps per second: 40 gives 25, and 33 gives
  // 30.3, rounded to 30. Zero would divide by zero, so it is shown as 1. The spin box clamps the
  // rest: 10 gives 100, held at 30, and 3000 rounds to 0, raised to 1.
  StepsPerSecSpin->setValue(interval == 0 ? 1
                                          : static_cast<int>(std::nearbyint(1000.0 / interval)));
  EditKeyName->setText(QString::fromStdString(scene.AnimationName));
  LoopingComboBox->setEditText(repetitions);
  CloseGreetingCheckBox->setChecked(scene.CloseAfterLastLoop != 0);
  // Called directly because the combo box already shows "Forever", its first item, so setting that
  // same text sends no change signal and the check box would stay enabled.
  LoopingComboBoxChange();
  PageControl->setCurrentIndex(0);
}

// Loads the font and size before the base class handles the event.
void TSetBackgroundFrm::showEvent(QShowEvent* event)
{
  FormShow();
  QDialog::showEvent(event);
}

// Takes the parent's font as it is at this moment, then loads the size fields from the numbers
// FormCreate saved, so sizes typed before a new show are replaced.
void TSetBackgroundFrm::FormShow()
{
  if (parentWidget())
    setFont(parentWidget()->font());
  Size->SetBase(BaseWidth, BaseHeight);
  Size->ShowSize(InitialWidth, InitialHeight);
}

// Anything but a checked Screen button counts as 2, the picture and colour kind.
int32_t TSetBackgroundFrm::BackgroundKind() const
{
  return ScreenRadio->isChecked() ? 1 : 2;
}

// Centre is the fallback, so 1 also comes back when none of the three buttons is checked.
int32_t TSetBackgroundFrm::PicturePlacement() const
{
  return RadioStretch->isChecked() ? 3 : Tile->isChecked() ? 2 : 1;
}

void TSetBackgroundFrm::ScreenTypeClick(int tag)
{
  Notebook->setCurrentIndex(tag);
}

// Unticking drops the file name, so an unticked box goes with an empty name. Clearing the text
// runs FileNameEditChange, which ignores empty text, so the two do not call each other in circles.
void TSetBackgroundFrm::PictureCheckBoxClick()
{
  if (!PictureCheckBox->isChecked())
    FileNameEdit->clear();
}

// Works one way only: a name ticks the box, but erasing the name by hand leaves the tick in place.
void TSetBackgroundFrm::FileNameEditChange()
{
  if (!FileNameEdit->text().isEmpty())
    PictureCheckBox->setChecked(true);
}

void TSetBackgroundFrm::BrowseButtonClick()
{
  // Made on first use and then kept, with this dialog as its parent to delete it.
  if (!PictureDialog)
    PictureDialog = new TOpenGraphicDialog(this);
  PictureDialog->setDirectory(QString::fromStdString(PictureFolder));
  // Cancelling leaves both the file name and the remembered folder untouched.
  if (PictureDialog->exec() != QDialog::Accepted || PictureDialog->selectedFiles().isEmpty())
    return;
  const QString file = PictureDialog->selectedFiles().front();
  // Remembers the folder for the next Browse: "C:/Pics/sea.bmp" leaves "C:/Pics".
  PictureFolder = std::filesystem::path(file.toStdString()).parent_path().string();
  PictureDialog->setDirectory(QString::fromStdString(PictureFolder));
  // Also ticks the picture box, through FileNameEditChange.
  FileNameEdit->setText(file);
}

// Only opens the picker, preset to the panel's colour; the choice comes back through
// OnColorChange, set in the constructor.
void TSetBackgroundFrm::SetColorBtnClick()
{
  StartColorPicker->SetColor(PanelColor->Color());
  StartColorPicker->PopupAt(SetColorBtn);
}

void TSetBackgroundFrm::SetFinishColorBtnClick()
{
  FinishColorPicker->SetColor(PanelFinishColor->Color());
  FinishColorPicker->PopupAt(SetFinishColorBtn);
}

// While the box is ticked the finish colour cannot be picked separately. Unticking gives the
// button back but keeps the copied colour, not the one shown before.
void TSetBackgroundFrm::SameColorsCheckBoxClick()
{
  const bool same = SameColorsCheckBox->isChecked();
  SetFinishColorBtn->setEnabled(!same);
  if (same)
    PanelFinishColor->SetColor(PanelColor->Color());
}

void TSetBackgroundFrm::ScBackFillAngleChange()
{
  ScBackFillAngle_Knob->SetPosition(ScBackFillAngle->value());
}

// The spin box and knob update each other, and this test ends the round trip: dragging to 90 sets
// the spin box to 90, which sets the knob to 90, and a further call finds them equal.
void TSetBackgroundFrm::ScBackFillAngle_KnobChange()
{
  if (ScBackFillAngle->value() != ScBackFillAngle_Knob->Position())
    ScBackFillAngle->setValue(ScBackFillAngle_Knob->Position());
}

// This and the next three methods only forward to Size, so they need MakeSizePage to have run.
void TSetBackgroundFrm::WidthPixelsChange()
{
  Size->WidthPixelsChange();
}

void TSetBackgroundFrm::HeightPixelsChange()
{
  Size->HeightPixelsChange();
}

void TSetBackgroundFrm::PercentOfStretchChange()
{
  Size->PercentOfStretchChange();
}

void TSetBackgroundFrm::PercentOfHeightChange()
{
  Size->PercentOfHeightChange();
}

// Closing after the last loop has no meaning when there is none, so "Forever" in any letter case
// disables the box, while "3" enables it. The tick itself is kept while disabled.
void TSetBackgroundFrm::LoopingComboBoxChange()
{
  CloseGreetingCheckBox->setEnabled(
      LoopingComboBox->currentText().compare(QStringLiteral("Forever"), Qt::CaseInsensitive) != 0);
}

// Shows the error itself, so callers need only stop when this returns false.
bool TSetBackgroundFrm::CheckSize() const
{
  if (SceneSizeAllowed(WidthPixels->value(), HeightPixels->value()))
    return true;
  MessageBox(SceneSizeRefusedText(), "Error", MB_OK | MB_ICONERROR);
  return false;
}

void TSetBackgroundFrm::OkBtnClick()
{
  // A size the scene file cannot keep would make a scene that never opens again.
  if (!CheckSize())
    return;
  accept();
}

// Leaves the dialog open. The size is tested first, so a refused size is reported even when
// OnApply is not set.
void TSetBackgroundFrm::ApplyBtnClick()
{
  if (CheckSize() && OnApply)
    OnApply();
}

void TSetBackgroundFrm::HelpBtnClick()
{
  Help::ShowTopic("background");
}

void TSetBackgroundFrm::keyPressEvent(QKeyEvent* event)
{
  // F1 ends here; other keys go on to QDialog, which handles Enter and Escape.
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace vm
