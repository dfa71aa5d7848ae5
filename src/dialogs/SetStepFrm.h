#pragma once

// The "Step" dialog: asks for an animation step number. The caller creates it with the scene's
// steps per pass and the step chosen last time, runs exec() and on OK reads Step().

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vm {

class TSetStepFrm : public QDialog {
  Q_OBJECT

public:
  // Steps 1 .. stepsPerPass - 1 are offered (at least step 1), starting at lastChosenStep.
  TSetStepFrm(int32_t stepsPerPass, int32_t lastChosenStep, QWidget* parent = nullptr);

  QSpinBox* StepSpinEdit = nullptr;
  QSlider* StepTrackBar = nullptr;
  QLabel* MaxLabel = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  int32_t Step() const;

  void FormShow();
  void StepTrackBarChange();
  void StepSpinEditChange();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vm
