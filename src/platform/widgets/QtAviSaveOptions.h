#pragma once

#include "platform/AviFile.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace vm {

// The video compression dialog: the encoders usable in AVI, the quality for those that have
// one, and the key-frame rate.
class TAviCompressDialog : public QDialog {
public:
  TAviCompressDialog(QWidget* parent, const TAviSaveOptionsRequest& request,
                     const TAVICompressOptions& options);
  // The options as the controls stand.
  TAVICompressOptions Result() const;

  QComboBox* EncoderBox = nullptr;
  QSlider* QualitySlider = nullptr;
  QSpinBox* QualitySpin = nullptr;
  QCheckBox* KeyFrameCheck = nullptr;
  QSpinBox* KeyFrameSpin = nullptr;
  QDialogButtonBox* Buttons = nullptr;

private:
  void EncoderChanged();

  std::vector<TAviEncoderInfo> Encoders;
  TAVICompressOptions Start;
};

// The compression options handler that programs install at start.
class TQtAviSaveOptions : public IAviSaveOptionsHandler {
public:
  bool Ask(const TAviSaveOptionsRequest& request, TAVICompressOptions& options) override;
};

} // namespace vm
