/*
 * Shows up to 256 palette entries in a 16 by 16 grid and edits the selected one through three spin
 * boxes or a colour dialog. FormShow copies the caller's palette into PaletteRecord; edits and
 * loaded files change that copy. When the grid's selection moves, ColorsGridClick fills the
 * controls from the entry, and ColorSpinEditChange writes changes the other way. EditGuard is true
 * while such changes may reach the palette and false while code sets the spin boxes. The file
 * dialogs, the count of used entries and the dialog keys are free functions that other forms can
 * share.
 */
#include "dialogs/EditPaletteForm.h"

#include "controls/BusyCursor.h"
#include "controls/OpenGraphicDialog.h"
#include "platform/DataFolders.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace vm {

namespace {

// The colour is in the low three bytes; the top byte is masked out for comparing and drawing and
// kept when an entry is edited.
constexpr TColor RgbMask = 0x00FFFFFF;

const char* const SavePaletteFilter = "Palette File [*.pal]|*.pal|All files|*.*";

TColor RgbOf(TColor entry)
{
  return entry & RgbMask;
}

} // namespace

// --- grid

void TPaletteGrid::SetCell(int col, int row)
{
  // Moves without asking OnSelectCell or running OnClick; a caller that wants the controls to
  // follow must call ColorsGridClick itself.
  CurCol = col;
  CurRow = row;
  update();
}

QRect TPaletteGrid::CellRect(int col, int row) const
{
  // Cells take a sixteenth of the grid each; the last ones take what the division leaves.
  const int x0 = col * width() / Side, x1 = (col + 1) * width() / Side;
  const int y0 = row * height() / Side, y1 = (row + 1) * height() / Side;
  // Neighbours share an edge, so no gap opens: at width 250, column 0 spans 0 to 15 and column 1
  // spans 15 to 31.
  return {x0, y0, x1 - x0, y1 - y0};
}

void TPaletteGrid::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  for (int row = 0; row < Side; ++row)
    for (int col = 0; col < Side; ++col)
      if (OnDrawCell)
        OnDrawCell(painter, col, row, CellRect(col, row), col == CurCol && row == CurRow);
}

// Mouse and arrow keys both come here. A move off the grid or refused by OnSelectCell leaves the
// selection as it is and runs no OnClick.
void TPaletteGrid::TryMoveTo(int col, int row)
{
  if (col < 0 || row < 0 || col >= Side || row >= Side)
    return;
  if (OnSelectCell && !OnSelectCell(col, row))
    return;
  SetCell(col, row);
  if (OnClick)
    OnClick();
}

void TPaletteGrid::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton || width() <= 0 || height() <= 0)
    return;
  const QPoint p = event->position().toPoint();
  // At width 256 a press at x 100 gives column 100 * 16 / 256 = 6. The check above also keeps a
  // zero size out of these divisions.
  TryMoveTo(p.x() * Side / width(), p.y() * Side / height());
}

void TPaletteGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
  // The first press of the pair has already been through TryMoveTo, so the handler works on the
  // current cell.
  if (event->button() == Qt::LeftButton && OnDblClick)
    OnDblClick();
}

void TPaletteGrid::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  // Moves stop at the edges: Right in column 15 asks for column 16, which TryMoveTo refuses.
  case Qt::Key_Left:
    TryMoveTo(CurCol - 1, CurRow);
    break;
  case Qt::Key_Right:
    TryMoveTo(CurCol + 1, CurRow);
    break;
  case Qt::Key_Up:
    TryMoveTo(CurCol, CurRow - 1);
    break;
  case Qt::Key_Down:
    TryMoveTo(CurCol, CurRow + 1);
    break;
  default:
    // The base class ignores the key, so Enter and Escape go on to the dialog.
    QWidget::keyPressEvent(event);
  }
}

// --- colour panel

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent)
{
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Needed for the palette's Window colour, set by SetColor, to be painted.
  setAutoFillBackground(true);
  SetColor(clBlack);
}

void TColorPanel::SetColor(TColor c)
{
  ColorValue = c;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(c));
  setPalette(pal);
}

void TColorPanel::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton && OnClick)
    OnClick();
}

// --- file dialogs

QFileDialog* NewPaletteFileDialog(QWidget* parent, bool save)
{
  auto* dialog = new QFileDialog(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setNameFilters(ToNameFilters(save ? SavePaletteFilter : PaletteFileFilter));
  dialog->setDirectory(QString::fromStdString(ProgramFolder()));
  if (save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pal"));
    // The file is replaced without asking.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  return dialog;
}

// False covers both a cancelled dialog and a failed read; only the failed read shows a message.
bool LoadChosenPaletteFile(QFileDialog& dialog, TLogPalette& palette)
{
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  try {
    TBusyCursor busy;
    TMemoryStream stream(ReadWholeFile(dialog.selectedFiles().first().toStdString()));
    ReadPaletteFile(stream, palette);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    return false;
  }
  return true;
}

// Counts the entries without the padding at the end, a run of one colour. If that colour also
// occurs before the run, the whole run is padding; if not, its first entry counts. Red, black,
// blue and 253 blacks give 3, as black is already entry 1; red, blue and 254 blacks also give 3,
// with one black counted. Colours are compared without the top byte, and an empty palette counts
// as 1.
int UsedPaletteEntries(const TLogPalette& palette)
{
  const int n = std::clamp(palette.NumEntries, 0, 256);
  if (n <= 1)
    return 1;
  const auto& e = palette.Entries;
  const TColor last = RgbOf(e[static_cast<size_t>(n - 1)]);
  int runStart = n - 1;
  while (runStart > 0 && RgbOf(e[static_cast<size_t>(runStart - 1)]) == last)
    --runStart;
  bool earlier = false;
  for (int i = 0; i < runStart && !earlier; ++i)
    earlier = RgbOf(e[static_cast<size_t>(i)]) == last;
  return std::max(1, earlier ? runStart : runStart + 1);
}

// --- form

TEditPaletteForm::TEditPaletteForm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Colors table"));

  ColorsGrid = new TPaletteGrid(this);
  ColorsGrid->setFixedSize(256, 256);
  ColorsGrid->setFocusPolicy(Qt::StrongFocus);
  ColorsGrid->OnDrawCell = [this](QPainter& p, int col, int row, const QRect& r, bool sel) {
    ColorsGridDrawCell(p, col, row, r, sel);
  };
  ColorsGrid->OnSelectCell = [this](int col, int row) { return ColorsGridSelectCell(col, row); };
  ColorsGrid->OnClick = [this] { ColorsGridClick(); };
  ColorsGrid->OnDblClick = [this] { CurColorClick(); };

  IndexLabel = new QLabel(QStringLiteral("Index 0"), this);
  CurColor = new TColorPanel(this);
  CurColor->setMinimumSize(64, 40);
  CurColor->setToolTip(QStringLiteral("Click to change color"));
  CurColor->OnClick = [this] { CurColorClick(); };

  auto spin = [this] {
    auto* s = new QSpinBox(this);
    s->setRange(0, 255);
    // The handler reads all three spin boxes, so no value may change before the last one exists.
    connect(s, &QSpinBox::valueChanged, this, [this] { ColorSpinEditChange(); });
    return s;
  };
  RedSpinEdit = spin();
  GreenSpinEdit = spin();
  BlueSpinEdit = spin();

  SetToAllCheckBox = new QCheckBox(QStringLiteral("&Set Palette to All Images"), this);
  SetToAllCheckBox->setChecked(true);
  LoadPalBtn = new QPushButton(QStringLiteral("&Load Palette..."), this);
  SavePalBtn = new QPushButton(QStringLiteral("&Save Palette..."), this);
  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  for (QPushButton* b : {LoadPalBtn, SavePalBtn, OkBtn, CancelBtn})
    b->setAutoDefault(false);
  connect(LoadPalBtn, &QPushButton::clicked, this, [this] { LoadPalBtnClick(); });
  connect(SavePalBtn, &QPushButton::clicked, this, [this] { SavePalBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
  OpenDialog1 = NewPaletteFileDialog(this, false);
  SaveDialog1 = NewPaletteFileDialog(this, true);

  auto* spins = new QGridLayout;
  int row = 0;
  for (auto [text, box] : {std::pair{"Red:", RedSpinEdit}, std::pair{"Green:", GreenSpinEdit},
                           std::pair{"Blue:", BlueSpinEdit}}) {
    spins->addWidget(new QLabel(QString::fromLatin1(text), this), row, 0);
    spins->addWidget(box, row++, 1);
  }
  auto* side = new QVBoxLayout;
  side->addWidget(IndexLabel);
  side->addWidget(CurColor);
  side->addLayout(spins);
  side->addWidget(LoadPalBtn);
  side->addWidget(SavePalBtn);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(ColorsGrid);
  top->addLayout(side);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SetToAllCheckBox);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);

  FormCreate();
}

TEditPaletteForm::~TEditPaletteForm() = default;

void TEditPaletteForm::FormCreate()
{
  EditGuard = true;
  // Both file dialogs already start in the program's folder (NewPaletteFileDialog).
}

void TEditPaletteForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Another FormShow would reload the palette and drop the edits, so show events from the window
  // system are left out.
  if (!event->spontaneous())
    FormShow();
}

// Palette must be set before the dialog is shown and still exist then. Entries past 256 are left
// out, missing ones are 0, and a new show starts from the caller's palette again.
void TEditPaletteForm::FormShow()
{
  PaletteRecord.Version = 0x300;
  PaletteRecord.Entries.fill(0);
  PaletteRecord.NumEntries = 0;
  if (Palette) {
    const size_t n = std::min<size_t>(Palette->size(), 256);
    std::copy_n(Palette->begin(), n, PaletteRecord.Entries.begin());
    PaletteRecord.NumEntries = static_cast<int>(n);
  }
  // Sets the count and the selection that ColorsGridClick below fills the controls from.
  UpdateColorCount();
  if (parentWidget())
    setFont(parentWidget()->window()->font());
  ColorsGridClick();
}

void TEditPaletteForm::UpdateColorCount()
{
  PaletteRecord.NumEntries = UsedPaletteEntries(PaletteRecord);
  if (Palette && !Palette->empty()) {
    std::vector<TColor> colors(Palette->size());
    std::transform(Palette->begin(), Palette->end(), colors.begin(), RgbOf);
    const int index = NearestIndex(colors, RgbOf(PreselectColor));
    // A nearest colour past entry 255 has no cell, so the selection stays. Index 37 is column 5,
    // row 2.
    if (index >= 0 && index <= 255)
      ColorsGrid->SetCell(index % TPaletteGrid::Side, index / TPaletteGrid::Side);
  }
  setWindowTitle(QStringLiteral("Colors table [%1 colors]").arg(PaletteRecord.NumEntries));
}

void TEditPaletteForm::ColorsGridDrawCell(QPainter& painter, int col, int row, const QRect& rect,
                                          bool selected)
{
  const QColor fixed = ToQColor(ColorToRGB(clBtnFace));
  const int index = col + row * TPaletteGrid::Side;
  // Entries past the count are left blank, and ColorsGridSelectCell refuses them too.
  if (index >= PaletteRecord.NumEntries) {
    painter.fillRect(rect, fixed);
    return;
  }
  painter.fillRect(rect, Qt::white);
  // The frame: one pixel smaller than the cell.
  const QRect frame = rect.adjusted(0, 0, -1, -1);
  const QColor grey = ToQColor(clGray);
  if (selected) {
    painter.fillRect(frame, fixed);
    painter.setPen(grey);
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(Qt::black);
    painter.drawLine(frame.topRight(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  } else {
    painter.setPen(grey);
    painter.drawLine(frame.topRight(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  }
  // A 16 pixel cell has a 15 pixel frame and an 11 pixel colour field.
  painter.fillRect(frame.adjusted(2, 2, -2, -2),
                   ToQColor(RgbOf(PaletteRecord.Entries[static_cast<size_t>(index)])));
}

bool TEditPaletteForm::ColorsGridSelectCell(int col, int row) const
{
  return col + row * TPaletteGrid::Side < PaletteRecord.NumEntries;
}

int TEditPaletteForm::SelectedIndex() const
{
  return ColorsGrid->Row() * TPaletteGrid::Side + ColorsGrid->Col();
}

void TEditPaletteForm::ColorsGridClick()
{
  const TColor c = RgbOf(PaletteRecord.Entries[static_cast<size_t>(SelectedIndex())]);
  CurColor->SetColor(c);
  // Each setValue may run ColorSpinEditChange while the other boxes still hold the old entry.
  // Going from 255, 0, 0 to 0, 0, 255, the first step would write 0, 0, 0 into the new entry.
  EditGuard = false;
  RedSpinEdit->setValue(GetRValue(c));
  GreenSpinEdit->setValue(GetGValue(c));
  BlueSpinEdit->setValue(GetBValue(c));
  EditGuard = true;
  IndexLabel->setText(QStringLiteral("Index %1").arg(SelectedIndex()));
}

void TEditPaletteForm::ColorSpinEditChange()
{
  const TColor c =
      RGB(static_cast<uint8_t>(RedSpinEdit->value()), static_cast<uint8_t>(GreenSpinEdit->value()),
          static_cast<uint8_t>(BlueSpinEdit->value()));
  CurColor->SetColor(c);
  if (!EditGuard)
    return;
  TColor& entry = PaletteRecord.Entries[static_cast<size_t>(SelectedIndex())];
  // Only the low three bytes change: 0x02102030 with c 0x00405060 becomes 0x02405060.
  entry = (entry & ~RgbMask) | c;
  ColorsGrid->update(ColorsGrid->CellRect(ColorsGrid->Col(), ColorsGrid->Row()));
}

void TEditPaletteForm::CurColorClick()
{
  // A double click on the grid gets here even when read-only use has disabled the panel.
  if (!CurColor->isEnabled())
    return;
  ColorDialog1->setCurrentColor(ToQColor(CurColor->Color()));
  if (ColorDialog1->exec() != QDialog::Accepted)
    return;
  const QColor c = ColorDialog1->selectedColor();
  EditGuard = false;
  RedSpinEdit->setValue(c.red());
  GreenSpinEdit->setValue(c.green());
  BlueSpinEdit->setValue(c.blue());
  EditGuard = true;
  // The guard held back the three changes above; this call writes the complete colour once.
  ColorSpinEditChange();
}

void TEditPaletteForm::LoadPalBtnClick()
{
  if (!LoadChosenPaletteFile(*OpenDialog1, PaletteRecord))
    return;
  UpdateColorCount();
  ColorsGridClick();
  // UpdateColorCount repaints the grid only when it sets the selection, so the loaded entries need
  // their own repaint.
  ColorsGrid->update();
}

void TEditPaletteForm::SavePalBtnClick()
{
  if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
    return;
  try {
    TBusyCursor busy;
    TMemoryStream stream;
    // Built in memory first: if this throws, the chosen file has not been touched.
    WritePaletteFile(stream, PaletteRecord.Colors());
    WriteWholeFileAtomic(SaveDialog1->selectedFiles().first().toStdString(), stream.Memory(),
                         stream.Size());
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

// Covers both Enter keys. False tells the caller to pass the key on to its base class.
bool PaletteDialogKeyPress(QDialog& dialog, QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape)
    dialog.reject();
  else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    dialog.accept();
  else
    return false;
  return true;
}

void TEditPaletteForm::keyPressEvent(QKeyEvent* event)
{
  if (!PaletteDialogKeyPress(*this, event))
    QDialog::keyPressEvent(event);
}

// The grid stays usable, so entries can be looked at one by one; with the spin boxes and the panel
// disabled, none can be edited by hand.
void TEditPaletteForm::SetReadOnlyUse(bool hideFileAndOkButtons)
{
  RedSpinEdit->setEnabled(false);
  GreenSpinEdit->setEnabled(false);
  BlueSpinEdit->setEnabled(false);
  CurColor->setEnabled(false);
  SetToAllCheckBox->hide();
  if (hideFileAndOkButtons) {
    LoadPalBtn->hide();
    SavePalBtn->hide();
    OkBtn->hide();
  }
}

TColor TEditPaletteForm::ResultColor() const
{
  // The panel's colour comes without the entry's top byte: ColorsGridClick masks it out, and
  // ColorSpinEditChange builds the colour from the three boxes.
  return CurColor->Color();
}

int TEditPaletteForm::ResultIndex() const
{
  return SelectedIndex();
}

} // namespace vm
