#pragma once

// "Resize": asks for a new picture size in pixels or percent of a base size, with an optional
// choice of the resampling method. The caller sets ResultWidth, ResultHeight (the size to start
// with), BaseWidth and BaseHeight (100 %), optionally shows TypeOfResizeRadio, runs exec() and
// on OK reads ResultWidth, ResultHeight and the radio index.

#include "dialogs/SizeRules.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vm {

class TStretchForm : public QDialog {
public:
  explicit TStretchForm(QWidget* parent = nullptr);
  ~TStretchForm() override;

  QSpinBox* PercentOfStretch = nullptr;
  QSpinBox* PercentOfHeight = nullptr;
  QSpinBox* WidthPixels = nullptr;
  QSpinBox* HeightPixels = nullptr;
  QCheckBox* MaintainRatio = nullptr;
  // " Resample Process: ": 0 "Anti-Alias", 1 "Stretch/Truncate"; hidden unless the caller
  // shows it.
  QGroupBox* TypeOfResizeRadio = nullptr;
  QRadioButton* AntiAliasRadio = nullptr;
  QRadioButton* StretchTruncateRadio = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  int32_t BaseWidth = 1;
  int32_t BaseHeight = 1;
  int32_t ResultWidth = 1;
  int32_t ResultHeight = 1;

  int TypeOfResizeIndex() const;
  void SetTypeOfResizeIndex(int index);

  void FormCreate();
  void FormShow();
  void PercentOfStretchChange();
  void PercentOfHeightChange();
  void WidthPixelsChange();
  void HeightPixelsChange();
  void OkBtnClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<TSizeSpins> Size;
  QButtonGroup* ResizeGroup = nullptr;
};

} // namespace vm
