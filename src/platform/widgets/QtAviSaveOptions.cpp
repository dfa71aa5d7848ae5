/*
 * Lets the user edit video compression options in a modal dialog. Ask fills the dialog from the
 * request and the current options and writes them back only on OK. The rows of the encoder box
 * stand in the order of the copied encoder list, so a row number indexes both. The starting
 * options are kept as well, so that fields without a control pass through Result unchanged.
 */
#include "platform/widgets/QtAviSaveOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vm {

TAviCompressDialog::TAviCompressDialog(QWidget* parent, const TAviSaveOptionsRequest& request,
                                       const TAVICompressOptions& options)
    : QDialog(parent), Encoders(request.Encoders), Start(options)
{
  setWindowTitle(QStringLiteral("Video Compression"));
  EncoderBox = new QComboBox(this);
  for (const auto& e : Encoders)
    EncoderBox->addItem(QString::fromStdString(e.Name));
  QualitySlider = new QSlider(Qt::Horizontal, this);
  QualitySlider->setRange(0, 100);
  QualitySpin = new QSpinBox(this);
  QualitySpin->setRange(0, 100);
  KeyFrameCheck = new QCheckBox(QStringLiteral("&Key Frame Every"), this);
  KeyFrameSpin = new QSpinBox(this);
  KeyFrameSpin->setRange(1, 1000);
  KeyFrameSpin->setSuffix(QStringLiteral(" frames"));
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* quality = new QHBoxLayout;
  quality->addWidget(QualitySlider, 1);
  quality->addWidget(QualitySpin);
  auto* keys = new QHBoxLayout;
  keys->addWidget(KeyFrameCheck);
  keys->addWidget(KeyFrameSpin);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Compressor:"), EncoderBox);
  form->addRow(QStringLiteral("Compression &Quality:"), quality);
  form->addRow(keys);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Buttons);

  // The two controls drive each other; this ends because valueChanged is emitted only when the
  // value really changes, and both have the same range.
  connect(QualitySlider, &QSlider::valueChanged, QualitySpin, &QSpinBox::setValue);
  connect(QualitySpin, qOverload<int>(&QSpinBox::valueChanged), QualitySlider, &QSlider::setValue);
  connect(KeyFrameCheck, &QCheckBox::toggled, this, [this] { EncoderChanged(); });
  connect(EncoderBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this] { EncoderChanged(); });
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Without a matching handler the first row is chosen; among several matches the last one wins.
  int current = 0;
  for (std::size_t i = 0; i < Encoders.size(); ++i)
    if (Encoders[i].Handler == options.Handler)
      current = static_cast<int>(i);
  // The options hold quality in hundredths of the percentage shown: 7550 shows as 75, and Result
  // gives back 7500. 0 is taken as 7500, and values above 10000 are capped.
  const uint32_t q = options.Quality == 0 ? 7500 : std::min<uint32_t>(options.Quality, 10000);
  QualitySpin->setValue(static_cast<int>(q / 100));
  KeyFrameCheck->setChecked((options.Flags & AVICOMPRESSF_KEYFRAMES) != 0);
  KeyFrameSpin->setValue(options.KeyFrameEvery > 0 ? static_cast<int>(options.KeyFrameEvery) : 15);
  EncoderBox->setCurrentIndex(current);
  // Called directly because setCurrentIndex emits nothing when the row is already current, as row
  // 0 is after filling the box.
  EncoderChanged();
}

void TAviCompressDialog::EncoderChanged()
{
  const int i = EncoderBox->currentIndex();
  const bool valid = i >= 0 && i < static_cast<int>(Encoders.size());
  const bool quality = valid && Encoders[static_cast<std::size_t>(i)].HasQuality;
  const bool keys = valid && Encoders[static_cast<std::size_t>(i)].HasKeyFrames;
  QualitySlider->setEnabled(quality);
  QualitySpin->setEnabled(quality);
  KeyFrameCheck->setEnabled(keys);
  // The rate needs both an encoder with key frames and the ticked box, which is why toggling the
  // box calls this method too.
  KeyFrameSpin->setEnabled(keys && KeyFrameCheck->isChecked());
}

TAVICompressOptions TAviCompressDialog::Result() const
{
  TAVICompressOptions o = Start;
  const int i = EncoderBox->currentIndex();
  // With no row selected the index is -1 and the handler of the starting options stays.
  if (i >= 0 && i < static_cast<int>(Encoders.size()))
    o.Handler = Encoders[static_cast<std::size_t>(i)].Handler;
  o.Type = streamtypeVIDEO;
  o.Quality = static_cast<uint32_t>(QualitySpin->value()) * 100;
  // Quality and rate are read even from disabled controls, and the rate is stored whether or not
  // the box is ticked.
  o.KeyFrameEvery = static_cast<uint32_t>(KeyFrameSpin->value());
  if (KeyFrameCheck->isChecked())
    o.Flags |= AVICOMPRESSF_KEYFRAMES;
  else
    o.Flags &= ~AVICOMPRESSF_KEYFRAMES;
  return o;
}

bool TQtAviSaveOptions::Ask(const TAviSaveOptionsRequest& request, TAVICompressOptions& options)
{
  TAviCompressDialog dialog(QApplication::activeWindow(), request, options);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  options = dialog.Result();
  return true;
}

} // namespace vm
