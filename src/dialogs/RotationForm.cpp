/*
 * Builds the "Custom Rotate" dialog in code and leaves the chosen angle, direction, paper colour
 * and frame option in its controls to be read afterwards. The constructor creates and connects
 * everything; the paper colour and help buttons lead to methods that use the replaceable callbacks
 * ExecDialog and OnHelp.
 */
#include "dialogs/RotationForm.h"

#include "controls/BitmapButton.h"
#include "dialogs/EffectsForm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

namespace vm {

TRotationForm::TRotationForm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Custom Rotate"));
  auto* layout = new QGridLayout(this);
  auto* angleLabel = new QLabel(QStringLiteral("&Angle:"), this);
  SpinAngle = new QSpinBox(this);
  // A full turn of 360 cannot be entered, since it equals 0.
  SpinAngle->setRange(0, 359);
  SpinAngle->setValue(0);
  SpinAngle->setToolTip(QStringLiteral("Displays the angle of rotation. Type a value in the box."));
  angleLabel->setBuddy(SpinAngle);
  auto* angleRow = new QHBoxLayout;
  angleRow->addWidget(angleLabel);
  angleRow->addWidget(SpinAngle);
  angleRow->addWidget(new QLabel(QStringLiteral("\u00B0"), this));
  angleRow->addStretch(1);
  layout->addLayout(angleRow, 0, 0);
  RadioDirection = new TEffectsRadioGroup(
      QStringLiteral(" Direction: "),
      {QStringLiteral("&Clockwise"), QStringLiteral("Counter-Clock&wise")}, 0, this);
  RadioDirection->SetItemIndex(0);
  RadioDirection->setToolTip(
      QStringLiteral("Click to rotate the image Clockwise or Counter-Clockwise."));
  layout->addWidget(RadioDirection, 1, 0);
  ButtonPaperColor = new TBitmapButton(this);
  ButtonPaperColor->SetCaption(QStringLiteral("Paper Color..."));
  ButtonPaperColor->setToolTip(
      QStringLiteral("Click a color from the Paper Color picker to choose the paper color that "
                     "becomes visible as a result of the rotation."));
  layout->addWidget(ButtonPaperColor, 2, 0);
  CheckBoxOnlyCurrentFrame = new QCheckBox(QStringLiteral("Only current frame"), this);
  layout->addWidget(CheckBoxOnlyCurrentFrame, 3, 0);
  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  OkBtn->setDefault(true);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  buttons->addStretch(1);
  // The button column spans all four rows of settings on its left.
  layout->addLayout(buttons, 0, 1, 4, 1);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(ButtonPaperColor, &TBitmapButton::clicked, this, [this] { ButtonPaperColorClick(); });
  resize(319, 181);
  // Must follow resize, because rect() supplies half the dialog's size: on a 1920 by 1080 screen
  // at the origin the centre is (959, 539), less (159, 90), which puts the corner at (800, 449).
  // With no primary screen the position is left alone.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - rect().center());
}

// The index follows the order of the captions given in the constructor, so reordering them would
// change the meaning of the result.
int TRotationForm::Direction() const
{
  return RadioDirection->ItemIndex();
}

void TRotationForm::ButtonPaperColorClick()
{
  // Opens on the colour the button holds now, so accepting without a change keeps it.
  QColorDialog dialog(ToQColor(ButtonPaperColor->ButtonColor()), this);
  const int result = ExecDialog ? ExecDialog(dialog) : dialog.exec();
  // Any result but Accepted leaves the button's colour as it was.
  if (result == QDialog::Accepted)
    ButtonPaperColor->SetButtonColor(FromQRgb(dialog.currentColor().rgb()));
}

// Without OnHelp the button does nothing.
void TRotationForm::HelpBtnClick()
{
  if (OnHelp)
    OnHelp(QStringLiteral("Rotating"));
}

} // namespace vm
