#pragma once

// "JPEG Export": asks for the compression of a JPEG export (1..76; the quality written is
// 101 - value) and, on demand, works out the file size of the first image at that compression
// and shows how it will look. The caller sets QualitySpin to the remembered compression and
// SampleImage to the first image, runs exec() and reads QualitySpin after OK.

#include "engine/codecs/JpgImg.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vm {

// "Projected file size: 12,345 bytes"
std::string ProjectedSizeText(int64_t bytes);

class TJPEGExportForm : public QDialog {
public:
  explicit TJPEGExportForm(QWidget* parent = nullptr);
  ~TJPEGExportForm() override;

  // The picture to measure, not owned; null hides the size controls.
  const TBitmap* SampleImage = nullptr;
  std::unique_ptr<TJPEGImage> Encoder;

  QGroupBox* QualityGroup = nullptr;
  QSlider* QualityTrackBar = nullptr;
  QSpinBox* QualitySpin = nullptr;
  QLabel* HighQualityLabel = nullptr;
  QLabel* LowQualityLabel = nullptr;
  QGroupBox* ProjectedGroup = nullptr;
  QCheckBox* CalculateSizeCheckBox = nullptr;
  QLabel* JPEGSizeLabel = nullptr;
  QPushButton* PreviewButton = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  TTimer CalculateTimer;
  // How often the size was worked out (tests).
  int32_t Calculations = 0;
  // Shows the preview window; by default modally.
  std::function<void(QDialog&)> RunPreview;

  void FormShow();
  void QualitySpinChange();
  void QualityTrackBarChange();
  void CalculateSizeCheckBoxClick();
  void CalculateTimerTimer();
  void PreviewButtonClick();
  void HelpBtnClick();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vm
