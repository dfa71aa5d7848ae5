#pragma once

#include "platform/Graphics.h"
#include "platform/Timer.h"

#include <QImage>
#include <QWidget>

namespace vm {

// An image that plays a horizontal film strip: `NumFrames` frames of equal width side by
// side, one frame per timer tick. With AnimateWhenMouseMove it plays one pass after each
// pointer move over it and then rests.
class TMovie : public QWidget {
  Q_OBJECT

public:
  explicit TMovie(QWidget* parent = nullptr);

  int FramesPerSecond() const;
  // v <= 0 gives 20 frames per second (50 ms).
  void SetFramesPerSecond(int v);
  bool MovieEnabled() const { return Timer.Enabled(); }
  void SetMovieEnabled(bool on);
  int NumFrames() const { return FrameCount; }
  void SetNumFrames(int n);

  bool Transparent() const { return IsTransparent; }
  void SetTransparent(bool on);
  TColor Color() const { return BackColor; }
  void SetColor(TColor c);
  bool Center() const { return IsCentered; }
  void SetCenter(bool on);
  bool AnimateWhenMouseMove = false;

  const QImage& Picture() const { return Strip; }
  void SetPicture(const QImage& strip);

  int CurrentFilmFrame() const { return CurrentFrame; }
  int TimerInterval() const { return Timer.Interval(); }
  int FrameWidth() const { return FrameCount > 0 ? Strip.width() / FrameCount : 0; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  void TimerTick();
  void RebuildKeyed();

  TTimer Timer;
  QImage Strip;
  QImage Keyed; // the strip with its key colour replaced by Color (for Transparent)
  int FrameCount = 1;
  int CurrentFrame = 1;
  bool IsTransparent = false;
  bool IsCentered = false;
  TColor BackColor = clBtnFace;
};

} // namespace vm
