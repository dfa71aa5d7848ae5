#include "controls/Movie.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace vm;

namespace {

constexpr int FrameSize = 10;

// Four frames side by side, frame i filled with Colors[i].
const QRgb Colors[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};

QImage Strip()
{
  QImage strip(4 * FrameSize, FrameSize, QImage::Format_RGB32);
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < FrameSize; ++y)
      for (int x = 0; x < FrameSize; ++x)
        strip.setPixel(i * FrameSize + x, y, Colors[i]);
  return strip;
}

// Records the frame each paint shows.
class TFrameRecorder : public QObject {
public:
  explicit TFrameRecorder(TMovie* movie) : Movie(movie) { movie->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == QEvent::Paint &&
        (Frames.empty() || Frames.back() != Movie->CurrentFilmFrame()))
      Frames.push_back(Movie->CurrentFilmFrame());
    return false;
  }
  TMovie* Movie;
  std::vector<int> Frames;
};

} // namespace

TEST(Movie, FramesPerSecondSetsTheTimerInterval)
{
  struct Case {
    int Fps;
    int Interval;
    int ReadBack;
  } cases[] = {{0, 50, 20}, {-3, 50, 20}, {10, 100, 10}, {3, 333, 3}, {2000, 1, 1000}};
  TMovie m;
  EXPECT_EQ(m.TimerInterval(), 50);
  EXPECT_TRUE(m.MovieEnabled());
  for (const Case& c : cases) {
    m.SetFramesPerSecond(c.Fps);
    EXPECT_EQ(m.TimerInterval(), c.Interval) << c.Fps;
    EXPECT_EQ(m.FramesPerSecond(), c.ReadBack) << c.Fps;
  }
}

TEST(Movie, NumFramesBelowOneMeansOne)
{
  TMovie m;
  m.SetPicture(Strip());
  m.SetNumFrames(0);
  EXPECT_EQ(m.NumFrames(), 1);
  EXPECT_EQ(m.FrameWidth(), 4 * FrameSize);
  m.grab(); // paints without dividing by zero
}

TEST(Movie, OnePassAfterAPointerMoveThenRests)
{
  QWidget host;
  host.resize(100, 100);
  auto* m = new TMovie(&host);
  m->setGeometry(0, 0, 40, 40);
  m->SetPicture(Strip());
  m->SetNumFrames(4);
  m->AnimateWhenMouseMove = true;
  m->SetMovieEnabled(false);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QTest::qWait(120);
  EXPECT_EQ(m->CurrentFilmFrame(), 1);

  TFrameRecorder rec(m);
  QTest::mouseMove(m, QPoint(5, 5));
  EXPECT_TRUE(m->MovieEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->MovieEnabled(); }, 30000));
  QTest::qWait(120); // nothing more after the pass
  EXPECT_EQ(rec.Frames, (std::vector<int>{1, 2, 3, 4, 1}));
  EXPECT_EQ(m->CurrentFilmFrame(), 1);
}

TEST(Movie, ShowsTheCurrentSliceAndKeysOutTheTransparentColour)
{
  TMovie m;
  m.resize(FrameSize, FrameSize);
  m.SetPicture(Strip());
  m.SetNumFrames(4);
  m.SetFramesPerSecond(100);
  m.SetMovieEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.CurrentFilmFrame() == 3; }, 30000));
  int frame = m.CurrentFilmFrame();
  QImage shot = m.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), Colors[frame - 1]);

  // With Transparent, the key colour (the strip's top-left pixel, frame 1's colour) shows
  // as Color; other frames keep theirs.
  m.SetMovieEnabled(false);
  m.SetTransparent(true);
  m.SetColor(RGB(1, 2, 3));
  shot = m.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), qRgb(1, 2, 3));
  m.SetTransparent(false);
  EXPECT_EQ(m.grab().toImage().pixel(5, 5), Colors[0]);
}

TEST(Movie, TheKeyIsTheStripsFirstPixelWhereverItShows)
{
  // Frame 2 is not flat: its top-left pixel has the key colour of the strip's pixel (0, 0),
  // its bottom-left one the colour of the strip's pixel (0, 9), which is no key.
  const QRgb key = qRgb(255, 0, 255);
  QImage strip = Strip();
  strip.setPixel(0, 0, key);
  strip.setPixel(FrameSize, 0, key);
  strip.setPixel(FrameSize, FrameSize - 1, strip.pixel(0, FrameSize - 1));
  TMovie m;
  m.resize(FrameSize, FrameSize);
  m.SetPicture(strip);
  m.SetNumFrames(4);
  m.SetTransparent(true);
  m.SetColor(RGB(1, 2, 3));
  m.SetFramesPerSecond(100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.CurrentFilmFrame() == 2; }, 30000));
  m.SetFramesPerSecond(1); // no tick before the grab below
  const QImage shot = m.grab().toImage();
  ASSERT_EQ(m.CurrentFilmFrame(), 2);
  EXPECT_EQ(shot.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(shot.pixel(0, FrameSize - 1), Colors[0]);
  EXPECT_EQ(shot.pixel(5, 5), Colors[1]);
}

TEST(Movie, CentredFrameSitsInTheMiddleOfTheControl)
{
  TMovie m;
  m.resize(3 * FrameSize, 2 * FrameSize);
  m.SetPicture(Strip());
  m.SetNumFrames(4);
  m.SetMovieEnabled(false);
  m.SetCenter(true);
  // A 10 x 10 frame in a 30 x 20 control: from (10, 5) to (19, 14).
  const QImage shot = m.grab().toImage();
  for (const QPoint& inside : {QPoint(10, 5), QPoint(19, 14)})
    EXPECT_EQ(shot.pixel(inside), Colors[0]) << inside.x() << "," << inside.y();
  for (const QPoint& outside : {QPoint(9, 5), QPoint(10, 4), QPoint(20, 14), QPoint(19, 15)})
    EXPECT_NE(shot.pixel(outside), Colors[0]) << outside.x() << "," << outside.y();
}
