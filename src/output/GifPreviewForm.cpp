/*
 * Plays a list of images in a dialog, composing the current one onto Picture, which the image view
 * shows. Showing the window or pressing Play starts at the first image and enables the timer; each
 * tick then either counts up or moves to the next image, wrapping at the end. The list is only
 * referenced, so it must outlive the dialog.
 */
#include "output/GifPreviewForm.h"

#include "output/ExportFrm.h"
#include "output/ExportReduce.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace vm {

// Only the size of the composition is used, moved to the origin and raised to at least 1 x 1, so
// an empty one still gives a valid picture.
TGIFPreviewForm::TGIFPreviewForm(TSetOfBitmaps& images, const TRect& composition, QWidget* parent)
    : QDialog(parent), Images(images),
      View(Rect(0, 0, std::max(1, composition.Width()), std::max(1, composition.Height()))),
      Memory(std::make_unique<TComposeMemory>())
{
  setWindowTitle(QStringLiteral("Preview"));
  Picture.SetSize(View.Width(), View.Height());
  ImageMoving = new TExportImageView(this);
  ImageMoving->Picture = &Picture;
  ImageMoving->setFixedSize(View.Width(), View.Height());
  PlayButton = new QPushButton(QStringLiteral("Play"), this);
  StopButton = new QPushButton(QStringLiteral("Stop"), this);
  NumberLabel = new QLabel(QStringLiteral("000"), this);
  CloseButton = new QPushButton(QStringLiteral("&Close"), this);
  auto* controls = new QHBoxLayout;
  controls->addWidget(PlayButton);
  controls->addWidget(StopButton);
  controls->addWidget(NumberLabel);
  controls->addStretch(1);
  controls->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ImageMoving, 0, Qt::AlignCenter);
  layout->addLayout(controls);
  // The window fits the composition (and the controls below it).
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(PlayButton, &QPushButton::clicked, this, [this] { PlayButtonClick(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  TimerMoving.SetInterval(50);
  TimerMoving.SetEnabled(false);
  TimerMoving.OnTimer = [this] { TimerMovingTimer(); };
}

TGIFPreviewForm::~TGIFPreviewForm()
{
  // The timer's callback holds this object, so it is stopped before the members are destroyed.
  TimerMoving.SetEnabled(false);
}

void TGIFPreviewForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  PlayButtonClick();
}

void TGIFPreviewForm::ShowImage(bool clear)
{
  if (Images.Count() == 0)
    return;
  const QColor face = palette().color(QPalette::Window);
  ComposeListImage(Images, Picture, clear, RGB(face.red(), face.green(), face.blue()), CurrentIndex,
                   View, *Memory);
  char number[16];
  std::snprintf(number, sizeof number, "%03d", CurrentIndex + 1);
  NumberLabel->setText(QString::fromLatin1(number));
  ImageMoving->update();
}

void TGIFPreviewForm::PlayButtonClick()
{
  // Starting over clears the picture, while the ticks pass false, so later images build on what is
  // already there.
  CurrentIndex = 0;
  TickCount = 0;
  ShowImage(true);
  TimerMoving.SetEnabled(true);
}

void TGIFPreviewForm::StopButtonClick()
{
  TimerMoving.SetEnabled(false);
}

void TGIFPreviewForm::TimerMovingTimer()
{
  if (Images.Count() == 0)
    return;
  // The list may have become shorter since the last tick, so the index is brought back into range
  // before the delay is read. With three images, index 2 is followed by 0.
  const int index = std::min<int>(CurrentIndex, Images.Count() - 1);
  if (!PlayerTickDue(TickCount, Images[index]->Delay)) {
    ++TickCount;
    return;
  }
  TickCount = 0;
  CurrentIndex = index + 1 < Images.Count() ? index + 1 : 0;
  ShowImage(false);
}

} // namespace vm
