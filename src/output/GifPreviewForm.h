#pragma once

// "Preview": plays an image list as its GIF will play, in a window the size of the
// composition, with Play, Stop and "&Close".

#include "engine/imaging/CreatePalette.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace vm {

class TExportImageView;
struct TComposeMemory;

class TGIFPreviewForm : public QDialog {
public:
  // images: not owned; composition: the size the images are composed on.
  TGIFPreviewForm(TSetOfBitmaps& images, const TRect& composition, QWidget* parent = nullptr);
  ~TGIFPreviewForm() override;

  TSetOfBitmaps& Images;
  int32_t CurrentIndex = 0;
  int32_t TickCount = 0;

  TExportImageView* ImageMoving = nullptr;
  QPushButton* PlayButton = nullptr;
  QPushButton* StopButton = nullptr;
  QLabel* NumberLabel = nullptr;
  QPushButton* CloseButton = nullptr;
  TTimer TimerMoving;
  TBitmap Picture;

  void PlayButtonClick();
  void StopButtonClick();
  void TimerMovingTimer();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ShowImage(bool clear);
  TRect View;
  std::unique_ptr<TComposeMemory> Memory;
};

} // namespace vm
