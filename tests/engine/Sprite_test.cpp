#include "engine/Sprite.h"

#include "SceneFixtures_support.h"
#include "engine/EffectSprite.h"
#include "engine/Scene.h"
#include "engine/codecs/GifFile.h"
#include "platform/Messages.h"
#include "platform/PictureBudget.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vm;
using namespace vmtest;

TEST(Sprite, IntervalDecidesVisibilityAndRestartsTheMotion)
{
  TVistamorScene scene;
  int32_t index = 0;
  TSprite* s = scene.AddSprite(index);
  TBitmap b = Solid(4, 4, clRed);
  s->AddFrame()->SetPicture(b, 0, 0, 0, 0);
  s->Motion->PositionUnits = 1;
  s->Motion->AddStepWithParams(LinearFrom(0, 0, 100, 0, 1), s);
  EXPECT_FALSE(s->IsHiddenAtStep()); // no intervals: always visible

  s->AddAppearanceRange(5, 7);
  std::vector<int> hidden;
  for (int step = 1; step <= 9; ++step) {
    scene.CurrentStep = step;
    s->Motion->Travelled = 10.0;
    hidden.push_back(s->IsHiddenAtStep());
    // While hidden (and not moving while hidden) the motion starts from the beginning.
    EXPECT_EQ(s->Motion->Travelled, hidden.back() ? 0.0 : 10.0) << step;
  }
  EXPECT_EQ(hidden, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 1, 1}));

  s->SetMoveWhileHidden(1);
  scene.CurrentStep = 2;
  s->Motion->Travelled = 10.0;
  EXPECT_TRUE(s->IsHiddenAtStep());
  EXPECT_EQ(s->Motion->Travelled, 10.0);
}

TEST(Sprite, FramesAdvanceByDurationOrWhenTheGifLooped)
{
  TVistamorScene scene;
  int32_t index = 0;
  TSprite* s = scene.AddSprite(index);
  EXPECT_FALSE(s->NextFrame()); // no frames
  EXPECT_EQ(s->GetScreenRect(), Rect(0, 0, 1, 1));

  TBitmap b = Solid(4, 4, clRed);
  for (int i = 0; i < 3; ++i)
    s->AddFrame()->SetPicture(b, 0, 0, 0, 0);
  s->CurrentFrame = 7;
  EXPECT_EQ(s->GetCurrentFrame(), 2);
  s->SetCurrentFrame(7);
  EXPECT_EQ(s->CurrentFrame, 0);

  // A plain frame of duration 4 stays 4 ticks; NextFrame reports no change of its own.
  std::vector<int> shown;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(s->NextFrame());
    shown.push_back(s->GetCurrentFrame());
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 1, 1}));

  // A GIF-source frame moves on only after the GIF showed all its images.
  TSprite* g = scene.AddSprite(index);
  auto gif = std::make_unique<TGifFile>();
  for (TColor c : {clRed, clBlue}) {
    TBitmap i = Solid(4, 4, c);
    gif->AddGraphic(i);
  }
  TFrame* f = g->AddFrame();
  f->SetPictureSource(std::make_unique<TGifFrameSource>(std::move(gif)), 0, 0, 0, 0);
  g->AddFrame()->SetPicture(b, 0, 0, 0, 0);
  std::vector<int> moved;
  for (int i = 0; i < 3; ++i) {
    f->AdvanceSource(-1);
    moved.push_back(g->NextFrame());
  }
  EXPECT_EQ(moved, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(g->GetCurrentFrame(), 1);
}

TEST(Sprite, AKeptSourceRestartsWhereAnIntervalStarts)
{
  TVistamorScene scene;
  int32_t index = 0;
  TSprite* s = scene.AddSprite(index);
  auto gif = std::make_unique<TGifFile>();
  for (TColor c : {clRed, clBlue, clLime}) {
    TBitmap i = Solid(4, 4, c);
    gif->AddGraphic(i);
  }
  TFrame* f = s->AddFrame();
  f->SetPictureSource(std::make_unique<TGifFrameSource>(std::move(gif)), 0, 0, 0, 0);
  s->AddAppearanceRange(3, 9);
  const auto shown = [f] {
    f->Display->RestoreImage();
    return f->Display->Pixel(0, 0) & 0xFFFFFF;
  };
  f->AdvanceSource(-1);
  f->AdvanceSource(-1);
  ASSERT_EQ(shown(), clLime);

  scene.CurrentStep = 4; // inside the interval, not its start: the source plays on
  s->IsHiddenAtStep();
  EXPECT_EQ(shown(), clLime);
  scene.CurrentStep = 3;
  s->IsHiddenAtStep();
  EXPECT_EQ(shown(), clRed);
}

TEST(Sprite, EffectSpritesShareFramesAndIntervals)
{
  TVistamorScene scene;
  int32_t index = 0;
  TSprite* s = scene.AddSprite(index);
  TBitmap b = Solid(6, 3, clRed);
  s->AddFrame()->SetPicture(b, 0, 0, 0, 0);
  s->AddAppearanceRange(2, 4);
  {
    auto e = TEffectSprite::CreateFrom(*s);
    EXPECT_EQ(&e->Frames(), &s->Frames());
    EXPECT_EQ(&e->Appearances(), &s->Appearances());
    EXPECT_EQ(e->FrameMetrics(0).Width, 6);
    EXPECT_EQ(e->Scene, &scene);
  }
  EXPECT_EQ(s->Frames().Count(), 1); // still the source's
  EXPECT_EQ(s->Appearances().Count(), 1);
}

// Frames drawn from a GIF count against the picture budget; past it the add stops with
// bad_alloc, and the owner's progress display is still ended.
TEST(Sprite, GifFramesPastThePictureBudgetStopAndEndTheProgress)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/a.gif";
  {
    TGifFile gif;
    for (TColor c : {clRed, clBlue, clGreen, clYellow}) {
      TBitmap frame = Solid(64, 64, c);
      gif.AddGraphic(frame);
    }
    gif.SaveToFile(file);
  }
  TVistamorScene scene;
  TMessageRecorder notify;
  scene.NotifyWindow = &notify;
  int32_t index = 0;
  TSprite* s = scene.AddSprite(index);
  {
    // Room for the file and about one drawn frame with its copies, not four.
    TPictureBudgetScope budget(40 * 1024);
    EXPECT_THROW(s->AddFramesFromFile(file, 0, false, 0, 1, 0), std::bad_alloc);
  }
  EXPECT_LT(s->FrameCount(), 3);
  ASSERT_FALSE(notify.Received.empty());
  EXPECT_EQ(notify.Received.back().Msg, WM_SHOWPROGRESS);
  EXPECT_EQ(notify.Received.back().WParam, 1);
  EXPECT_EQ(notify.Received.back().LParam, 1);

  // With the default budget the same file comes in whole.
  TSprite* t = scene.AddSprite(index);
  EXPECT_EQ(t->AddFramesFromFile(file, 0, false, 0, 1, 0), 3);
  EXPECT_EQ(t->FrameCount(), 4);
}
