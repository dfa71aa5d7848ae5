/*
 * Runs the quality dialog for a JPEG export and, on request, measures the real size of a sample
 * picture at the chosen value. The slider and the spin box mirror each other, and a change in the
 * spin box restarts a timer. When the timer fires, the sample is encoded into memory, its byte
 * count is shown, and the result is decoded again so that the preview shows the compression
 * losses. SampleImage has to be set before the dialog is shown, because showing decides whether
 * the size controls appear.
 */
#include "output/JPEGExportFrm.h"

#include "controls/BusyCursor.h"
#include "dialogs/PicturePreview.h"
#include "platform/Help.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vm {

std::string ProjectedSizeText(int64_t bytes)
{
  // The pattern "###,###": thousands grouped with commas, nothing for 0.
  std::string digits = bytes > 0 ? std::to_string(bytes) : std::string();
  // Works from the right end so that positions still to come are not shifted by a comma already
  // put in. For 1234567, at is first 4, giving 1234,567, then 1, giving 1,234,567. With three
  // digits or fewer the loop does not run.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return "Projected file size: " + digits + " bytes";
}

TJPEGExportForm::TJPEGExportForm(QWidget* parent)
    : QDialog(parent), Encoder(std::make_unique<TJPEGImage>())
{
  setObjectName(QStringLiteral("JPEGExportForm"));
  setWindowTitle(QStringLiteral("JPEG Export"));

  QualityGroup = new QGroupBox(QStringLiteral("Quality Factor (1-76)"), this);
  QualityTrackBar = new QSlider(Qt::Horizontal, QualityGroup);
  QualityTrackBar->setRange(1, 76);
  QualityTrackBar->setTickInterval(5);
  QualityTrackBar->setTickPosition(QSlider::TicksBelow);
  QualityTrackBar->setSingleStep(1);
  QualityTrackBar->setPageStep(5);
  QualityTrackBar->setValue(25);
  QualitySpin = new QSpinBox(QualityGroup);
  // The same range as the slider, so that each control can take over the other's value without
  // clamping.
  QualitySpin->setRange(1, 76);
  QualitySpin->setValue(25);
  HighQualityLabel = new QLabel(QStringLiteral("High Quality\n(Large File)"), QualityGroup);
  LowQualityLabel = new QLabel(QStringLiteral("Low Quality\n(Small File)"), QualityGroup);
  LowQualityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* quality = new QGridLayout(QualityGroup);
  quality->addWidget(QualityTrackBar, 0, 0, 1, 2);
  quality->addWidget(QualitySpin, 0, 2);
  quality->addWidget(HighQualityLabel, 1, 0);
  quality->addWidget(LowQualityLabel, 1, 1);

  ProjectedGroup = new QGroupBox(QStringLiteral("Projected File"), this);
  CalculateSizeCheckBox = new QCheckBox(QStringLiteral("Calculate File Size"), ProjectedGroup);
  JPEGSizeLabel = new QLabel(QStringLiteral("Projected file size: "), ProjectedGroup);
  JPEGSizeLabel->setEnabled(false);
  PreviewButton = new QPushButton(QStringLiteral("Preview"), ProjectedGroup);
  PreviewButton->setToolTip(QStringLiteral("Preview JPEG Image"));
  PreviewButton->setEnabled(false);
  auto* projected = new QGridLayout(ProjectedGroup);
  projected->addWidget(CalculateSizeCheckBox, 0, 0);
  projected->addWidget(PreviewButton, 0, 1, 2, 1);
  projected->addWidget(JPEGSizeLabel, 1, 0);
  projected->setColumnStretch(0, 1);

  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(QualityGroup);
  layout->addWidget(ProjectedGroup);
  layout->addLayout(buttons);

  CalculateTimer.SetInterval(500);
  CalculateTimer.SetEnabled(false);
  CalculateTimer.OnTimer = [this] { CalculateTimerTimer(); };

  // Connected only after the starting values are set, so that building the form does not start the
  // timer.
  connect(QualitySpin, qOverload<int>(&QSpinBox::valueChanged), this,
          [this] { QualitySpinChange(); });
  connect(QualityTrackBar, &QSlider::valueChanged, this, [this] { QualityTrackBarChange(); });
  connect(CalculateSizeCheckBox, &QCheckBox::clicked, this,
          [this] { CalculateSizeCheckBoxClick(); });
  connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewButtonClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

TJPEGExportForm::~TJPEGExportForm() = default;

void TJPEGExportForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  FormShow();
}

void TJPEGExportForm::FormShow()
{
  // Walks up to the topmost ancestor and takes its font; without a parent the dialog keeps its
  // own.
  QWidget* top = parentWidget();
  while (top && top->parentWidget())
    top = top->parentWidget();
  if (top)
    setFont(top->font());
  // Decided at show time, because the caller sets SampleImage after construction.
  CalculateSizeCheckBox->setVisible(SampleImage != nullptr);
  JPEGSizeLabel->setVisible(SampleImage != nullptr);
}

void TJPEGExportForm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TJPEGExportForm::QualitySpinChange()
{
  // Setting the slider makes it signal back to QualityTrackBarChange. The comparison ends that
  // exchange once both values agree.
  if (QualityTrackBar->value() != QualitySpin->value())
    QualityTrackBar->setValue(QualitySpin->value());
  // The size is worked out once the value has rested for the timer's interval.
  CalculateTimer.SetEnabled(false);
  // Turning the timer off and on starts the 500 ms wait afresh. It runs even while the check box
  // is clear; the tick then returns without working anything out.
  CalculateTimer.SetEnabled(true);
}

void TJPEGExportForm::QualityTrackBarChange()
{
  if (QualitySpin->value() != QualityTrackBar->value())
    QualitySpin->setValue(QualityTrackBar->value());
}

void TJPEGExportForm::CalculateSizeCheckBoxClick()
{
  // Switching on shows no size at once: the timer does the work after its interval, and Preview
  // stays disabled until then. Switching off leaves a pending tick to find the box clear and do
  // nothing.
  const bool on = CalculateSizeCheckBox->isChecked();
  JPEGSizeLabel->setEnabled(on);
  if (on)
    CalculateTimer.SetEnabled(true);
  else
    PreviewButton->setEnabled(false);
}

void TJPEGExportForm::CalculateTimerTimer()
{
  // Stopped first so that one change gives one calculation instead of one every 500 ms.
  CalculateTimer.SetEnabled(false);
  if (!CalculateSizeCheckBox->isChecked() || !SampleImage)
    return;
  TBusyCursor busy;
  ++Calculations;
  // The control counts compression, the encoder quality, so the scale is turned round: 1 gives
  // 100, the starting value 25 gives 76, and 76 gives 25.
  Encoder->SetQuality(static_cast<t_jpeg_quality>(101 - QualitySpin->value()));
  Encoder->Picture.Assign(*SampleImage);
  TMemoryStream stream;
  Encoder->SaveToStream(&stream);
  JPEGSizeLabel->setText(QString::fromStdString(ProjectedSizeText(stream.Size())));
  // The encoder keeps the picture as the file will show it, for the preview.
  Encoder->LoadFromStream(&stream);
  // Only from here on does the encoder hold a decoded picture for PreviewButtonClick to show.
  PreviewButton->setEnabled(true);
}

void TJPEGExportForm::PreviewButtonClick()
{
  ShowPicturePreview(this, Encoder->Picture, RunPreview);
}

void TJPEGExportForm::HelpBtnClick()
{
  Help::ShowTopic("JPEGCompression");
}

} // namespace vm
