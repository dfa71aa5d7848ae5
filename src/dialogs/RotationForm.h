#pragma once

// "Custom Rotate": the angle and direction of a rotation of the sprite's frames, the paper
// colour that fills what the turned picture leaves uncovered, and whether only the current
// frame turns.

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace vm {

class TBitmapButton;
class TEffectsRadioGroup;

class TRotationForm : public QDialog {
  Q_OBJECT

public:
  explicit TRotationForm(QWidget* parent = nullptr);

  QSpinBox* SpinAngle = nullptr;
  TEffectsRadioGroup* RadioDirection = nullptr; // 0 clockwise, 1 counter-clockwise
  TBitmapButton* ButtonPaperColor = nullptr;
  QCheckBox* CheckBoxOnlyCurrentFrame = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  // Opens a help topic; the editor connects it to the help viewer.
  std::function<void(const QString& topic)> OnHelp;
  // Runs the colour dialog (tests answer it); the standard one when not set.
  std::function<int(QDialog&)> ExecDialog;

  int Direction() const;
  void ButtonPaperColorClick();
  void HelpBtnClick();
};

} // namespace vm
