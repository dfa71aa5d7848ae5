#include "engine/imaging/EffectFrames.h"

#include "engine/MotionMath.h"
#include "engine/imaging/ImageEffects.h"
#include "engine/imaging/RotateBitmap.h"
#include "engine/imaging/VeltFade.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vm {

namespace {

constexpr int32_t MaxFrames = 100000; // also the longest frame duration
constexpr int32_t MaxStrips = 200;
// The dissolve's rate is set while the fade still has its 75 x 75 default size.
constexpr int64_t FadeDefaultPixels = 75 * 75;

int32_t Round(double v)
{
  return RoundInt(v);
}

// Pictures of frames of a run: the frame's image (at most 32 bits a pixel) and its 32-bit
// display copy.
double FrameBytes(double w, double h)
{
  return 8.0 * w * h;
}

// The side of the square rotation frames: the picture turned by 45 degrees, but never
// smaller than the picture itself.
int64_t RotationSide(int w, int h)
{
  const double wd = w, hd = h;
  const int64_t side =
      static_cast<int64_t>(std::trunc(std::sqrt(wd * wd / 2) + std::sqrt(hd * hd / 2))) + 1;
  return std::max<int64_t>({side, w, h});
}

// The bytes a run will hold at its peak. Every frame keeps its own full pictures, so a large
// picture with many frames is refused before anything is made rather than exhausting memory.
double EstimateBytes(int effectIndex, int w, int h, int32_t n)
{
  const double pixels = static_cast<double>(w) * h;
  switch (effectIndex) {
  case efBlend: {
    const double count = std::clamp(n, 1, 255) + 1;
    return count * (FrameBytes(w, h) + 3.0 * pixels);
  }
  case efDissolve: {
    const int64_t all = static_cast<int64_t>(w) * h;
    const int64_t rate = std::clamp<int64_t>(n, 1, FadeDefaultPixels);
    const int64_t p = all / rate;
    const double count = p > 0 ? static_cast<double>(all / p) : 0.0;
    return count * (FrameBytes(w, h) + 3.0 * pixels) + 8.0 * pixels;
  }
  case efRotation: {
    const double side = static_cast<double>(RotationSide(w, h));
    return n * FrameBytes(side, side);
  }
  default:
    if (effectIndex >= efBlur)
      return FrameBytes(w, h);
    return n * FrameBytes(w, h);
  }
}

// A copy of the frame's picture in its own format (paletted pictures keep their colours) with
// the frame drawn into it, not transparent.
void PrepareWork(TFrame& frame, TBitmap& work)
{
  frame.Image->RestoreImage();
  work.Assign(*frame.Image);
  const int w = std::max(frame.Width, 0);
  const int h = std::max(frame.Height, 0);
  if (work.Width() != w || work.Height() != h)
    work.SetSize(w, h);
  work.Transparent = false;
  frame.DrawTo(work, 0, 0, 1.0, 1.0, w, h);
}

// One run of the generator over the work picture P.
class TEffectRun {
public:
  TEffectRun(TFrame& source, TFrame* next, const TEffectSettings& settings,
             EffectFrameCollection& out)
      : Source(source), Next(next), S(settings), Out(out), W(std::max(source.Width, 0)),
        H(std::max(source.Height, 0)), N(std::min(settings.NumberOfFrames, MaxFrames)),
        B(ColorToRGB(settings.BackgroundColor))
  {
    PrepareWork(Source, P);
  }

  void Run(int effectIndex);
  // Frames added by reversed effects; they are turned round when the run ends, also after an
  // exception (inserting each at the front would move the whole list once per frame).
  int ReversedCount() const { return FReversedCount; }

private:
  void Redraw() { Source.DrawTo(P, 0, 0, 1.0, 1.0, W, H); }

  // Fills with B; reversed edges are filled as the normalised rectangle. Edges are clamped
  // just outside the picture, so far-off strips need no int range.
  void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom)
  {
    if (right < left)
      std::swap(left, right);
    if (bottom < top)
      std::swap(top, bottom);
    auto clampX = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, W + 1)); };
    auto clampY = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, H + 1)); };
    TCanvas& canvas = P.Canvas();
    canvas.Brush.Color = B;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(Rect(clampX(left), clampY(top), clampX(right), clampY(bottom)));
  }
  void FillAll() { Fill(0, 0, W, H); }

  // Reversed frames are counted here and turned round at the end of the run, so that they
  // stand in the opposite order of their computation.
  void Add(TBitmap& picture, bool reversed, uint8_t transparent, int32_t duration)
  {
    auto frame = std::make_unique<TFrame>();
    frame->SetPicture(picture, transparent, B, -1, -1);
    frame->Duration = duration;
    if (reversed)
      ++FReversedCount;
    Out.Add(std::move(frame));
  }
  void AddTransition(TBitmap& picture, bool reversed)
  {
    Add(picture, reversed, S.Transparent ? 1 : 0, std::clamp(S.StepsPerFrame, 1, MaxFrames));
  }

  void Aperture();
  void Fade(bool dissolve);
  void Blinds(int32_t strips);
  void Cross();
  void Fingers();
  void Grow();
  void Rotation();
  void Sweep();
  void Wipe();
  void Filter(int effectIndex);

  TFrame& Source;
  TFrame* Next;
  const TEffectSettings& S;
  EffectFrameCollection& Out;
  const int W;
  const int H;
  const int32_t N;
  const TColor B;
  TBitmap P;
  int FReversedCount = 0;
};

void TEffectRun::Run(int effectIndex)
{
  switch (effectIndex) {
  case efAperture:
    Aperture();
    break;
  case efBlend:
    Fade(false);
    break;
  case efBlind:
    Blinds(S.StripCount);
    break;
  case efCross:
    Cross();
    break;
  case efDissolve:
    Fade(true);
    break;
  case efFade:
    Blinds(1);
    break;
  case efFingers:
    Fingers();
    break;
  case efGrow:
    Grow();
    break;
  case efRotation:
    Rotation();
    break;
  case efSweep:
    Sweep();
    break;
  case efWipe:
    Wipe();
    break;
  default:
    Filter(effectIndex);
    break;
  }
}

void TEffectRun::Aperture()
{
  const bool out = S.Aperture == 1;
  for (int32_t i = 1; i <= N; ++i) {
    Redraw();
    if (!out) {
      const int64_t a = Round(W / 2.0 / N * i);
      const int64_t b = Round(H / 2.0 / N * i);
      Fill(a, b, W - a, H - b);
    } else {
      const int64_t a = Round(W / 2.0 / N * (N - i + 1));
      const int64_t b = Round(H / 2.0 / N * (N - i + 1));
      Fill(0, 0, a, H);
      Fill(W - a, 0, W, H);
      Fill(0, 0, W, b);
      Fill(0, H - b, W, H);
    }
    AddTransition(P, false);
  }
}

void TEffectRun::Fade(bool dissolve)
{
  TBitmap q;
  const bool toNext = (dissolve ? S.DissolveTarget : S.BlendTarget) == 1 && Next;
  if (toNext)
    PrepareWork(*Next, q);
  TVeltFade fade;
  fade.SetSource(P);
  if (toNext)
    fade.SetTarget(q);
  std::unique_ptr<TEffectItemBitmaps> pictures;
  if (dissolve) {
    fade.SetTargetColor(B);
    fade.SetDisolvRate(N);
    fade.SetWidth(W);
    fade.SetHeight(H);
    pictures = fade.Dissolve();
  } else {
    fade.SetTargetColor(ColorToRGB(S.BlendColor));
    fade.SetBlendRate(N);
    fade.SetWidth(W);
    fade.SetHeight(H);
    pictures = fade.Blend();
  }
  const bool reversed = S.BlendInOut == 1;
  for (const auto& item : *pictures) {
    P.Canvas().Draw(0, 0, *item->Bitmap);
    item->Bitmap.reset(); // the frame now holds the picture
    AddTransition(P, reversed);
  }
}

void TEffectRun::Blinds(int32_t strips)
{
  const int64_t count = std::clamp(strips, 1, MaxStrips);
  // Directions beyond the four buttons (left there by other effects' groups) have no strip
  // geometry; they count as Right, the direction the dialog starts with.
  const int32_t direction = (S.Direction >= 0 && S.Direction <= 3) ? S.Direction : 0;
  const bool appearance = S.Blind != 1;
  const bool vertical = direction <= 1;
  const int64_t k = Round(static_cast<double>(W) / count); // strip width
  const int64_t j = Round(static_cast<double>(H) / count); // strip height
  for (int32_t i = 1; i <= N; ++i) {
    int64_t amount = 0;
    switch (direction) {
    case 0:
      amount = Round(static_cast<double>(k) / N * i);
      if (appearance)
        amount = -amount;
      break;
    case 1:
      amount = Round(static_cast<double>(k) / N * i);
      if (!appearance)
        amount = -amount;
      break;
    case 2:
      amount = Round(static_cast<double>(j) / N * i);
      if (!appearance)
        amount = -amount;
      break;
    default:
      amount = -Round(static_cast<double>(j) / N * i);
      if (!appearance)
        amount = -amount;
      break;
    }
    Redraw();
    const int64_t size = vertical ? k : j;
    for (int64_t s = 0; s < count; ++s) {
      // A negative amount covers the strip from its far end backwards.
      const int64_t from = amount < 0 ? (s + 1) * size + amount : s * size;
      const int64_t to = amount < 0 ? (s + 1) * size : s * size + amount;
      if (vertical)
        Fill(from, 0, to, H);
      else
        Fill(0, from, W, to);
    }
    AddTransition(P, appearance);
  }
}

void TEffectRun::Cross()
{
  const bool appearance = S.Cross != 1;
  for (int32_t i = 1; i <= N; ++i) {
    Redraw();
    const int64_t a = Round(W / 2.0 / N * i);
    const int64_t b = Round(H / 2.0 / N * i);
    Fill(0, 0, a, b);
    Fill(W - a, 0, W, b);
    Fill(W - a, H - b, W, H);
    Fill(0, H - b, a, H);
    AddTransition(P, appearance);
  }
}

void TEffectRun::Fingers()
{
  const bool appearance = S.Fingers != 1;
  int32_t m = S.Direction;
  if (appearance && m >= 0 && m <= 3)
    m ^= 1; // 0 <-> 1, 2 <-> 3
  const int64_t f = std::clamp(S.FingerCount, 1, MaxStrips);
  const int64_t j = H / f + 1; // finger height
  const int64_t k = W / f + 1; // finger width
  const int32_t h2 = N / 2;
  for (int32_t i = 1; i <= N; ++i) {
    Redraw();
    const bool firstHalf = i < h2;
    const int32_t t = firstHalf ? i : i - h2;
    const int64_t d = Round(static_cast<double>(W) / N * t * 2);
    const int64_t e = Round(static_cast<double>(H) / N * t * 2);
    for (int64_t band = 0; band < f; ++band) {
      const int64_t r0 = band * j, rh = r0 + j / 2, r1 = r0 + j;
      const int64_t c0 = band * k, ch = c0 + k / 2, c1 = c0 + k;
      switch (m) {
      case 0:
        if (firstHalf) {
          Fill(0, r0, d, rh);
        } else {
          Fill(0, r0, W, rh);
          Fill(0, rh, d, r1);
        }
        break;
      case 1:
        if (firstHalf) {
          Fill(W - d, r0, W, rh);
        } else {
          Fill(0, r0, W, rh);
          Fill(W - d, rh, W, r1);
        }
        break;
      case 2:
        if (firstHalf) {
          Fill(c0, H - e, ch, H);
        } else {
          Fill(c0, 0, ch, H);
          Fill(ch, H - e, c1, H);
        }
        break;
      case 3:
        if (firstHalf) {
          Fill(c0, 0, ch, e);
        } else {
          Fill(c0, 0, ch, H);
          Fill(ch, 0, c1, e);
        }
        break;
      default:
        break; // no finger geometry for other directions
      }
    }
    AddTransition(P, appearance);
  }
}

void TEffectRun::Grow()
{
  const bool disappearance = S.Grow == 1;
  const int64_t k0 = disappearance ? W : 0;
  const int64_t j0 = disappearance ? H : 0;
  int32_t m = S.Direction;
  if (disappearance) {
    switch (m) {
    case 0:
      m = 1;
      break;
    case 1:
    case 2:
      m = 0;
      break;
    case 3:
      m = 1;
      break;
    default:
      break;
    }
  }
  for (int32_t i = 1; i <= N; ++i) {
    int64_t e = W, e2 = H;
    if (S.Direction == 0 || S.Direction == 1)
      e = std::llabs(Round(static_cast<double>(W) / N * i) - k0);
    else if (S.Direction == 2 || S.Direction == 3)
      e2 = std::llabs(Round(static_cast<double>(H) / N * i) - j0);
    FillAll();
    if (W > 0 && H > 0) {
      const double sx = static_cast<double>(e) / W;
      const double sy = static_cast<double>(e2) / H;
      if (m == 1 || m == 2)
        Source.DrawTo(P, static_cast<int32_t>(W - e), static_cast<int32_t>(H - e2), sx, sy, W, H);
      else if (m == 0 || m == 3)
        Source.DrawTo(P, 0, 0, sx, sy, W, H);
    }
    AddTransition(P, false);
  }
}

void TEffectRun::Rotation()
{
  if (W < 1 || H < 1)
    return;
  const int64_t side = RotationSide(W, H);
  const double start = std::clamp(S.StartAngle, 0, 360);
  const double finish = std::clamp(S.FinishAngle, 0, 360);
  const double sign = S.RotationDirection == 1 ? -1.0 : 1.0;
  for (int32_t i = 1; i <= N; ++i) {
    const double angle = (N == 1 ? start : start + (finish - start) * (i - 1) / (N - 1)) * sign;
    TBitmap r;
    RotateBitmap(P, r, B, angle);
    TBitmap m;
    m.SetPixelFormat(r.PixelFormat());
    m.SetSize(static_cast<int>(side), static_cast<int>(side));
    m.Canvas().Brush.Color = B;
    m.Canvas().Brush.Style = bsSolid;
    m.Canvas().FillRect(Rect(0, 0, m.Width(), m.Height()));
    m.Canvas().Draw(static_cast<int>((side - r.Width()) / 2),
                    static_cast<int>((side - r.Height()) / 2), r);
    AddTransition(m, false);
  }
}

void TEffectRun::Sweep()
{
  const bool appearance = S.Sweep != 1;
  const int64_t k0 = appearance ? W : 0;
  const int64_t j0 = appearance ? H : 0;
  int64_t x = 0, y = 0;
  for (int32_t i = 1; i <= N; ++i) {
    switch (S.Direction) {
    case 0:
      x = Round(static_cast<double>(W) / N * i) - k0;
      break;
    // From the left and from the top the picture moves by N - i steps, so that these two
    // arrive in place (appearance) or leave entirely (disappearance) on the last frame, as
    // the other two directions do.
    case 1:
      x = Round(static_cast<double>(W) / N * (N - i)) + k0 - W;
      break;
    case 2:
      y = Round(static_cast<double>(H) / N * (N - i)) + j0 - H;
      break;
    case 3:
      y = Round(static_cast<double>(H) / N * i) - j0;
      break;
    default:
      break; // the picture stays where it is
    }
    FillAll();
    Source.DrawTo(P, static_cast<int32_t>(x), static_cast<int32_t>(y), 1.0, 1.0, W, H);
    AddTransition(P, false);
  }
}

void TEffectRun::Wipe()
{
  const bool toEdges = S.Wipe == 1;
  for (int32_t i = 1; i <= N; ++i) {
    Redraw();
    if (!toEdges) {
      const int64_t a = Round(W / 2.0 / N * i);
      Fill(a, 0, W - a, H);
    } else {
      const int64_t a = Round(W / 2.0 / N * (N - i + 1));
      Fill(0, 0, a, H);
      Fill(W - a, 0, W, H);
    }
    AddTransition(P, false);
  }
}

void TEffectRun::Filter(int effectIndex)
{
  switch (effectIndex) {
  case efBlur:
    FilterBlur(&P, S.Radius);
    break;
  case efSharpen:
    FilterSharpen(&P, S.Radius);
    break;
  case efDilate:
    FilterDilate(&P, S.Radius);
    break;
  case efErode:
    FilterErode(&P, S.Radius);
    break;
  case efInvert:
    FilterInvert(&P);
    break;
  case efBrightness:
    FilterBrightness(&P, S.Brightness);
    break;
  case efContrast:
    FilterContrast(&P, S.Brightness);
    break;
  case efEmboss:
    FilterEmboss(&P, S.EmbossDepth, ColorToRGB(S.EmbossColor), S.EmbossAngle);
    break;
  case efGammaCorrection:
    FilterBrightnessRGB(&P, S.GammaRed, S.GammaGreen, S.GammaBlue);
    break;
  default:
    return;
  }
  // A filtered picture is a still: it stays as long as the frame it came from.
  Add(P, false, 0, Source.Duration);
}

// Turns the last count frames round.
void ReverseTail(EffectFrameCollection& frames, int count)
{
  for (int a = frames.Count() - count, b = frames.Count() - 1; a < b; ++a, --b)
    frames.Exchange(a, b);
}

} // namespace

void GenerateEffectFrames(int effectIndex, TFrame* sourceFrame, TFrame* nextFrame,
                          const TEffectSettings& settings, EffectFrameCollection& generatedFrames)
{
  generatedFrames.Clear();
  if (!sourceFrame || effectIndex < efAperture || effectIndex > efGammaCorrection)
    return;
  const int32_t n = std::min(settings.NumberOfFrames, MaxFrames);
  if (n < 1)
    return;
  const int w = std::max(sourceFrame->Width, 0);
  const int h = std::max(sourceFrame->Height, 0);
  if (EstimateBytes(effectIndex, w, h, n) >
      static_cast<double>(PhysicalMemoryBytes() / EffectMemoryDivisor))
    throw EEffectFrames("There is not enough memory for " +
                        std::to_string(effectIndex >= efBlur ? 1 : n) + " frames of " +
                        std::to_string(w) + " x " + std::to_string(h) + " pixels.");

  // Grow draws the frame as it is shown in the scene, with its own transparency.
  struct TransparencyGuard {
    TFrame* Frame = nullptr;
    ~TransparencyGuard()
    {
      if (Frame) {
        Frame->Transparent = 0;
        Frame->KeyColorValid = 0;
      }
    }
  } guard;
  if (effectIndex == efGrow) {
    sourceFrame->Transparent = settings.SourceWasTransparent ? 1 : 0;
    sourceFrame->KeyColorValid = 0;
    guard.Frame = sourceFrame;
  }

  TEffectRun run(*sourceFrame, nextFrame, settings, generatedFrames);
  try {
    run.Run(effectIndex);
  } catch (...) {
    ReverseTail(generatedFrames, run.ReversedCount());
    throw;
  }
  ReverseTail(generatedFrames, run.ReversedCount());
}

} // namespace vm
