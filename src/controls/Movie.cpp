/*
 * Steps through a film strip on a timer and paints the current frame. Each tick advances
 * CurrentFrame, which counts from 1, and asks for a repaint that cuts this frame out of the strip.
 * Strip holds the picture and Keyed a recoloured copy of it, so a new picture or colour has to
 * rebuild Keyed before the repaint.
 */
#include "controls/Movie.h"

#include "controls/ControlColors.h"

#include <QMouseEvent>
#include <QPainter>

namespace vm {

namespace {
constexpr int DefaultInterval = 50;
}

TMovie::TMovie(QWidget* parent) : QWidget(parent)
{
  setMouseTracking(true); // pointer moves without a button start a pass
  resize(105, 105);
  Timer.OnTimer = [this] { TimerTick(); };
  Timer.SetInterval(DefaultInterval);
  Timer.SetEnabled(true);
}

int TMovie::FramesPerSecond() const
{
  const int interval = Timer.Interval();
  return interval == 0 ? 0 : 1000 / interval;
}

void TMovie::SetFramesPerSecond(int v)
{
  // Whole milliseconds make the rate approximate: 60 frames per second is stored as 16 ms and
  // reads back as 62. Above 1000 the division gives 0, hence the floor of 1.
  Timer.SetInterval(v <= 0 ? DefaultInterval : std::max(1, 1000 / v));
}

void TMovie::SetMovieEnabled(bool on)
{
  Timer.SetEnabled(on);
  CurrentFrame = 1;
  update();
}

void TMovie::SetNumFrames(int n)
{
  // A strip has at least one frame; fewer would leave no frame width to show.
  FrameCount = std::max(1, n);
  CurrentFrame = 1;
  update();
}

void TMovie::SetTransparent(bool on)
{
  IsTransparent = on;
  update();
}

void TMovie::SetColor(TColor c)
{
  BackColor = c;
  RebuildKeyed();
  update();
}

void TMovie::SetCenter(bool on)
{
  IsCentered = on;
  update();
}

void TMovie::SetPicture(const QImage& strip)
{
  Strip = strip.convertToFormat(QImage::Format_RGB32);
  RebuildKeyed();
  update();
}

void TMovie::RebuildKeyed()
{
  Keyed = Strip;
  if (Keyed.isNull())
    return;
  // The strip's top-left pixel is its transparent key.
  const QRgb key = Strip.pixel(0, 0);
  const QRgb fill = ControlColor(BackColor).rgb();
  for (int y = 0; y < Keyed.height(); ++y) {
    // scanLine detaches Keyed from the pixels it shares with Strip, so Strip keeps its key colour
    // for the next rebuild.
    auto* line = reinterpret_cast<QRgb*>(Keyed.scanLine(y));
    for (int x = 0; x < Keyed.width(); ++x)
      if (line[x] == key)
        line[x] = fill;
  }
}

void TMovie::TimerTick()
{
  ++CurrentFrame;
  if (CurrentFrame > FrameCount) {
    CurrentFrame = 1;
    if (AnimateWhenMouseMove)
      Timer.SetEnabled(false);
  }
  update();
}

void TMovie::mouseMoveEvent(QMouseEvent* event)
{
  // A move during a pass starts it again at frame 1, because SetMovieEnabled resets the counter.
  if (AnimateWhenMouseMove)
    SetMovieEnabled(true);
  QWidget::mouseMoveEvent(event);
}

void TMovie::paintEvent(QPaintEvent*)
{
  if (Strip.isNull())
    return;
  const int fw = FrameWidth();
  const int fh = Strip.height();
  QPoint at(0, 0);
  if (IsCentered)
    at = QPoint((width() - fw) / 2, (height() - fh) / 2);
  const QImage& source = IsTransparent ? Keyed : Strip;
  QPainter p(this);
  // With frames 100 pixels wide, frame 3 is cut from x = 200.
  p.drawImage(at, source, QRect(fw * (CurrentFrame - 1), 0, fw, fh));
}

} // namespace vm
