#pragma once

// "Colors table": a palette of up to 256 colours as a 16 x 16 grid. The user edits entries
// through the spin edits or the colour dialog, loads and saves palette files, or, in the
// read-only use, picks a colour of the palette.
//
// Use: set Palette (and PreselectColor), exec(); after OK read PaletteRecord and
// SetToAllCheckBox (editing), or ResultColor() and ResultIndex() (read-only use).

#include "engine/imaging/CreatePalette.h"
#include "platform/Graphics.h"

#include <QDialog>
#include <QFrame>
#include <functional>
#include <vector>

class QCheckBox;
class QColorDialog;
class QFileDialog;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vm {

inline const char* const PaletteFileFilter = "Palette File [*.pal]|*.pal|All Files|*.*";

// The 16 x 16 cells; the owner paints them and decides which may be selected.
class TPaletteGrid : public QWidget {
public:
  static constexpr int Side = 16;
  using QWidget::QWidget;

  int Row() const { return CurRow; }
  int Col() const { return CurCol; }
  void SetCell(int col, int row);
  QRect CellRect(int col, int row) const;

  std::function<void(QPainter&, int col, int row, const QRect&, bool selected)> OnDrawCell;
  std::function<bool(int col, int row)> OnSelectCell;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Moves the selection when the owner allows it; a move reports a click.
  void TryMoveTo(int col, int row);
  int CurCol = 0;
  int CurRow = 0;
};

// A panel showing a colour that reports clicks.
class TColorPanel : public QFrame {
public:
  explicit TColorPanel(QWidget* parent = nullptr);
  TColor Color() const { return ColorValue; }
  void SetColor(TColor c);
  std::function<void()> OnClick;

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  TColor ColorValue = clBlack;
};

class TEditPaletteForm : public QDialog {
public:
  explicit TEditPaletteForm(QWidget* parent = nullptr);
  ~TEditPaletteForm() override;

  // The palette to show, set before showing; not owned. The top byte of an entry is its flags.
  const std::vector<TColor>* Palette = nullptr;
  // The entry nearest to this colour is selected when the count is updated.
  TColor PreselectColor = clBlack;
  // The working copy the dialog edits and callers read after it closes; each entry keeps its
  // flags byte in its top byte.
  TLogPalette PaletteRecord;

  TPaletteGrid* ColorsGrid = nullptr;
  QLabel* IndexLabel = nullptr;
  TColorPanel* CurColor = nullptr;
  QSpinBox* RedSpinEdit = nullptr;
  QSpinBox* GreenSpinEdit = nullptr;
  QSpinBox* BlueSpinEdit = nullptr;
  QCheckBox* SetToAllCheckBox = nullptr;
  QPushButton* LoadPalBtn = nullptr;
  QPushButton* SavePalBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QColorDialog* ColorDialog1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;

  // The read-only use: the spin edits and CurColor disabled, the check box hidden and, with
  // hideFileAndOkButtons, the file buttons and OK as well.
  void SetReadOnlyUse(bool hideFileAndOkButtons);
  // The picked colour and the selected cell's index (row x 16 + column).
  TColor ResultColor() const;
  int ResultIndex() const;

  void FormCreate();
  void FormShow();
  void UpdateColorCount();
  void ColorsGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected);
  bool ColorsGridSelectCell(int col, int row) const;
  void ColorsGridClick();
  void ColorSpinEditChange();
  void CurColorClick();
  void LoadPalBtnClick();
  void SavePalBtnClick();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int SelectedIndex() const;
  // True while spin-edit changes come from the user and are written into the entry.
  bool EditGuard = false;
};

// The number of colours worth keeping: the trailing run of entries equal to the last entry in
// use is dropped, one of them kept unless that colour also occurs earlier; at least 1.
int UsedPaletteEntries(const TLogPalette& palette);

// Reads a palette file chosen in dialog (with the hourglass); an error is shown and gives false.
bool LoadChosenPaletteFile(QFileDialog& dialog, TLogPalette& palette);

// The palette dialogs' keys: Escape closes, Enter closes with OK; false for other keys.
bool PaletteDialogKeyPress(QDialog& dialog, QKeyEvent* event);

// The file dialogs of the palette dialogs, non-native so that they behave alike everywhere,
// starting in the program's folder.
QFileDialog* NewPaletteFileDialog(QWidget* parent, bool save);

} // namespace vm
