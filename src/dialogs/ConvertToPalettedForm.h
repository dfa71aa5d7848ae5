#pragma once

// "Convert to paletted image": chooses the palette kind and the colour count for converting
// pictures to 256 colours. The choice goes back to the caller's settings whenever the dialog
// closes, also on Cancel; after OK the caller converts with it.

#include "engine/imaging/CreatePalette.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QFileDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vm {

class TConvertToPalettedForm : public QDialog {
public:
  // settings: read now and written when the dialog closes; hasAnimationPalette: whether
  // "Animation's palette" can be chosen; customPalette: filled by "Load Palette...".
  TConvertToPalettedForm(TPaletteSettings& settings, bool hasAnimationPalette,
                         TLogPalette& customPalette, QWidget* parent = nullptr);
  ~TConvertToPalettedForm() override;

  QGroupBox* PaletteTypeGroup = nullptr;
  QRadioButton* OwnPaletteRadioButton = nullptr;
  QRadioButton* BrowserPaletteRadio = nullptr;
  QRadioButton* StandardVGARadio = nullptr;
  QRadioButton* GrayscaleRadio = nullptr;
  QRadioButton* OptimizedRadio = nullptr;
  QRadioButton* AdaptiveRadio = nullptr;
  QRadioButton* CustomRadioButton = nullptr;
  QRadioButton* DifferentOptimizedRadio = nullptr;
  QRadioButton* DifferentAdaptiveRadio = nullptr;
  QSpinBox* ColorsSpinEdit = nullptr;
  QLabel* ColorsLabel = nullptr;
  QPushButton* LoadPalBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QFileDialog* OpenDialog1 = nullptr;

  // Opens a help topic by name; the builder sets it, nothing happens without it.
  std::function<void(const QString& topic)> OnHelp;

  // The radio buttons by kind: index kind - 1.
  QRadioButton* KindRadio(int kind) const;
  // The checked button's kind, 0 when none is checked.
  int CheckedKind() const;

  void FormCreate();
  void FormShow();
  void OptimizedRadioClick();
  void LoadPalBtnClick();
  void HelpBtnClick();
  void FormClose();

  // Closing in any way stores the choice first.
  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TPaletteSettings& Settings;
  bool HasAnimationPalette;
  TLogPalette& CustomPalette;
  std::array<QRadioButton*, 9> Radios{};
};

} // namespace vm
