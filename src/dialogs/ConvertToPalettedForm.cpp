/*
 * Lets the user pick one of nine palette kinds and a colour count, and writes both into the
 * caller's settings. The constructor builds the controls and calls FormCreate, which loads the
 * settings into them; a newly checked radio button enables the controls that belong to it.
 * Accepting and rejecting both go through done, which calls FormClose to store the choice. A
 * custom palette is read into the caller's CustomPalette at once and shown in a read-only
 * TEditPaletteForm.
 */
#include "dialogs/ConvertToPalettedForm.h"

#include "dialogs/EditPaletteForm.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vm {

TConvertToPalettedForm::TConvertToPalettedForm(TPaletteSettings& settings, bool hasAnimationPalette,
                                               TLogPalette& customPalette, QWidget* parent)
    : QDialog(parent), Settings(settings), HasAnimationPalette(hasAnimationPalette),
      CustomPalette(customPalette)
{
  setWindowTitle(QStringLiteral("Convert to paletted image"));

  PaletteTypeGroup = new QGroupBox(QStringLiteral(" Palette type "), this);
  auto* radios = new QVBoxLayout(PaletteTypeGroup);
  // The order carries meaning: caption i belongs to Radios[i] and to palette kind i + 1, so the
  // captions, the member pointers below and TPaletteKind must keep the same order.
  const char* const captions[] = {"Animation's palette",
                                  "Browser palette",
                                  "Standard VGA",
                                  "Grayscale",
                                  "Optimized",
                                  "Adaptive",
                                  "Custom...",
                                  "Different Optimized palettes",
                                  "Different Adaptive palettes"};
  for (size_t i = 0; i < Radios.size(); ++i) {
    Radios[i] = new QRadioButton(QString::fromLatin1(captions[i]), PaletteTypeGroup);
    radios->addWidget(Radios[i]);
    // Also programmatic checks update the enabled controls.
    connect(Radios[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        OptimizedRadioClick();
    });
  }
  OwnPaletteRadioButton = Radios[0];
  BrowserPaletteRadio = Radios[1];
  StandardVGARadio = Radios[2];
  GrayscaleRadio = Radios[3];
  OptimizedRadio = Radios[4];
  AdaptiveRadio = Radios[5];
  CustomRadioButton = Radios[6];
  DifferentOptimizedRadio = Radios[7];
  DifferentAdaptiveRadio = Radios[8];

  ColorsLabel = new QLabel(QStringLiteral("Colors:"), this);
  ColorsSpinEdit = new QSpinBox(this);
  ColorsSpinEdit->setRange(1, 256);
  ColorsSpinEdit->setValue(256);
  ColorsSpinEdit->setEnabled(false);
  ColorsLabel->setEnabled(false);
  ColorsLabel->setBuddy(ColorsSpinEdit);
  LoadPalBtn = new QPushButton(QStringLiteral("&Load Palette..."), this);
  LoadPalBtn->setEnabled(false);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  // Without auto-default a focused button leaves Enter to the dialog, where keyPressEvent accepts.
  for (QPushButton* b : {LoadPalBtn, HelpBtn, OkBtn, CancelBtn})
    b->setAutoDefault(false);
  connect(LoadPalBtn, &QPushButton::clicked, this, [this] { LoadPalBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  OpenDialog1 = NewPaletteFileDialog(this, false);

  auto* count = new QHBoxLayout;
  count->addWidget(ColorsLabel);
  count->addWidget(ColorsSpinEdit);
  count->addStretch();
  auto* side = new QVBoxLayout;
  side->addWidget(OkBtn);
  side->addWidget(CancelBtn);
  side->addWidget(HelpBtn);
  side->addStretch();
  side->addWidget(LoadPalBtn);
  auto* left = new QVBoxLayout;
  left->addWidget(PaletteTypeGroup);
  left->addLayout(count);
  auto* all = new QHBoxLayout(this);
  all->addLayout(left);
  all->addLayout(side);

  // Comes last: checking a radio button runs OptimizedRadioClick, which uses the radio pointers,
  // the spin box, its label and the load button.
  FormCreate();
}

TConvertToPalettedForm::~TConvertToPalettedForm() = default;

QRadioButton* TConvertToPalettedForm::KindRadio(int kind) const
{
  // Kind 5 gives Radios[4], Optimized; 0 or 10 gives nullptr.
  return kind >= 1 && kind <= 9 ? Radios[static_cast<size_t>(kind - 1)] : nullptr;
}

int TConvertToPalettedForm::CheckedKind() const
{
  for (size_t i = 0; i < Radios.size(); ++i)
    if (Radios[i]->isChecked())
      return static_cast<int>(i) + 1;
  return 0;
}

void TConvertToPalettedForm::FormCreate()
{
  // The spin box limits the value to 1 to 256, so a stored 0 becomes 1 and FormClose writes 1
  // back.
  ColorsSpinEdit->setValue(Settings.PaletteColorCount);
  if (QRadioButton* radio = KindRadio(Settings.PaletteKind))
    radio->setChecked(true);
  // Runs after the stored kind is checked: a stored kind 1 without an animation palette turns into
  // kind 2, which FormClose then stores, even on Cancel.
  OwnPaletteRadioButton->setEnabled(HasAnimationPalette);
  if (!HasAnimationPalette && OwnPaletteRadioButton->isChecked())
    BrowserPaletteRadio->setChecked(true);
  // The open dialog starts in the program's folder (NewPaletteFileDialog).
}

void TConvertToPalettedForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, as after minimizing, and needs no new
  // FormShow.
  if (!event->spontaneous())
    FormShow();
}

void TConvertToPalettedForm::FormShow()
{
  if (parentWidget())
    setFont(parentWidget()->window()->font());
}

// Runs for each of the nine kinds. Adaptive enables the count and disables the load button; Custom
// does the reverse.
void TConvertToPalettedForm::OptimizedRadioClick()
{
  const bool count = OptimizedRadio->isChecked() || AdaptiveRadio->isChecked() ||
                     DifferentOptimizedRadio->isChecked() || DifferentAdaptiveRadio->isChecked();
  ColorsSpinEdit->setEnabled(count);
  ColorsLabel->setEnabled(count);
  LoadPalBtn->setEnabled(CustomRadioButton->isChecked());
}

void TConvertToPalettedForm::LoadPalBtnClick()
{
  // Reads straight into the caller's palette, so a loaded palette stays there even if this dialog
  // is then cancelled.
  if (!LoadChosenPaletteFile(*OpenDialog1, CustomPalette))
    return;
  // Unread entries stay black: the palette always has 256 entries.
  CustomPalette.Version = 0x300;
  CustomPalette.NumEntries = 256;

  // The editor gets only a pointer to this copy and reads it when shown, so the copy must outlive
  // the editor.
  const std::vector<TColor> shown = CustomPalette.Colors();
  TEditPaletteForm editor(this);
  editor.Palette = &shown;
  editor.SetReadOnlyUse(true);
  editor.CancelBtn->setText(QStringLiteral("Close"));
  editor.exec();
}

void TConvertToPalettedForm::HelpBtnClick()
{
  if (OnHelp)
    OnHelp(QStringLiteral("ConvertToPaletted"));
}

void TConvertToPalettedForm::FormClose()
{
  Settings.PaletteColorCount = ColorsSpinEdit->value();
  // With no button checked, the stored kind is left alone.
  if (const int kind = CheckedKind())
    Settings.PaletteKind = static_cast<TPaletteKind>(kind);
}

void TConvertToPalettedForm::done(int result)
{
  // Stored before QDialog::done, which ends exec and emits finished, so receivers already see the
  // new settings.
  FormClose();
  QDialog::done(result);
}

void TConvertToPalettedForm::keyPressEvent(QKeyEvent* event)
{
  if (!PaletteDialogKeyPress(*this, event))
    QDialog::keyPressEvent(event);
}

} // namespace vm
