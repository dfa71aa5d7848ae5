// Frozen frames of whole playbacks: every tick's picture and changed area of a few busy scenes
// (bouncing crowds, rain, stars and random sprites over still ones, hidden steps, drawing-only
// ticks, scaled sprites), hashed. The hashes were taken from the straightforward tick that
// merges its changed areas pair by pair; a faster tick must draw exactly the same.
#include "SceneFixtures_support.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace vm;
using namespace vmtest;

namespace {

// A disc of the given colour on the key colour: transparent corners.
TBitmap Disc(int size, TColor colour)
{
  return Picture(size, size, [size, colour](int x, int y) {
    // Twice the distance of the pixel's centre from the disc's centre, which keeps the sum in
    // whole numbers. For size 5 a corner gives 16 + 16 = 32, not below 25, so it is lime; for size
    // 3 it gives 8, below 9, so that disc is a full square.
    const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
    return dx * dx + dy * dy < size * size ? colour : clLime;
  });
}

TMovingStepParams Bounce(int w, int h, int size, double speed, int angle)
{
  TMovingStepParams p;
  p.Kind = mkBounce;
  // The far limits leave room for the sprite itself: 240 - 24 = 216 in the first crowd.
  p.X2 = w - size;
  p.Y2 = h - size;
  p.StartX = -1;
  p.StartY = -1;
  p.Angle = angle;
  p.StartSpeed = p.FinishSpeed = speed;
  return p;
}

TMovingStepParams Effect(int kind, int w, int h, int count)
{
  TMovingStepParams p;
  p.Kind = kind;
  p.X2 = w;
  p.Y2 = h;
  p.ObjectCount = count;
  p.StartSpeed = p.FinishSpeed = 3;
  p.StaySteps = 3;
  p.AppearanceDelay = 4;
  return p;
}

// Hash belongs to the other values of its row: a change to the size, the tick count, the builder
// or DrawOnlyEvery needs a new one. Name only labels a failure.
struct TPlayback {
  const char* Name;
  int Width, Height, Ticks;
  std::function<void(TVistamorScene&)> Build;
  // Ticks n with n % DrawOnlyEvery == DrawOnlyEvery - 1 only draw (0: none).
  int DrawOnlyEvery;
  uint64_t Hash;
};

void Crowd(TVistamorScene& scene, int count, int size, int speedBound)
{
  for (int i = 0; i < count; ++i) {
    // The remainders keep the parts within a byte: red 40 to 239, green 51 to 250, blue 0 to 255.
    TBitmap disc = Disc(size, RGB(40 + i * 7 % 200, 250 - i * 13 % 200, i * 31 % 256));
    TSprite* s = AddPictureSprite(scene, disc, 1, clLime);
    // Speeds run from 1 to speedBound and angles from 10 to 79, drawn from the generator
    // PlaybackHash has seeded.
    s->Motion->AddStepWithParams(
        Bounce(scene.Width, scene.Height, size, 1 + RandInt(speedBound), 10 + RandInt(70)), s);
  }
}

void Effects(TVistamorScene& scene)
{
  TBitmap still = Solid(40, 30, RGB(10, 90, 10));
  TSprite* fixed = AddPictureSprite(scene, still, 0, clLime);
  fixed->Motion->AddStepWithParams(FixedAt(70, 50), fixed);
  const int kinds[] = {mkRain, mkStars, mkRandom, mkRain};
  const int counts[] = {60, 40, 25, 30};
  for (int i = 0; i < 4; ++i) {
    TBitmap drop = Disc(3 + 2 * i, RGB(250, 30 * i, 200));
    TSprite* s = AddPictureSprite(scene, drop, 1, clLime);
    TMovingStepParams p = Effect(kinds[i], scene.Width, scene.Height, counts[i]);
    p.DropAngle = 250 + 20 * i;
    s->Motion->AddStepWithParams(p, s);
  }
  TBitmap bar = Solid(30, 12, RGB(200, 200, 0));
  TSprite* mover = AddPictureSprite(scene, bar, 0, clLime);
  // The bar is 30 wide, so in the 200 wide scene x = 170 brings it up against the right edge.
  mover->Motion->AddStepWithParams(LinearFrom(0, 60, 170, 80, 5), mover);
}

// Sprites that wait hidden, then move; others grow while moving; one stands still.
void HiddenAndScaled(TVistamorScene& scene)
{
  for (int i = 0; i < 8; ++i) {
    TBitmap disc = Disc(12 + i, RGB(20 * i, 100, 250 - 20 * i));
    TSprite* s = AddPictureSprite(scene, disc, 1, clLime);
    TMovingStepParams wait = FixedAt(10 * i, 5 * i);
    // Staggered waits of 3 to 10 steps, hidden for odd i, so the sprites set off on different
    // ticks.
    wait.StaySteps = 3 + i;
    wait.Hidden = static_cast<uint8_t>(i % 2);
    s->Motion->AddStepWithParams(wait, s);
    TMovingStepParams go = LinearFrom(10 * i, 5 * i, 150 - 9 * i, 100 - 4 * i, 2 + i % 3);
    go.StartScaleX = go.StartScaleY = 1.0;
    // Only sprite 0 keeps its size; sprite 5, for example, grows to 1.25 by 2.
    go.FinishScaleX = 1.0 + 0.25 * (i % 4);
    go.FinishScaleY = 1.0 + 0.5 * (i % 3);
    s->Motion->AddStepWithParams(go, s);
  }
  TBitmap still = Solid(50, 20, RGB(90, 10, 90));
  TSprite* fixed = AddPictureSprite(scene, still, 0, clLime);
  fixed->Motion->AddStepWithParams(FixedAt(60, 60), fixed);
}

// Folds one value into the hash in the manner of FNV-1a, but a whole value at a time. The result
// depends on the order of the values, and the unsigned product simply wraps.
uint64_t Mix(uint64_t h, uint64_t v)
{
  h ^= v;
  return h * 1099511628211ull;
}

uint64_t PlaybackHash(const TPlayback& p)
{
  RandSeed(1234);
  TVistamorScene scene;
  // Seeds again so that numbers drawn while the scene is constructed cannot shift those Build
  // gets.
  RandSeed(1234);
  TBitmap output;
  PrepareScene(scene, p.Width, p.Height, output);
  // Far beyond the longest playback of 45 ticks, so no pass ends on the way.
  scene.StepsPerPass = 1000;
  p.Build(scene);
  uint64_t h = 14695981039346656037ull;
  for (int tick = 0; tick < p.Ticks; ++tick) {
    // With 5, ticks 4, 9, 14 and so on only draw. The flag is set anew for each of them because a
    // tick clears it.
    if (p.DrawOnlyEvery > 0 && tick % p.DrawOnlyEvery == p.DrawOnlyEvery - 1)
      scene.DrawOnly = 1;
    scene.TimerTick(nullptr);
    for (int y = 0; y < output.Height(); ++y)
      for (int x = 0; x < output.Width(); ++x)
        h = Mix(h, output.Pixel(x, y) & 0xFFFFFF);
    // The reported area is hashed too, so a tick that draws the right pixels but reports another
    // area also fails. The cast to 32 bits keeps a negative edge from being widened with its sign.
    TRect changed;
    scene.GetChangedRect(changed);
    for (int v : {changed.Left, changed.Top, changed.Right, changed.Bottom})
      h = Mix(h, static_cast<uint32_t>(v));
  }
  return h;
}

} // namespace

TEST(SceneTickFrames, PlaybacksDrawTheirFrozenFrames)
{
  const TPlayback playbacks[] = {
      {"crowd", 240, 180, 40, [](TVistamorScene& s) { Crowd(s, 30, 24, 5); }, 0,
       0x671e26a0c0240b03},
      {"dense crowd", 160, 120, 30, [](TVistamorScene& s) { Crowd(s, 60, 40, 8); }, 5,
       0x2c6845160651b7c4},
      {"effects", 200, 150, 40, Effects, 0, 0x002aecf3217067d2},
      {"effects drawn only now and then", 200, 150, 24, Effects, 4, 0xe366896b3b1abce8},
      {"hidden and scaled", 180, 130, 45, HiddenAndScaled, 7, 0xd3350464449d7d8f},
  };
  for (const TPlayback& p : playbacks) {
    SCOPED_TRACE(p.Name);
    // The streamed part runs only on a mismatch: it plays the scene a second time to print the new
    // hash, which works because every playback starts from the same seed.
    EXPECT_EQ(PlaybackHash(p), p.Hash) << std::hex << PlaybackHash(p);
  }
}
