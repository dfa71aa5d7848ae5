/*
 * Builds a small fixed-size dialog in which a spin box and a slider edit the same step number. The
 * spin box leads: it clamps the starting value, the slider copies its range, and Step() reads it.
 * Once built, each control passes its changes to the other. Showing the dialog runs FormShow,
 * which aligns the slider again and centres the window on its screen.
 */
#include "dialogs/SetStepFrm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

namespace vm {

TSetStepFrm::TSetStepFrm(int32_t stepsPerPass, int32_t lastChosenStep, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Step"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(282, 141);
  auto* caption = new QLabel(QStringLiteral("Step Number:"), this);
  caption->setGeometry(12, 14, 90, 20);
  StepSpinEdit = new QSpinBox(this);
  StepSpinEdit->setGeometry(106, 12, 80, 22);
  StepTrackBar = new QSlider(Qt::Horizontal, this);
  StepTrackBar->setGeometry(8, 44, 266, 26);
  StepTrackBar->setTickPosition(QSlider::TicksBelow);
  StepTrackBar->setTickInterval(1);
  auto* first = new QLabel(QStringLiteral("1"), this);
  first->setGeometry(12, 72, 40, 16);
  MaxLabel = new QLabel(this);
  MaxLabel->setGeometry(170, 72, 100, 16);
  MaxLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setGeometry(56, 104, 75, 25);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelBtn->setGeometry(150, 104, 75, 25);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // A scene of one step still offers step 1.
  StepSpinEdit->setRange(1, std::max(1, stepsPerPass - 1));
  // The range has to be set first because setValue clamps to it: 10 steps per pass give 1 to 9, so
  // a last step of 12 starts at 9.
  StepSpinEdit->setValue(lastChosenStep);
  StepTrackBar->setRange(1, StepSpinEdit->maximum());
  StepTrackBar->setValue(StepSpinEdit->value());
  // Connected only after the starting values are in place, so that setting them runs no handler.
  connect(StepSpinEdit, &QSpinBox::valueChanged, this, [this] { StepSpinEditChange(); });
  connect(StepTrackBar, &QSlider::valueChanged, this, [this] { StepTrackBarChange(); });
  OkBtn->setFocus();
}

int32_t TSetStepFrm::Step() const
{
  return StepSpinEdit->value();
}

void TSetStepFrm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  FormShow();
}

void TSetStepFrm::FormShow()
{
  // Taken from the spin box again, so a range changed between construction and showing also
  // reaches the slider and the label.
  StepTrackBar->setMaximum(StepSpinEdit->maximum());
  StepTrackBar->setValue(StepSpinEdit->value());
  MaxLabel->setText(QString::number(StepSpinEdit->maximum()));
  if (parentWidget())
    setFont(parentWidget()->font());
  if (const QScreen* s = screen()) {
    const QRect g = s->geometry();
    move(g.center() - rect().center());
  }
}

void TSetStepFrm::StepTrackBarChange()
{
  // The comparison ends the exchange: the slider sets the spin box, whose handler then finds both
  // equal and does nothing.
  if (StepSpinEdit->value() != StepTrackBar->value())
    StepSpinEdit->setValue(StepTrackBar->value());
}

void TSetStepFrm::StepSpinEditChange()
{
  if (StepTrackBar->value() != StepSpinEdit->value())
    StepTrackBar->setValue(StepSpinEdit->value());
}

void TSetStepFrm::keyPressEvent(QKeyEvent* event)
{
  // Enter accepts from any control, the spin edit included.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  // Other keys keep QDialog's handling, so Escape still rejects.
  QDialog::keyPressEvent(event);
}

} // namespace vm
