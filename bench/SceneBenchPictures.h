#pragma once

// The pictures of the playback benches: a 640 x 480 32-bit background with a pattern, a
// 64 x 64 disc on the key colour, and the floor a player is measured against: a hand-written
// restore + colour-key blit of bouncing sprites that copies each changed area to the output.

#include "engine/Frame.h"
#include "engine/Moving.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/Graphics.h"

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vm::bench {

constexpr int W = 640;
constexpr int H = 480;
constexpr int S = 64;
constexpr TColor Key = clLime;

inline TBitmap Background()
{
  TBitmap b(W, H, pf32bit);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      row[x * 4] = static_cast<uint8_t>(x);
      row[x * 4 + 1] = static_cast<uint8_t>(y);
      row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return b;
}

// A disc on the key colour.
inline TBitmap SpritePicture(TPixelFormat format = pf32bit)
{
  TBitmap b(S, S, format);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const int dx = x - S / 2, dy = y - S / 2;
      b.SetPixel(x, y, dx * dx + dy * dy < (S / 2) * (S / 2) ? RGB(200, 40, 40) : Key);
    }
  return b;
}

// The scene of the benches: the background and sprites of the disc bouncing at 3 pixels per
// step, each starting on an edge of the picture (a bounce started inside would never move).
// The sprites' picture has the given format.
inline void MakeBouncingScene(TVistamorScene& scene, int sprites, TPixelFormat format = pf32bit)
{
  RandSeed(7);
  scene.Width = W;
  scene.Height = H;
  scene.StepsPerPass = 1000000;
  TBitmap background = Background();
  scene.SetBackground(false, 2, &background, 1, 0, 0, "");
  TBitmap picture = SpritePicture(format);
  for (int i = 0; i < sprites; ++i) {
    int32_t index = 0;
    TSprite* s = scene.AddSprite(index);
    s->AddFrame()->SetPicture(picture, 1, Key, 0, 0);
    s->Motion->PositionUnits = 1;
    s->Motion->SpeedUnits = 1;
    TMovingStepParams p;
    p.Kind = mkBounce;
    p.X2 = W - S;
    p.Y2 = H - S;
    p.StartX = -1;
    p.StartY = -1;
    p.Angle = 20 + RandInt(50);
    p.StartSpeed = p.FinishSpeed = 3;
    s->Motion->AddStepWithParams(p, s);
  }
}

// Per step: put the background back under each sprite's old place, key-blit the sprite at its
// new place, and copy that area to the output and, when there is one, into a window image.
class THandBlitFloor {
public:
  explicit THandBlitFloor(int sprites)
      : BackgroundPicture(Background()), Work(Background()), Output(Background()),
        Picture(SpritePicture())
  {
    RandSeed(7);
    for (int i = 0; i < sprites; ++i)
      Movers.push_back({RandInt(W - S), RandInt(H - S), 3, 2});
  }

  void Step(QImage* window = nullptr)
  {
    const uint8_t kb = GetBValue(Key), kg = GetGValue(Key), kr = GetRValue(Key);
    for (Mover& m : Movers) {
      const int ox = m.X, oy = m.Y;
      if (m.X + m.DX < 0 || m.X + m.DX > W - S)
        m.DX = -m.DX;
      if (m.Y + m.DY < 0 || m.Y + m.DY > H - S)
        m.DY = -m.DY;
      m.X += m.DX;
      m.Y += m.DY;
      const int x0 = std::min(ox, m.X), y0 = std::min(oy, m.Y);
      const int w = S + std::abs(m.DX), h = S + std::abs(m.DY);
      Copy(Work, BackgroundPicture, x0, y0, w, h);
      for (int y = 0; y < S; ++y) {
        const uint8_t* s = Picture.ScanLine(y);
        uint8_t* d = Work.ScanLine(m.Y + y) + m.X * 4;
        for (int x = 0; x < S; ++x, s += 4, d += 4)
          if (!(s[0] == kb && s[1] == kg && s[2] == kr))
            std::memcpy(d, s, 4);
      }
      Copy(Output, Work, x0, y0, w, h);
      if (window)
        for (int y = y0; y < y0 + h; ++y)
          std::memcpy(window->scanLine(y) + x0 * 4, Output.ScanLine(y) + x0 * 4, w * 4);
    }
  }
  const TBitmap& Result() const { return Output; }

private:
  struct Mover {
    int X, Y, DX, DY;
  };
  static void Copy(TBitmap& to, const TBitmap& from, int x0, int y0, int w, int h)
  {
    for (int y = y0; y < y0 + h; ++y)
      std::memcpy(to.ScanLine(y) + x0 * 4, from.ScanLine(y) + x0 * 4, w * 4);
  }
  TBitmap BackgroundPicture;
  TBitmap Work;
  TBitmap Output;
  TBitmap Picture;
  std::vector<Mover> Movers;
};

} // namespace vm::bench
