/*
 * Edits the program's options on four tabs and shows a tip for the control under the mouse.
 * SetValues fills the controls from a TOptionsValues before the dialog is shown, and Values builds
 * a new one from them; nothing is stored here, so a cancelled dialog changes nothing unless the
 * caller reads it. The font is the one value kept outside the controls, in SampleFont, which
 * FormShow also applies to the dialog itself. For the tips, Tag gives a control a number and
 * installs the form as its event filter, and eventFilter turns that number into a text through
 * OptionsTipText.
 */
#include "dialogs/OptionsFrm.h"

#include "controls/DigitalDisplay.h"
#include "dialogs/DialogKeys.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>

namespace vm {

namespace {

// Name of the dynamic property that Tag writes and eventFilter reads. A widget without it reads as
// 0, which has no tip.
const char* const TagProperty = "optionsTag";

using Widgets = std::initializer_list<QWidget*>;

// Turns the font dialog's choice into a TFont. A QFont carries no colour, so the caller passes in
// the one to keep.
TFont FontFrom(const QFont& f, TColor color)
{
  TFont font;
  font.Name = f.family().toStdString();
  // The font dialog gives points; a font made in pixels is counted at 96 dots per inch.
  const int points = f.pointSize() > 0 ? f.pointSize() : f.pixelSize() * 72 / 96;
  // QFont gives -1 for the size unit it was not made in. A font of 16 pixels thus becomes 16 * 72
  // / 96 = 12 points; if neither unit gives a positive size, 8 is used.
  font.SetSize(points > 0 ? points : 8);
  font.Color = color;
  font.Style = (f.bold() ? fsBold : 0u) | (f.italic() ? fsItalic : 0u) |
               (f.underline() ? fsUnderline : 0u) | (f.strikeOut() ? fsStrikeOut : 0u);
  return font;
}

} // namespace

std::string OptionsTipText(int tag)
{
  // The position in this array is the tag minus one, so a tip inserted in the middle would shift
  // the tags of those after it. Neighbouring literals join into one tip, and only a comma ends it.
  static const char* const tips[] = {
      "Enter amount of scene steps. The animation will start from beginning when current step "
      "will reach this value.",
      "Enter the duration of each step. If you increase this value, animation is performed "
      "faster.",
      "Every time when you'll save a data it will be compressed. This feature can be used when "
      "you plan to send this data by e-mail.",
      "Before creating a screen saver the data will be compressed. It allows you to get a smaller "
      "file before its distribution.",
      "The Minimum compression takes less time when data is compressing but takes more time on "
      "animation startup.",
      "If there are wrong displayed symbols in the program, you can change font according your "
      "desire.",
      "Saves the current version of an animation and retains a duplicate with a .~VM filename "
      "extension.",
      "Automatically saves file at the interval you enter in the Minutes box (enter a number "
      "from 1 to 120).",
      "Lists the default storage location. Click the item you want to change, and then click "
      "Modify to set a new default location.",
      "Select if you want a hint with cursor's coordinates will be visible.",
      "Each screensaver has unique name. The animation name is used to generate reg. keys for "
      "this screensaver.",
      "Before creating a screen saver distributive the screen saver will be compressed. It "
      "allows you to get a smaller file before its distribution.",
      "Select if you want that each operation can be revoked. It needs some memory and takes "
      "some time.",
      "Before creating an EXE greeting or Free Gift the data will be compressed. It allows you "
      "to get a smaller file before its distribution.",
      "The Recently used file list displays the names of the most recently used files on the "
      "File menu.",
  };
  // Tag 3 reads tips[2]. A tag outside 1 .. 15 gives an empty text, and the 15 must grow together
  // with the array.
  return tag >= 1 && tag <= 15 ? tips[tag - 1] : "";
}

TOptionsFrm::TOptionsFrm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Options"));
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl);

  // "&Save"
  SavePage = new QWidget;
  auto* save = new QVBoxLayout(SavePage);
  CheckBoxPackData = new QCheckBox(QStringLiteral("Compress Data File"));
  CheckBoxPackCreate = new QCheckBox(QStringLiteral("Compress Screensavers"));
  CheckBoxCompressDistrib = new QCheckBox(QStringLiteral("Compress Screensaver's Distributive"));
  CheckBoxCompressGift = new QCheckBox(QStringLiteral("Compress Greetings and Free Gifts"));
  CheckBoxBackup = new QCheckBox(QStringLiteral("Always create backup copy"));
  // Adds the boxes in the order listed, which is their order from top to bottom.
  for (QWidget* w : Widgets{CheckBoxPackData, CheckBoxPackCreate, CheckBoxCompressDistrib,
                            CheckBoxCompressGift, CheckBoxBackup})
    save->addWidget(w);
  auto* autosave = new QHBoxLayout;
  AutosaveCheck = new QCheckBox(QStringLiteral("Save animation every:"));
  SaveIntervalSpin = new QSpinBox;
  SaveIntervalSpin->setRange(1, 120);
  // Set before valueChanged is connected at the end of the constructor, so this starting value
  // does not tick AutosaveCheck.
  SaveIntervalSpin->setValue(10);
  MinutesLabel = new QLabel(QStringLiteral("minutes"));
  autosave->addWidget(AutosaveCheck);
  autosave->addWidget(SaveIntervalSpin);
  autosave->addWidget(MinutesLabel);
  autosave->addStretch(1);
  save->addLayout(autosave);
  save->addStretch(1);
  PageControl->addTab(SavePage, QStringLiteral("&Save"));

  // "&Font"
  FontPage = new QWidget;
  auto* fontGrid = new QGridLayout(FontPage);
  DialogsText = new QLabel(QStringLiteral("AaBbYyZz 0123"));
  DialogsText->setFrameShape(QFrame::Panel);
  DialogsText->setFrameShadow(QFrame::Sunken);
  DialogsText->setAlignment(Qt::AlignCenter);
  DialogsText->setMinimumSize(180, 48);
  ChangeFont = new QPushButton(QStringLiteral("Modify Font ..."));
  DigitalDisplay1 = new TDigitalDisplay;
  DigitalDisplay1->SetCaption(QStringLiteral("0123"));
  // Four character cells, one for each digit of the sample caption, plus 4 pixels in each
  // direction.
  DigitalDisplay1->setFixedSize(4 * TDigitalDisplay::CellWidth + 4,
                                TDigitalDisplay::CellHeight + 4);
  ButtonDigDisplay = new QPushButton(QStringLiteral("Modify Color ..."));
  fontGrid->addWidget(DialogsText, 0, 0);
  fontGrid->addWidget(ChangeFont, 0, 1, Qt::AlignTop);
  fontGrid->addWidget(DigitalDisplay1, 1, 0, Qt::AlignCenter);
  fontGrid->addWidget(ButtonDigDisplay, 1, 1);
  fontGrid->setRowStretch(2, 1);
  fontGrid->setColumnStretch(0, 1);
  PageControl->addTab(FontPage, QStringLiteral("&Font"));

  // "File &Locations"
  LocationsPage = new QWidget;
  auto* locations = new QVBoxLayout(LocationsPage);
  FileLocationsList = new QTreeWidget;
  FileLocationsList->setColumnCount(2);
  FileLocationsList->setHeaderLabels({QStringLiteral("File Types"), QStringLiteral("Location")});
  FileLocationsList->setRootIsDecorated(false);
  FileLocationsList->setAllColumnsShowFocus(true);
  // One row per caption, in array order. SetValues and Values match rows to Folders by index
  // alone, so captions and folders must keep the same order; the location column stays empty until
  // SetValues.
  for (const char* caption : FileLocationCaptions)
    new QTreeWidgetItem(FileLocationsList, {QString::fromUtf8(caption), QString()});
  FileLocationsList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Gives ModifyBtn a row to work on before the user has clicked one.
  FileLocationsList->setCurrentItem(FileLocationsList->topLevelItem(0));
  ModifyBtn = new QPushButton(QStringLiteral("Modify..."));
  locations->addWidget(FileLocationsList);
  locations->addWidget(ModifyBtn, 0, Qt::AlignRight);
  PageControl->addTab(LocationsPage, QStringLiteral("File &Locations"));

  // "&Misc"
  MiscPage = new QWidget;
  auto* misc = new QVBoxLayout(MiscPage);
  ShowCursorCoordinatesCheck =
      new QCheckBox(QStringLiteral("Show coordinates or color under cursor"));
  CheckBoxUndo = new QCheckBox(QStringLiteral("Enable Undo Operation"));
  misc->addWidget(ShowCursorCoordinatesCheck);
  misc->addWidget(CheckBoxUndo);
  auto* recent = new QHBoxLayout;
  CheckBoxOpennedFiles = new QCheckBox(QStringLiteral("Recently used file list:"));
  SpinOpenedFiles = new QSpinBox;
  SpinOpenedFiles->setRange(1, 9);
  // Starting value until SetValues replaces it.
  SpinOpenedFiles->setValue(4);
  EntriesLabel = new QLabel(QStringLiteral("entries"));
  recent->addWidget(CheckBoxOpennedFiles);
  recent->addWidget(SpinOpenedFiles);
  recent->addWidget(EntriesLabel);
  recent->addStretch(1);
  misc->addLayout(recent);
  misc->addStretch(1);
  PageControl->addTab(MiscPage, QStringLiteral("&Misc"));

  TipsLabel = new QLabel(QStringLiteral("This dialog box allows you to customize the program."));
  TipsLabel->setWordWrap(true);
  TipsLabel->setFrameShape(QFrame::Panel);
  TipsLabel->setFrameShadow(QFrame::Sunken);
  TipsLabel->setAutoFillBackground(true);
  // Room for the longest tip in three lines.
  TipsLabel->setMinimumHeight(TipsLabel->fontMetrics().lineSpacing() * 3 + 8);
  TipsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(TipsLabel);

  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton(QStringLiteral("&Ok"));
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"));
  HelpBtn = new QPushButton(QStringLiteral("&Help"));
  OkBtn->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  layout->addLayout(buttons);

  // The numbers are tags for OptionsTipText, not positions in the dialog; controls that belong
  // together share one, so the tip stays the same while the mouse moves between them.
  Tag(CheckBoxPackData, 3);
  Tag(CheckBoxPackCreate, 4);
  Tag(CheckBoxBackup, 7);
  for (QWidget* w : Widgets{AutosaveCheck, SaveIntervalSpin, MinutesLabel})
    Tag(w, 8);
  for (QWidget* w : Widgets{DialogsText, ChangeFont, DigitalDisplay1, ButtonDigDisplay})
    Tag(w, 6);
  // Mouse events over the rows go to the tree's viewport and not to the tree widget, so the
  // viewport is the one to watch.
  Tag(FileLocationsList->viewport(), 9);
  Tag(ModifyBtn, 9);
  Tag(ShowCursorCoordinatesCheck, 10);
  Tag(CheckBoxUndo, 13);
  Tag(CheckBoxCompressDistrib, 12);
  Tag(CheckBoxCompressGift, 14);
  for (QWidget* w : Widgets{CheckBoxOpennedFiles, SpinOpenedFiles, EntriesLabel})
    Tag(w, 15);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(ChangeFont, &QPushButton::clicked, this, [this] { ChangeFontClick(); });
  connect(ButtonDigDisplay, &QPushButton::clicked, this, [this] { ButtonDigDisplayClick(); });
  connect(ModifyBtn, &QPushButton::clicked, this, [this] { ModifyBtnClick(); });
  // A double click on a row does the same as the button, for the row it made current.
  connect(FileLocationsList, &QTreeWidget::itemDoubleClicked, this, [this] { ModifyBtnClick(); });
  connect(SaveIntervalSpin, &QSpinBox::valueChanged, this, [this] { SaveIntervalSpinChange(); });
  connect(CheckBoxOpennedFiles, &QCheckBox::toggled, this, [this] { CheckBoxOpennedFilesClick(); });
}

void TOptionsFrm::Tag(QWidget* control, int tag)
{
  control->setProperty(TagProperty, tag);
  // Without tracking, a widget gets move events only while a mouse button is held, and the tip
  // would not follow plain movement.
  control->setMouseTracking(true);
  // The filter must be installed on each tagged control, because the form does not otherwise see
  // the mouse events its children handle.
  control->installEventFilter(this);
}

// Call this before showing the dialog, since FormShow takes the dialog's font and the tip colours
// from the SampleFont set here.
void TOptionsFrm::SetValues(const TOptionsValues& v)
{
  CheckBoxPackData->setChecked(v.WritePacking);
  CheckBoxPackCreate->setChecked(v.CreatePacking);
  CheckBoxCompressDistrib->setChecked(v.CompressDistrib);
  CheckBoxCompressGift->setChecked(v.CreatePackedGift);
  CheckBoxBackup->setChecked(v.CreateBackup);
  AutosaveCheck->setChecked(v.Autosave);
  {
    // Filling is no change of the user's: the autosave box keeps its state.
    const QSignalBlocker block(SaveIntervalSpin);
    SaveIntervalSpin->setValue(v.AutosaveInterval);
  }
  SampleFont = v.DialogFont;
  DialogsText->setFont(SampleFont.ToQFont());
  DigitalDisplay1->SetColorOfText(v.DigitColor);
  // Relies on the list having at least as many rows as Folders has entries; topLevelItem returns
  // null past the last row.
  for (int row = 0; row < static_cast<int>(v.Folders.size()); ++row)
    FileLocationsList->topLevelItem(row)->setText(
        1, QString::fromStdString(v.Folders[static_cast<size_t>(row)]));
  ShowCursorCoordinatesCheck->setChecked(v.ShowCursorCoordinates);
  CheckBoxUndo->setChecked(v.UndoEnabled);
  SpinOpenedFiles->setValue(v.MaxLastOpened);
  CheckBoxOpennedFiles->setChecked(v.LastOpenedEnabled);
  // The toggled signal comes only when the state changes. If the box already had this state, the
  // spin box and its label would keep their old enabled look without this call.
  CheckBoxOpennedFilesClick();
}

TOptionsValues TOptionsFrm::Values() const
{
  TOptionsValues v;
  v.WritePacking = CheckBoxPackData->isChecked();
  v.CreatePacking = CheckBoxPackCreate->isChecked();
  v.CompressDistrib = CheckBoxCompressDistrib->isChecked();
  v.CreatePackedGift = CheckBoxCompressGift->isChecked();
  v.CreateBackup = CheckBoxBackup->isChecked();
  v.Autosave = AutosaveCheck->isChecked();
  v.AutosaveInterval = SaveIntervalSpin->value();
  // Taken from SampleFont and not from the sample label, whose QFont has lost the colour.
  v.DialogFont = SampleFont;
  v.DigitColor = DigitalDisplay1->ColorOfText();
  // Counts on a new TOptionsValues already having its full number of folders, as the loop only
  // overwrites entries and adds none.
  for (int row = 0; row < static_cast<int>(v.Folders.size()); ++row)
    v.Folders[static_cast<size_t>(row)] =
        FileLocationsList->topLevelItem(row)->text(1).toStdString();
  v.ShowCursorCoordinates = ShowCursorCoordinatesCheck->isChecked();
  v.UndoEnabled = CheckBoxUndo->isChecked();
  v.LastOpenedEnabled = CheckBoxOpennedFiles->isChecked();
  v.MaxLastOpened = SpinOpenedFiles->value();
  return v;
}

void TOptionsFrm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for example when the window is restored
  // after being minimised. Skipping it leaves the user on the tab he was on.
  if (!event->spontaneous())
    FormShow();
}

void TOptionsFrm::FormShow()
{
  PageControl->setCurrentIndex(0);
  const QFont font = SampleFont.ToQFont();
  // The dialog wears the stored font itself. A font picked later with ChangeFontClick changes only
  // the sample until the dialog is shown again.
  setFont(font);
  DialogsText->setFont(font);
  // A coloured font would be hard to read on the tips' own colour.
  QPalette p = TipsLabel->palette();
  // Black counts as uncoloured and gets the normal text background; with another colour the tips
  // get the button face colour. Both branches set the role, so a second showing does not keep the
  // colour of the first.
  if (ColorToRGB(SampleFont.Color) != RGB(0, 0, 0))
    p.setColor(QPalette::Window, ToQColor(clBtnFace));
  else
    p.setColor(QPalette::Window, palette().color(QPalette::Base));
  TipsLabel->setPalette(p);
}

void TOptionsFrm::ChangeFontClick()
{
  // Starts from the sample's present font, so repeated changes build on each other before OK is
  // pressed.
  QFontDialog dialog(DialogsText->font(), this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  // Only the typeface, size and style come from the dialog; the colour of the old SampleFont is
  // carried over.
  SampleFont = FontFrom(dialog.selectedFont(), SampleFont.Color);
  DialogsText->setFont(SampleFont.ToQFont());
}

void TOptionsFrm::ButtonDigDisplayClick()
{
  QColorDialog dialog(ToQColor(DigitalDisplay1->ColorOfText()), this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  // The display itself is the storage for this colour: Values reads it back with ColorOfText.
  DigitalDisplay1->SetColorOfText(FromQRgb(dialog.selectedColor().rgb()));
}

void TOptionsFrm::ModifyBtnClick()
{
  QTreeWidgetItem* row = FileLocationsList->currentItem();
  // A tree can be without a current item, and then there is no location to change.
  if (!row)
    return;
  // Opens at the row's present location, with the file type from column 0 in the title.
  QFileDialog dialog(this, QStringLiteral("Select folder for ") + row->text(0), row->text(1));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  // Changes only the text of the row; the new folder reaches the caller through Values.
  row->setText(1, dialog.selectedFiles().first());
}

void TOptionsFrm::SaveIntervalSpinChange()
{
  // Someone who edits the minutes wants autosave, so the box is ticked for him. SetValues blocks
  // the spin box's signal to keep this from happening while it fills the form.
  AutosaveCheck->setChecked(true);
}

// Follows the box with the enabled state only. The number in the spin box stays, so Values returns
// it even while the list is switched off.
void TOptionsFrm::CheckBoxOpennedFilesClick()
{
  const bool on = CheckBoxOpennedFiles->isChecked();
  SpinOpenedFiles->setEnabled(on);
  EntriesLabel->setEnabled(on);
}

void TOptionsFrm::ShowTopicOnMouseMove(int tag)
{
  const std::string tip = OptionsTipText(tag);
  // A control without a tip leaves the last one standing instead of blanking the label.
  if (!tip.empty())
    TipsLabel->setText(QString::fromStdString(tip));
}

void TOptionsFrm::HelpBtnClick()
{
  Help::ShowTopic("SetParameters");
}

void TOptionsFrm::keyPressEvent(QKeyEvent* event)
{
  // The help command is handed over as a callback, so DialogKeyPress can start it from the
  // keyboard; keys it does not take go on to QDialog.
  if (!DialogKeyPress(*this, *event, [this] { HelpBtnClick(); }))
    QDialog::keyPressEvent(event);
}

bool TOptionsFrm::eventFilter(QObject* watched, QEvent* event)
{
  // Enter is handled as well as MouseMove, so the tip changes as soon as the pointer reaches a
  // control.
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
    ShowTopicOnMouseMove(watched->property(TagProperty).toInt());
  // The event is only observed: the base class's answer is returned, so the control still receives
  // its mouse events as usual.
  return QDialog::eventFilter(watched, event);
}

} // namespace vm
