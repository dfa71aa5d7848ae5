/*
 * Runs small scenes tick by tick and compares the output bitmap with a picture painted by hand.
 * The usual path is PrepareScene, a sprite with a motion step, TimerTick, then SamePixels against
 * Expected. Expected is given the rectangles the sprites report after the tick, so it proves that
 * the pixels agree with those rectangles; where the place itself matters, a test checks the
 * rectangle as well. Other tests go through seeking, the timer, sound, animation import and
 * streams, with recorders or fakes in place of message boxes, the media player and the AVI reader.
 */
#include "engine/Scene.h"

#include "SceneFixtures_support.h"
#include "engine/FrameSource.h"
#include "engine/Random.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/SystemInfo.h"
#include "platform/TempFolder.h"
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace vm;
using namespace vmtest;

namespace {

// An 8 x 8 red square with a lime (transparent) corner pixel.
TBitmap Square(TColor colour)
{
  // The single lime corner shows whether the key colour is honoured: drawn with keying, the
  // background must show through there.
  return Picture(8, 8, [colour](int x, int y) { return x == 0 && y == 0 ? clLime : colour; });
}

// The square as a sprite moving right along row y, 4 pixels a step.
TSprite* AddMovingSquare(TVistamorScene& scene, TBitmap& square, int y)
{
  TSprite* s = AddPictureSprite(scene, square, 1, clLime);
  // 56 is the 64 pixel scene width less the 8 of the square, the last place where it is wholly
  // visible.
  s->Motion->AddStepWithParams(LinearFrom(0, y, 56, y, 4), s);
  return s;
}

// What the scene should show: the background with each (picture, drawn rectangle) painted in
// order.
TBitmap Expected(int w, int h, const std::vector<std::pair<TBitmap*, TRect>>& sprites)
{
  // Only the left and top of a rectangle are used and the picture is painted at its own size, so
  // this cannot stand for a scaled sprite. Later entries cover earlier ones, as later sprites in
  // the list do.
  TBitmap b = Picture(w, h, Pattern);
  for (const auto& [picture, rect] : sprites)
    Paint(b, rect.Left, rect.Top, *picture, true, clLime);
  return b;
}

} // namespace

// The whole picture is compared after every tick, so a trail left at the square's former place
// fails the test as surely as a square drawn wrongly.
TEST(Scene, SpriteMovingOverAPictureRepaintsWhereItWas)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 64, 32, output);
  TBitmap square = Square(clRed);
  TSprite* s = AddMovingSquare(scene, square, 10);

  // A placeholder: the first tick has no earlier position to compare with and skips the check.
  int lastLeft = -100;
  for (int tick = 0; tick < 6; ++tick) {
    SCOPED_TRACE(tick);
    scene.TimerTick(nullptr);
    const TRect drawn = s->GetDrawnRect();
    EXPECT_EQ(drawn.Width(), 8);
    if (tick > 0) {
      EXPECT_EQ(drawn.Left, lastLeft + 4);
    }
    lastLeft = drawn.Left;
    EXPECT_TRUE(SamePixels(output, Expected(64, 32, {{&square, drawn}})));
  }
  // CurrentStep is the step to be played next, so six ticks from step 1 leave it at 7.
  EXPECT_EQ(scene.CurrentStep, 7);
}

TEST(Scene, OverlappingSpritesAreDrawnInListOrder)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 40, 30, output);
  TBitmap red = Square(clRed);
  TBitmap blue = Square(clBlue);
  TSprite* a = AddPictureSprite(scene, red, 1, clLime);
  a->Motion->AddStepWithParams(FixedAt(10, 10), a);
  TSprite* b = AddPictureSprite(scene, blue, 1, clLime);
  b->Motion->AddStepWithParams(FixedAt(14, 12), b);

  scene.TimerTick(nullptr);
  EXPECT_TRUE(SamePixels(
      output, Expected(40, 30, {{&red, a->GetDrawnRect()}, {&blue, b->GetDrawnRect()}})));
  // (15, 13) lies in both squares and is pixel (1, 1) of the blue one, clear of its transparent
  // corner at (14, 12), so its colour tells which square is on top.
  EXPECT_EQ(output.Pixel(15, 13), clBlue);

  // The other order: the red square now lies on top. A moved sprite counts as changed.
  scene.Sprites.Move(0, 1);
  a->InvalidateLastPosition();
  scene.TimerTick(nullptr);
  EXPECT_TRUE(SamePixels(
      output, Expected(40, 30, {{&blue, b->GetDrawnRect()}, {&red, a->GetDrawnRect()}})));
  EXPECT_EQ(output.Pixel(15, 13), clRed);
}

// A tick works each sprite's screen area out once; edits between ticks must still show in
// the areas asked for afterwards and in the next tick's drawing.
TEST(Scene, ScreenAreasFollowEditsBetweenTicks)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 64, 32, output);
  TBitmap square = Square(clRed);
  TSprite* s = AddMovingSquare(scene, square, 10);
  scene.TimerTick(nullptr);
  scene.TimerTick(nullptr);
  ASSERT_EQ(s->GetScreenRect(), Rect(12, 10, 20, 18)); // where the next step puts it

  // The edits are applied in order to the same sprite and build on each other: the relative point
  // set by the second still shifts the third.
  struct TEdit {
    const char* Name;
    std::function<void()> Apply;
    TRect Area;
    TBitmap* Shown; // unscaled: the picture the output shows there
  };
  const TEdit edits[] = {
      {"another step", [&] { s->Motion->ChangeStep(0, FixedAt(30, 12), s); }, Rect(30, 12, 38, 20),
       &square},
      {"a relative point in pixels",
       [&] {
         // The point 3 pixels into the sprite now sits on the step's position, so the left edge
         // goes from 30 to 30 - 3 = 27.
         s->Motion->SetRelativeUnits(0);
         s->Motion->SetRelativeX(3);
       },
       Rect(27, 12, 35, 20), &square},
      {"a step that doubles the size",
       [&] {
         // Doubling makes the square 16 x 16, while the relative point stays at 3 pixels: the left
         // edge is 40 - 3 = 37 and the right 37 + 16 = 53.
         TMovingStepParams p = FixedAt(40, 2);
         p.StartScaleX = p.FinishScaleX = p.StartScaleY = p.FinishScaleY = 2.0;
         s->Motion->ChangeStep(0, p, s);
       },
       Rect(37, 2, 53, 18), nullptr},
  };
  for (const TEdit& edit : edits) {
    SCOPED_TRACE(edit.Name);
    edit.Apply();
    // Asked before the next tick, so an area remembered from the last one would be caught here.
    EXPECT_EQ(s->GetScreenRect(), edit.Area);
    s->InvalidateLastPosition(); // as for any edit the player is to show at once
    scene.TimerTick(nullptr);
    EXPECT_EQ(s->GetDrawnRect(), edit.Area);
    // Expected cannot paint a scaled picture, so for the doubled square only the area is checked.
    if (edit.Shown) {
      EXPECT_TRUE(SamePixels(output, Expected(64, 32, {{edit.Shown, edit.Area}})));
    }
  }
}

// A tick with DrawOnly set must repaint the present state and still report a finished step, but
// leave the step number, the distance travelled and the sprite's place alone.
TEST(Scene, DrawOnlyRedrawsWithoutAdvancing)
{
  TVistamorScene scene;
  TMessageRecorder notify;
  scene.NotifyWindow = &notify;
  TBitmap output;
  PrepareScene(scene, 64, 32, output);
  TBitmap square = Square(clRed);
  TSprite* s = AddMovingSquare(scene, square, 4);
  scene.TimerTick(nullptr);
  scene.TimerTick(nullptr);
  const TRect drawn = s->GetDrawnRect();
  const int32_t step = scene.CurrentStep;
  const double travelled = s->Motion->Travelled;

  // Spoil the output; a full redraw of the current state puts it back.
  output.Canvas().Brush.Color = clBlack;
  output.Canvas().FillRect(Rect(0, 0, 64, 32));
  // Without this the tick would repaint only what changed, and the black would stay elsewhere.
  scene.BackgroundDrawn = 0;
  scene.DrawOnly = 1;
  // Delivers the messages of the first two ticks before the list is cleared, so that the single
  // message expected below belongs to the drawing tick alone.
  QCoreApplication::processEvents();
  notify.Received.clear();
  scene.TimerTick(nullptr);
  QCoreApplication::processEvents();

  // The flag holds for one tick, which clears it.
  EXPECT_EQ(scene.DrawOnly, 0);
  EXPECT_EQ(scene.CurrentStep, step);
  EXPECT_EQ(s->Motion->Travelled, travelled);
  EXPECT_EQ(s->GetDrawnRect(), drawn);
  EXPECT_TRUE(SamePixels(output, Expected(64, 32, {{&square, drawn}})));
  ASSERT_EQ(notify.Received.size(), 1u);
  EXPECT_EQ(notify.Received[0].Msg, WM_STEPDONE);
}

TEST(Scene, PassesEndAfterTheRepeatCount)
{
  // The repeat count is the number of passes after the first: 0 leaves none once three steps are
  // played and 1 leaves one. With -1 there is also one left at that point.
  struct Case {
    int32_t Repeat;
    int32_t PassesLeftAfterOnePass;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.Repeat);
    TVistamorScene scene;
    TBitmap output;
    PrepareScene(scene, 16, 16, output);
    scene.StepsPerPass = 3;
    scene.SetRepeatCount(c.Repeat);
    for (int i = 0; i < 3; ++i)
      scene.TimerTick(nullptr);
    // The third step ends the pass, so the step number goes back to 1 instead of on to 4.
    EXPECT_EQ(scene.CurrentStep, 1);
    EXPECT_EQ(scene.PassCount, 1);
    EXPECT_EQ(scene.PassesLeft, c.PassesLeftAfterOnePass);
    scene.TimerTick(nullptr);
    // An idle player (no passes left) does nothing at all.
    EXPECT_EQ(scene.CurrentStep, c.PassesLeftAfterOnePass == 0 ? 1 : 2);
    // The fourth tick is not even counted when no pass is left.
    EXPECT_EQ(scene.TickCount, c.PassesLeftAfterOnePass == 0 ? 3 : 4);
  }
}

TEST(Scene, MotionRepeatCountHidesTheSpriteInLaterPasses)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 32, 32, output);
  scene.StepsPerPass = 2;
  TBitmap square = Square(clRed);
  TSprite* s = AddPictureSprite(scene, square, 1, clLime);
  s->Motion->AddStepWithParams(FixedAt(4, 4), s);
  // No repeats for this sprite's motion, so it belongs to the first pass only, while the scene
  // itself plays on.
  s->Motion->RepeatCount = 0;
  scene.TimerTick(nullptr);
  EXPECT_EQ(output.Pixel(6, 6), clRed);
  scene.TimerTick(nullptr); // ends the first pass
  // The first step of the second pass has to hide the sprite and also repaint the background where
  // it stood.
  scene.TimerTick(nullptr);
  EXPECT_EQ(s->Hidden, 1);
  EXPECT_TRUE(SamePixels(output, Expected(32, 32, {})));
}

TEST(Scene, SeekStepSkipsLikeTicksWithoutDrawing)
{
  // Builds the same scene for both sides, so that any difference at the end comes from seeking
  // instead of playing.
  auto make = [](TVistamorScene& scene, TBitmap& output, TBitmap& square) {
    PrepareScene(scene, 64, 32, output);
    TSprite* s = AddPictureSprite(scene, square, 1, clLime);
    s->Motion->AddStepWithParams(LinearFrom(0, 4, 56, 4, 3), s);
    return s;
  };
  TBitmap square = Square(clRed);
  TVistamorScene played;
  TBitmap playedOut;
  TSprite* p = make(played, playedOut, square);
  for (int i = 0; i < 4; ++i)
    played.TimerTick(nullptr);

  TVistamorScene sought;
  TBitmap soughtOut;
  TSprite* s = make(sought, soughtOut, square);
  // Seeking stops one step short of n, leaving that step for the next tick to draw, and does not
  // go below step 1. So 1 and 2 both end at the start, with nothing travelled.
  for (int n : {1, 2}) {
    sought.SeekStep(n);
    EXPECT_EQ(sought.CurrentStep, 1) << n;
    EXPECT_EQ(s->Motion->Travelled, 0.0) << n;
  }
  sought.SeekStep(5); // rewinds and skips three steps
  EXPECT_EQ(sought.CurrentStep, 4);
  sought.TimerTick(nullptr);
  // Both are at step 5 now: one after four ticks, the other after seeking to 4 and a single tick.
  // Place and picture must agree too, though the steps between were not drawn.
  EXPECT_EQ(sought.CurrentStep, played.CurrentStep);
  EXPECT_EQ(s->GetDrawnRect(), p->GetDrawnRect());
  EXPECT_TRUE(SamePixels(soughtOut, playedOut));
}

TEST(Scene, DrawStepToCopiesAFullRedraw)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 32, 16, output);
  TBitmap square = Square(clRed);
  TSprite* s = AddPictureSprite(scene, square, 1, clLime);
  s->Motion->AddStepWithParams(FixedAt(2, 2), s);
  scene.TimerTick(nullptr);
  TBitmap same(32, 16, pf32bit);
  scene.DrawStepTo(true, same);
  EXPECT_TRUE(SamePixels(same, Expected(32, 16, {{&square, s->GetDrawnRect()}})));
  TBitmap half(16, 8, pf32bit);
  scene.DrawStepTo(true, half); // exact: a plain stretch
  // At half size pixel (3, 3) comes from around (6, 6), inside the square that covers 2 to 9.
  EXPECT_EQ(half.Pixel(3, 3), clRed);
  // The stretch takes the lower right pixel of each 2 x 2 block here: (2 * 10 + 1, 2 * 6 + 1) =
  // (21, 13).
  EXPECT_EQ(half.Pixel(10, 6), Pattern(21, 13));
}

TEST(Scene, CrowdsCoveringThePictureShowWhatAFullRedrawShows)
{
  // Crowds whose changed areas add up to several times the picture, moving on every tick or
  // with one sprite standing still, over a few ticks that only draw.
  struct Case {
    int Sprites;
    bool OneStill;
  };
  for (const Case c : {Case{12, false}, Case{150, false}, Case{150, true}}) {
    SCOPED_TRACE(testing::Message() << c.Sprites << (c.OneStill ? " one still" : ""));
    TVistamorScene scene;
    TBitmap output;
    PrepareScene(scene, 120, 90, output);
    std::vector<TBitmap> pictures;
    pictures.reserve(static_cast<std::size_t>(c.Sprites));
    for (int i = 0; i < c.Sprites; ++i) {
      // Sizes vary from 16 x 12 to 22 x 16, and every fifth diagonal is transparent, so sprites
      // below show through. The red part wraps at 256: i = 7 gives 259, stored as 3.
      pictures.push_back(Picture(16 + i % 7, 12 + i % 5, [i](int x, int y) {
        return (x + y) % 5 == 0 ? clLime : RGB(static_cast<uint8_t>(i * 37), 90, 200);
      }));
      TSprite* s = AddPictureSprite(scene, pictures.back(), 1, clLime);
      // Starts are spread over the scene and each mover heads for the mirrored point, so paths
      // cross. The still sprite is number 75 of 150, with moving ones both below and above it.
      const int x = (i * 13) % 100, y = (i * 7) % 70;
      s->Motion->AddStepWithParams(c.OneStill && i == c.Sprites / 2
                                       ? FixedAt(x, y)
                                       : LinearFrom(x, y, 100 - x, 70 - y, 1 + i % 4),
                                   s);
    }
    for (int tick = 0; tick < 12; ++tick) {
      // Ticks 4 and 9 only draw; the rectangles read afterwards must still match the picture.
      scene.DrawOnly = tick % 5 == 4 ? 1 : 0;
      scene.TimerTick(nullptr);
      std::vector<std::pair<TBitmap*, TRect>> shown;
      // Gathered in list order, which is the drawing order, and anew after each tick because the
      // sprites move.
      for (int i = 0; i < c.Sprites; ++i)
        shown.emplace_back(&pictures[static_cast<std::size_t>(i)],
                           scene.Sprites[i]->GetDrawnRect());
      EXPECT_TRUE(SamePixels(output, Expected(120, 90, shown))) << "tick " << tick;
    }
  }
}

TEST(Scene, TickSurvivesAFailingStepAndClearsItsGuard)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 16, 16, output);
  TBitmap square = Square(clRed);
  TSprite* s = AddPictureSprite(scene, square, 1, clLime);
  s->Motion->AddStepWithParams(FixedAt(1, 1), s);
  // A scene size no work bitmap can have (as a damaged file could give): the step fails.
  scene.Width = 1 << 20;
  // Together 2 to the power of 40 pixels. The failure must stay inside TimerTick, since an
  // exception leaving it would end the test.
  scene.Height = 1 << 20;
  scene.TimerTick(nullptr);
  // The failed tick is counted and leaves no guard behind; with the size put right, the next one
  // draws the square as usual.
  EXPECT_EQ(scene.InTick, 0);
  EXPECT_EQ(scene.TickCount, 1);
  scene.Width = 16;
  scene.Height = 16;
  scene.TimerTick(nullptr);
  EXPECT_EQ(scene.TickCount, 2);
  EXPECT_EQ(output.Pixel(3, 3), clRed);
}

TEST(Scene, ImportOfGifImagesGivesTimedSprites)
{
  TGifFile gif;
  // In hundredths of a second, the unit of GIF delays.
  const int delays[] = {2, 10, 20};
  for (TColor c : {clRed, clLime, clBlue}) {
    TBitmap b = Solid(6, 4, c);
    gif.AddGraphic(b);
  }
  for (int i = 0; i < 3; ++i)
    gif.Frames[static_cast<std::size_t>(i)]->SetDelay(delays[i]);
  // Disposal 1 means that the frame is left in place, so its sprite is expected to last until the
  // end of the pass.
  gif.Frames[2]->SetDisposal(1);
  const std::string path = TempFolder::CreateUniqueFile("import", ".gif");
  gif.SaveToFile(path);

  TVistamorScene scene;
  TMessageRecorder notify;
  scene.NotifyWindow = &notify;
  scene.Timer.SetInterval(50);
  scene.ImportAnimation(path, 0, 0);
  ASSERT_EQ(scene.Failed, 0);
  ASSERT_EQ(scene.Sprites.Count(), 3);
  // Delay 2 is raised to 5 hundredths: 1 step at 50 ms; 10 gives 2 and 20 gives 4.
  const int32_t durations[] = {1, 2, 4};
  // A range ends Duration steps after its start, and the next begins one step later: 1 + 1 = 2,
  // then 3 + 2 = 5, then 6.
  const TPoint ranges[] = {{1, 2}, {3, 5}, {6, 1000}}; // the last one stays in place
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TSprite& s = *scene.Sprites[i];
    EXPECT_EQ(s.Frames()[0]->Duration, durations[i]);
    ASSERT_EQ(s.Appearances().Count(), 1);
    EXPECT_EQ(s.Appearances()[0]->StartStep, ranges[i].X);
    EXPECT_EQ(s.Appearances()[0]->EndStep, ranges[i].Y);
  }
  EXPECT_EQ(scene.StepsPerPass, 1000);
  EXPECT_EQ(scene.Width, 6);
  EXPECT_EQ(scene.Height, 4);
  ASSERT_GE(notify.Received.size(), 2u);
  EXPECT_EQ(notify.Received.front().LParam, 1);
  EXPECT_EQ(notify.Received.back().WParam, 3);

  TVistamorScene other;
  other.ImportAnimation("picture.bmp", 0, 0);
  // A file that cannot be imported is reported through Failed and ErrorText, without an exception.
  EXPECT_EQ(other.Failed, 1);
  EXPECT_EQ(other.ErrorText, "Cannot export animation.");
}

namespace {

// An AVI picture of solid frames, as the AVI picture module would give it.
class FakeAvi : public TAviFrameSource {
public:
  // The red part is ten times the frame number, so one pixel tells which frame was drawn: frame 3
  // gives 30. The frame also becomes the current one, from which DrawNextFrame goes on.
  bool DrawFrame(int32_t n, TBitmap& bitmap) override
  {
    bitmap = Solid(Width, Height, RGB(static_cast<uint8_t>(n * 10), 0, 0));
    Current = n;
    return true;
  }
  bool DrawNextFrame(TBitmap& bitmap) override { return DrawFrame(Current + 1, bitmap); }
  // Reading the flag also clears it, so one wrap is reported once.
  bool TakeWrapped() override { return std::exchange(Wrapped, false); }
  void SetWrapped(bool w) override { Wrapped = w; }
  int32_t CurrentFrame() const override { return Current; }
  int32_t FrameCount() const override { return Frames; }
  double FramesPerSecond() const override { return Fps; }
  uint32_t StartTick() const override { return 0; }
  IMediaPlayer* Player() const override { return nullptr; }
  void SetPlayer(IMediaPlayer*) override {}
  const std::string& SoundFile() const override { return Sound; }
  bool IsOpen() const override { return true; }
  int32_t FirstFrame() const override { return 1; }
  int32_t VideoWidth() const override { return Width; }
  int32_t VideoHeight() const override { return Height; }
  bool HasAudio() const override { return false; }
  // The same size for every frame, whatever the bitmap really takes, so a test can claim huge
  // frames without allocating them.
  int64_t FrameBitmapSize(int32_t) override { return FrameBytes; }

  int Width = 12;
  int Height = 6;
  int32_t Frames = 3;
  double Fps = 10.0;
  int64_t FrameBytes = 1000;
  // One before the first frame, so the first DrawNextFrame gives frame 1.
  int32_t Current = 0;
  bool Wrapped = false;
  std::string Sound;
};

// Installs an opener for one test. The destructor runs even when an ASSERT leaves the test early,
// so no later test meets the fake. It removes the opener and does not bring back an earlier one,
// so these must not be nested.
struct ScopedAviOpener {
  explicit ScopedAviOpener(TAviSourceOpener opener) { SetAviSourceOpener(std::move(opener)); }
  ~ScopedAviOpener() { SetAviSourceOpener(nullptr); }
};

} // namespace

TEST(Scene, AviImportTimesFramesWithItsOwnInterval)
{
  ScopedAviOpener opener([](const std::string&) { return std::make_unique<FakeAvi>(); });
  TVistamorScene scene;
  // Differs from the 100 ms expected below, so that value can only come from the import.
  scene.Timer.SetInterval(50);
  // With -1 as the first frame and 3 as the last, the import takes the whole clip of three frames.
  scene.ImportAnimation("clip.avi", -1, 3);
  ASSERT_EQ(scene.Failed, 0);
  // 10 frames a second play at 100 ms per step, one step per frame.
  EXPECT_EQ(scene.Timer.Interval(), 100);
  ASSERT_EQ(scene.Sprites.Count(), 1);
  ASSERT_EQ(scene.Sprites[0]->Frames().Count(), 3);
  for (const auto& f : scene.Sprites[0]->Frames())
    EXPECT_EQ(f->Duration, 1);
  EXPECT_EQ(scene.StepsPerPass, 4);
  EXPECT_EQ(scene.Width, 12);
  // Red 30 shows that the third sprite frame holds frame 3 of the clip, so the numbering from 1
  // was kept.
  EXPECT_EQ(scene.Sprites[0]->Frames()[2]->Image->Pixel(0, 0), RGB(30, 0, 0));
}

TEST(Scene, AviImportAsksWhenTheFramesWouldNotFit)
{
  // 3 GiB a frame is beyond 32 bits: the need is worked out in 64.
  ScopedAviOpener opener([](const std::string&) {
    auto avi = std::make_unique<FakeAvi>();
    avi->FrameBytes = int64_t{3} << 30;
    return avi;
  });
  // Pretends that the machine has 1 GiB, so the question comes up whatever the tests run on.
  SetPhysicalMemoryForTests(uint64_t{1} << 30);
  TRecordingMessageBox boxes;
  // Answers No to the question. The recorder is declared before its handler and therefore outlives
  // it.
  boxes.Answers = {IDNO};
  TScopedMessageBoxHandler scoped(&boxes);
  TVistamorScene scene;
  scene.ImportAnimation("clip.avi", 1, 3);
  // Ends the pretence before the first ASSERT, which could leave the test and carry the 1 GiB over
  // into others.
  SetPhysicalMemoryForTests(0);
  EXPECT_EQ(scene.Failed, 1);
  // The user chose to stop, so the import counts as failed but has no error text to show.
  EXPECT_EQ(scene.ErrorText, "");
  EXPECT_EQ(scene.Sprites.Count(), 0);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Warning");
  EXPECT_EQ(boxes.Shown[0].Flags, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
  // 6,144 MB is twice 3 GiB; in 32 bits the same product would wrap to 2,048 MB.
  EXPECT_NE(boxes.Shown[0].Text.find("You need at least 6,144 MB of RAM"), std::string::npos);
}

// Here the ticks come from the scene's own timer through the message loop instead of from direct
// calls.
TEST(Scene, PlaysAWholePassOnItsTimer)
{
  TVistamorScene scene;
  TMessageRecorder notify;
  scene.NotifyWindow = &notify;
  TBitmap output;
  PrepareScene(scene, 48, 24, output);
  TBitmap square = Square(clRed);
  TSprite* s = AddPictureSprite(scene, square, 1, clLime);
  s->Motion->AddStepWithParams(LinearFrom(0, 8, 40, 8, 5), s);
  scene.StepsPerPass = 5;
  scene.RepeatCount = 0;
  scene.Timer.SetInterval(5);
  scene.Play();
  QElapsedTimer clock;
  clock.start();
  // The time limit turns a timer that does not fire into a failed check instead of an endless
  // loop.
  while (scene.PassesLeft > 0 && clock.elapsed() < 10000)
    ProcessMessages();
  // One more round delivers messages still waiting when the last pass ended, which the count of
  // finished steps needs.
  ProcessMessages();
  EXPECT_EQ(scene.PassCount, 1);
  EXPECT_EQ(scene.CurrentStep, 1);
  EXPECT_EQ(scene.TickCount, 5);
  scene.Stop();
  int stepsDone = 0;
  for (const auto& m : notify.Received)
    stepsDone += m.Msg == WM_STEPDONE;
  // One message for each of the five steps, the last of the pass included.
  EXPECT_EQ(stepsDone, 5);
  EXPECT_TRUE(SamePixels(output, Expected(48, 24, {{&square, s->GetDrawnRect()}})));
}

TEST(Scene, AudioRangesStartAndStopOnTheirSteps)
{
  TVistamorScene scene;
  TBitmap output;
  PrepareScene(scene, 16, 16, output);
  TRecordingMediaPlayer player;
  scene.MediaPlayer = &player;
  TAudioFile* track = scene.AudioFiles.Emplace(&scene.AudioFiles);
  track->SetSource("boom.wav", 12);
  track->AddRange(3, 5, 1);

  std::vector<std::pair<int32_t, std::size_t>> callsAt; // step played, calls so far
  for (int tick = 0; tick < 6; ++tick) {
    // Read before the tick, which moves CurrentStep on to the next step.
    const int32_t step = scene.CurrentStep;
    scene.TimerTick(nullptr);
    callsAt.emplace_back(step, player.Calls.size());
  }
  // Nothing before step 3; the sound opens and plays on step 3 and stops on step 5.
  for (const auto& [step, calls] : callsAt) {
    SCOPED_TRACE(step);
    // Only silence before the range is checked step by step; the calls themselves are checked in
    // order below.
    if (step < 3) {
      EXPECT_EQ(calls, 0u);
    }
  }
  ASSERT_GE(player.Calls.size(), 3u);
  EXPECT_EQ(player.Calls[0].rfind("Open", 0), 0u);
  EXPECT_NE(player.Calls[0].find("boom.wav"), std::string::npos);
  EXPECT_EQ(player.Calls[1], "Play");
  // Other calls may come between Play and Stop, so the last call is checked rather than the third.
  EXPECT_EQ(player.Calls.back(), "Stop");
  EXPECT_EQ(player.Mode(), mpStopped);
  // The player is declared after the scene and so destroyed before it; the scene must not keep a
  // pointer to it.
  scene.MediaPlayer = nullptr;
}

// Sprites stretched over a large scene: a scene whose one step would draw more than the player
// can in reasonable time is refused when read, with a message, before it can play.
TEST(Scene, ScenesWhoseStepDrawsTooMuchAreRefusedWhenRead)
{
  // Builds a scene with the given number of stretched sprites and returns it saved in a stream, so
  // that the limit is met on reading and not while building.
  const auto sceneWith = [](int sprites) {
    TVistamorScene scene;
    scene.Width = 2048;
    scene.Height = 2048;
    TBitmap dot = Picture(1, 1, Pattern);
    for (int i = 0; i < sprites; ++i) {
      TSprite* s = AddPictureSprite(scene, dot, 1, clLime);
      TMovingStepParams fixed = FixedAt(0, 0);
      // The single pixel would become 4096 wide and high, twice the scene's side, so without the
      // cut to the scene's area it would count four times as much.
      fixed.StartScaleX = fixed.FinishScaleX = 4096; // held to the scene's area
      fixed.StartScaleY = fixed.FinishScaleY = 4096;
      s->Motion->AddStepWithParams(fixed, s);
    }
    TMemoryStream stream;
    scene.SaveToStream(stream, 0, 0);
    // Saving leaves the position at the end; reading has to start from the beginning.
    stream.SetPosition(0);
    return stream;
  };
  struct TCase {
    int Sprites;
    bool Refused;
  } cases[] = {{128, false}, {129, true}}; // 128 whole scenes of 2048 x 2048 are the limit
  // One sprite apart, to pin the limit exactly: 128 x 2048 x 2048 is 536,870,912 pixels, still
  // accepted.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sprites);
    TMemoryStream stream = sceneWith(c.Sprites);
    TRecordingMessageBox boxes;
    TScopedMessageBoxHandler scoped(&boxes);
    TVistamorScene read;
    read.LoadFromStream(stream);
    EXPECT_EQ(read.Failed, c.Refused ? 1 : 0);
    EXPECT_EQ(boxes.Shown.size(), c.Refused ? 1u : 0u);
    if (c.Refused) {
      // A refused scene is left without sprites, so there is nothing of it to play.
      EXPECT_EQ(read.Sprites.Count(), 0);
      EXPECT_EQ(boxes.Shown.at(0).Text,
                "This scene cannot be played: its sprites would draw too many pixels in one step.");
    } else {
      EXPECT_EQ(read.Sprites.Count(), c.Sprites);
    }
  }
}

// A small sprite moving over a still sprite stretched over most of the scene: the picture is
// what a full redraw shows, step by step, but the stretched sprite is drawn again only where
// the small one was and goes, never whole (a mark painted far from the small one's way
// stays). Enlarged and reduced, opaque and keyed, composed in place and through the working
// bitmap (a 24-bit output).
TEST(Scene, StillStretchedSpritesAreDrawnAgainOnlyWhereSomethingChanged)
{
  struct TCase {
    const char* What;
    int Width, Height;
    double Scale;
    uint8_t Transparent;
    TPixelFormat Output;
  } cases[] = {
      {"opaque, enlarged", 6, 4, 10.0, 0, pf32bit},
      {"keyed, enlarged", 6, 4, 10.0, 1, pf32bit},
      {"opaque, reduced", 120, 80, 0.5, 0, pf32bit},
      {"keyed, into a 24-bit output", 6, 4, 10.0, 1, pf24bit},
  };
  // Builds the tested scene and the reference alike. The output format is set after PrepareScene,
  // which makes the output 32-bit.
  const auto build = [](TVistamorScene& scene, TBitmap& output, const TCase& c,
                        TBitmap& stretched, TBitmap& small) {
    PrepareScene(scene, 80, 60, output);
    output.SetPixelFormat(c.Output);
    TSprite* big = AddPictureSprite(scene, stretched, c.Transparent, clLime);
    TMovingStepParams fixed = FixedAt(5, 5);
    // 6 x 4 enlarged ten times and 120 x 80 halved both cover 60 x 40, so every case shares the
    // rectangle and the mark's place checked below.
    fixed.StartScaleX = fixed.FinishScaleX = fixed.StartScaleY = fixed.FinishScaleY = c.Scale;
    big->Motion->AddStepWithParams(fixed, big);
    TSprite* mover = AddPictureSprite(scene, small, 1, clLime);
    mover->Motion->AddStepWithParams(LinearFrom(0, 20, 70, 20, 3), mover);
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Lime diagonals appear as lime in the opaque cases and let the background through in the
    // keyed ones. The red part wraps at 256 in the wide picture: x = 7 gives 280, stored as 24.
    TBitmap stretched = Picture(c.Width, c.Height, [](int x, int y) {
      return (x + y) % 3 == 0 ? clLime : RGB(static_cast<uint8_t>(40 * x), 60, 90);
    });
    TBitmap small = Solid(4, 4, clRed);
    TVistamorScene scene, reference;
    TBitmap output, full;
    build(scene, output, c, stretched, small);
    build(reference, full, c, stretched, small);
    for (int tick = 0; tick < 8; ++tick) {
      scene.TimerTick(nullptr);
      // The reference draws everything again at every step.
      reference.BackgroundDrawn = 0;
      for (const auto& s : reference.Sprites)
        s->InvalidateLastPosition();
      reference.TimerTick(nullptr);
      ASSERT_TRUE(SamePixels(output, full)) << "tick " << tick;
    }
    ASSERT_EQ(scene.Sprites[0]->GetDrawnRect(), Rect(5, 5, 65, 45));
    // (60, 8) is inside the stretched sprite but above rows 20 to 23, where the small one travels.
    // Drawing the stretched sprite whole would wipe the mark out.
    output.SetPixel(60, 8, clYellow);
    for (int tick = 0; tick < 3; ++tick)
      scene.TimerTick(nullptr);
    // Only the colour bits are compared, so the top byte of a pixel plays no part.
    EXPECT_EQ(output.Pixel(60, 8) & 0xFFFFFF, clYellow & 0xFFFFFF);
  }
}
