/*
 * Keeps a sprite's picture as a stored image plus, where needed, a working copy, and draws it
 * scaled with an optional key colour. A new picture passes through SetPicture, which rebuilds or
 * defers the copy and then sets the transparent point; Shown hands drawing whichever of the two is
 * current. While a GIF or AVI source plays, its images go into the copy and the stored image stays
 * as it is. Changes of picture, point, colour or transparency clear KeyColorValid, and the next
 * visible Draw samples the key colour anew. The interval class at the end keeps a start and an end
 * step in order.
 */
#include "engine/Frame.h"

#include "engine/Blit.h"
#include "engine/MotionMath.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/codecs/JpgImg.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"

#include <cmath>
#include <cstring>

namespace vm {

namespace {

// Draw calls this from its catch handler, so an exception from the message box itself is swallowed
// too.
void ShowDrawError(const char* text)
{
  try {
    MessageBox(text, "Error", MB_OK | MB_ICONSTOP);
  } catch (...) {
  }
}

// On a 32-bit bitmap: pixels of the key colour become white, every pixel's fourth byte 0 (what
// a keyed draw onto a blank canvas leaves).
void WhitenKeyColour(TBitmap& bitmap, TColor key)
{
  // A TColor has red in its lowest byte, while the pixel read as an integer has blue there, so the
  // key is turned round: pure red 0x0000FF is compared as 0xFF0000.
  const uint32_t value =
      uint32_t{GetBValue(key)} | uint32_t{GetGValue(key)} << 8 | uint32_t{GetRValue(key)} << 16;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      // The fourth byte is cleared before the comparison; any value left in it would keep a
      // matching pixel from being found.
      p &= 0x00FFFFFF;
      if (p == value)
        p = 0x00FFFFFF;
      std::memcpy(row + 4 * x, &p, 4);
    }
  }
}

} // namespace

// Only the reference is kept here: the frame is still being constructed when this member is built,
// so its other members must not be touched yet.
TDisplayCopy::TDisplayCopy(TFrame& frame) : Frame(frame), Copy(std::make_unique<TMinGDIBitmap>()) {}

TMinGDIBitmap& TDisplayCopy::operator*() const
{
  if (Deferred)
    Frame.MakeDisplay();
  return *Copy;
}

TFrame::TFrame(TSprite* sprite)
    : Image(std::make_unique<TMinGDIBitmap>()), Mask(std::make_unique<TMinGDIBitmap>()),
      Sprite(sprite), Id(NewObjectId())
{
}

TFrame::~TFrame()
{
  // An AVI frame may be playing its sound through the scene's player.
  if (Sprite && Sprite->Scene && Sprite->Scene->MediaPlayer) {
    // A destructor must not let an exception out, so a failing player is ignored.
    try {
      Sprite->Scene->MediaPlayer->SetFileName("");
      Sprite->Scene->MediaPlayer->Close();
    } catch (...) {
    }
  }
}

void TFrame::RecordUndo(const char* caption)
{
  // Without picture bytes: these edits leave the picture as it is.
  AddUndoRecord(1, caption, 1, Index(), Id, uaReadFrame,
                [this](TStream& stream) { WriteUndoState(stream); });
}

TGifFile* TFrame::GifSource() const
{
  // The cast of a null pointer gives null, so a frame without a source needs no test of its own.
  auto* gif = dynamic_cast<TGifFrameSource*>(Source.get());
  return gif ? gif->Gif.get() : nullptr;
}

TAviFrameSource* TFrame::AviSource() const
{
  return dynamic_cast<TAviFrameSource*>(Source.get());
}

int32_t TFrame::Index() const
{
  return Sprite ? Sprite->Frames().IndexOf(this) : -1;
}

void TFrame::DropSource()
{
  HasSource = 0;
  SourceBytes.Clear();
  Source.reset();
}

void TFrame::SetPicture(TBitmap& bitmap, uint8_t transparent, TColor colour, int32_t x, int32_t y)
{
  if (auto* min = dynamic_cast<TMinGDIBitmap*>(&bitmap))
    min->RestoreImage();
  // The replacement is filled before it takes the place of Image, so a failing Assign leaves the
  // old image intact. When the caller passes Image itself there is nothing to copy, and a kept
  // JPEG source stays.
  if (&bitmap != Image.get()) {
    auto image = std::make_unique<TMinGDIBitmap>();
    image->Assign(bitmap);
    Image = std::move(image);
    // Only a JPEG source is another form of the same picture; animated sources go on playing.
    if (HasSource && SourceKind == skJpeg)
      DropSource();
  }
  // This must come before SetTransparentPoint, which reads its pixels from Shown and would
  // otherwise search the previous picture.
  RefreshDisplay();
  SetTransparentPoint(colour, x, y);
  Transparent = transparent;
  Width = Image->Width();
  Height = Image->Height();
  Image->Modified = true;
  Image->StoreAndRelease();
  // Null while the image is drawn directly; going through Display-> here would build the very copy
  // that was just avoided.
  if (TMinGDIBitmap* copy = Display.Made()) {
    copy->Modified = true;
    copy->Release();
  }
}

bool TFrame::ImageDrawsAsShown() const
{
  // A copy would whiten the image's own transparent colour or keep the palette a 256-colour
  // display needs; a playing source draws into the copy.
  if (PaletteDisplay || Source || Image->Empty() || Image->Transparent)
    return false;
  const int bits = BitsPerPixel(Image->TBitmap::PixelFormat());
  return bits == 24 || bits == 32;
}

void TFrame::RefreshDisplay()
{
  Image->RestoreImage();
  TMinGDIBitmap& copy = *Display.Copy;
  if (ImageDrawsAsShown()) {
    // The image is drawn as it is: 24-bit pixels go to the target as their 32-bit copy would.
    copy.Clear();
    copy.ImageStream.Clear();
    copy.Transparent = false;
    copy.Modified = false;
    // From here on Shown returns Image, and the first access through Display builds the copy.
    Display.Deferred = true;
    return;
  }
  MakeDisplay();
}

TMinGDIBitmap& TFrame::Shown()
{
  TMinGDIBitmap& shown = Display.Deferred ? *Image : *Display.Copy;
  shown.RestoreImage();
  return shown;
}

void TFrame::MakeDisplay()
{
  // Cleared first because each Display-> below goes through the operator that calls this method
  // while Deferred is set; left set, the two would call each other without end.
  Display.Deferred = false;
  Image->RestoreImage();
  Display->RestoreImage();
  Display->SetTransparentMode(false);
  // The working copy is a plain device bitmap, whatever the picture's format: the picture
  // converted in one pass (no blank canvas drawn over, no second converted copy), with the
  // transparent colour shown white as on a blank canvas.
  Display->Clear();
  Display->SetPixelFormat(pfDevice);
  if (!Image->Empty()) {
    // The conversion and whitening work on a temporary, so the stored image keeps its format and
    // its key-coloured pixels.
    TBitmap shown(*Image);
    shown.SetPixelFormat(pfDevice);
    if (Image->Transparent)
      WhitenKeyColour(shown, Image->TransparentColor());
    // The display keeps its own transparency settings.
    const TTransparentMode mode = Display->TransparentMode;
    const TColor fixed = Display->TBitmap::TransparentColor();
    static_cast<TBitmap&>(*Display) = std::move(shown);
    Display->Transparent = false;
    if (mode == tmFixed)
      Display->TBitmap::SetTransparentColor(fixed);
    Display->TransparentMode = mode;
    if (!PaletteDisplay)
      Display->SetPalette({});
  }
  Display->Release();
}

void TFrame::SetPictureSource(TJPEGImage* jpeg, uint8_t transparent, TColor colour, int32_t x,
                              int32_t y)
{
  if (!jpeg)
    return;
  SourceKind = skJpeg;
  try {
    SourceBytes.Clear();
    jpeg->SaveToStream(&SourceBytes);
    // The image is filled first and then handed to SetPicture as itself, which takes the branch
    // without a copy and so does not drop the bytes saved just above.
    Image->Assign(jpeg->Picture);
    SetPicture(*Image, transparent, colour, x, y);
    Source.reset();
    HasSource = 1;
  } catch (...) {
    SourceBytes.Clear();
    HasSource = 0;
  }
}

void TFrame::SetPictureSource(std::unique_ptr<TFrameSource> source, uint8_t transparent,
                              TColor colour, int32_t x, int32_t y)
{
  if (!source)
    return;
  // The kind has to be read before the move, which leaves source null.
  SourceKind = source->Kind();
  Source = std::move(source);
  try {
    SourceBytes.Clear();
    // Source is already set at this point, so RefreshDisplay inside SetPicture builds a real copy,
    // ready for later images. The first image is drawn into Image, which makes it the frame's
    // stored picture.
    if (TGifFile* gif = GifSource()) {
      Image->RestoreImage();
      gif->DrawFrame(1, *Image);
      SetPicture(*Image, transparent, colour, x, y);
      HasSource = 1;
    } else if (TAviFrameSource* avi = AviSource()) {
      // Set before drawing, unlike for a GIF: the inner handler swallows a failure of the first
      // image, and the AVI stays attached.
      HasSource = 1;
      try {
        avi->SetPlayer(nullptr); // showing frame 1 must not start the sound
        Image->RestoreImage();
        avi->DrawFrame(1, *Image);
        SetPicture(*Image, transparent, colour, x, y);
      } catch (...) {
      }
    }
  } catch (...) {
    SourceBytes.Clear();
    HasSource = 0;
  }
}

void TFrame::SetTransparentPoint(TColor colour, int32_t x, int32_t y)
{
  TransparentColor = colour & 0xFFFFFF;
  const TMinGDIBitmap& shown = Shown();
  const int w = shown.Width();
  const int h = shown.Height();
  if (x < 0 || y < 0) {
    // The leftmost column with a match wins, and within it the topmost pixel: matches at (0, 5)
    // and (3, 0) give (0, 5).
    bool found = false;
    for (int px = 0; px < w && !found; ++px)
      for (int py = 0; py < h; ++py)
        if ((shown.Pixel(px, py) & 0xFFFFFF) == TransparentColor) {
          TransparentPoint = {px, py};
          found = true;
          break;
        }
  } else {
    // A point outside the picture keeps the given colour.
    if (x < w && y < h)
      TransparentColor = shown.Pixel(x, y) & 0xFFFFFF;
    // The point is stored even when it lies outside the picture; TakeKeyColor then falls back on
    // the stored colour.
    TransparentPoint = {x, y};
  }
  KeyColorValid = 0;
}

void TFrame::SetTransparent(uint8_t value)
{
  if (value == Transparent)
    return;
  RecordUndo("Change Transparency");
  Transparent = value;
  KeyColorValid = 0;
}

void TFrame::SetTransparentColor(TColor value)
{
  if (value == TransparentColor)
    return;
  RecordUndo("Change Transparent Color");
  TransparentColor = value;
  KeyColorValid = 0;
}

void TFrame::SetDuration(int32_t value)
{
  if (value == Duration)
    return;
  RecordUndo("Change Duration");
  Duration = value;
}

// ---- Playing the source ----------------------------------------------------------------

void TFrame::AdvanceSource(int32_t mode)
{
  // Reset before any early return, so the flag speaks of this call only.
  ImageChanged = 0;
  if (!HasSource || !Source)
    return;
  if (TGifFile* gif = GifSource()) {
    if (GifAnimates(*gif))
      AdvanceGif(*gif, mode);
  } else if (TAviFrameSource* avi = AviSource()) {
    AdvanceAvi(*avi, mode);
  }
}

void TFrame::AdvanceGif(TGifFile& gif, int32_t mode)
{
  Display->RestoreImage();
  try {
    if (mode == -1) {
      const TGifSubImage* shown = gif.GetSubImage(gif.LastFrameIndex);
      // The delay counts hundredths of a second; the floor of 5 limits play to 20 images a second
      // and keeps a delay of 0 out of the division below.
      const int delay = std::max(shown ? shown->GetDelay() : 0, 5);
      const int interval = (Sprite && Sprite->Scene) ? Sprite->Scene->Timer.Interval() : 0;
      bool due = true;
      if (interval > 0) {
        // GIF images due per animation step.
        const double r = (100.0 / delay) / (1000.0 / interval);
        // With a delay of 20 and a 50 ms timer, 5 images fall on 20 steps a second, so r is 0.25
        // and every fourth step shows a new image. A GIF faster than the timer has r above 1 and
        // advances one image per step without skipping.
        if (r > 0.0 && r <= 1.0) {
          ++SourceTicks;
          due = SourceTicks >= RoundInt(1.0 / r);
          if (due)
            SourceTicks = 0;
        }
      }
      if (due) {
        gif.DrawNextFrame(*Display);
        ImageChanged = 1;
      }
    } else {
      gif.DrawFrame(mode, *Display);
      ImageChanged = 1;
    }
  } catch (...) {
    Display->StoreAndRelease();
  }
}

void TFrame::AdvanceAvi(TAviFrameSource& avi, int32_t mode)
{
  try {
    Display->RestoreImage();
    avi.SetWrapped(false);
    if (mode == -1) {
      const double fps = avi.FramesPerSecond();
      if (fps > 0.0) {
        // The AVI plays in real time, not in animation steps.
        const double elapsed = static_cast<uint32_t>(TickCount() - avi.StartTick());
        // At 25 images a second, 1000 ms divided by 40 ms gives image 25. The elapsed time is an
        // unsigned 32-bit difference, so it stays right when the tick counter wraps.
        const int64_t n = std::llround(elapsed / (1000.0 / fps));
        // While the same image is still due, nothing is drawn and ImageChanged stays 0.
        if (n != avi.CurrentFrame()) {
          if (n <= 1) {
            avi.DrawNextFrame(*Display);
            ImageChanged = 1;
          } else if (n <= avi.FrameCount()) {
            avi.DrawFrame(static_cast<int32_t>(n), *Display);
            ImageChanged = 1;
          } else if (avi.CurrentFrame() == 1) {
            avi.DrawFrame(1, *Display);
            ImageChanged = 1;
          } else {
            // The time has run past the last image: with 100 images at 25 a second this starts at
            // 4020 ms, where 100.5 rounds to 101. Only a sprite with a single frame goes back to
            // image 1 here; with several frames the picture stays as it is.
            avi.SetWrapped(true);
            if (Sprite && Sprite->Frames().Count() == 1) {
              avi.DrawFrame(1, *Display);
              ImageChanged = 1;
            }
          }
        }
      } else {
        // Without a usable frame rate there is no real time to follow, so each call moves on one
        // image.
        avi.DrawNextFrame(*Display);
        ImageChanged = 1;
      }
    } else {
      avi.DrawFrame(mode, *Display);
      ImageChanged = 1;
      avi.SetWrapped(false);
    }
  } catch (...) {
  }
  // A separate try, so this also runs after a failed drawing above, and its own failure does not
  // reach the caller.
  try {
    Display->SetPixelFormat(pf24bit);
    Display->StoreAndRelease();
  } catch (...) {
  }
}

// ---- Drawing ----------------------------------------------------------------------------

void TFrame::TakeKeyColor()
{
  // The pixel at the point takes precedence; the stored colour serves only when the point lies
  // beyond the right or bottom edge.
  const TPoint p = TransparentPoint;
  const TMinGDIBitmap& shown = Shown();
  if (p.X < shown.Width() && p.Y < shown.Height())
    KeyColor = shown.Pixel(p.X, p.Y) & 0xFFFFFF;
  else
    KeyColor = TransparentColor & 0xFFFFFF;
  KeyColorValid = 1;
}

void TFrame::DrawTo(TBitmap& target, int32_t x, int32_t y, double scaleX, double scaleY,
                    int32_t clipWidth, int32_t clipHeight)
{
  Draw(target, x, y, scaleX, scaleY, Rect(0, 0, clipWidth, clipHeight), true);
}

void TFrame::DrawTo(TBitmap& target, int32_t x, int32_t y, double scaleX, double scaleY,
                    const TRect& clip)
{
  Draw(target, x, y, scaleX, scaleY, clip, false);
}

void TFrame::Draw(TBitmap& target, int32_t x, int32_t y, double scaleX, double scaleY,
                  const TRect& clip, bool whole)
{
  // Names the step under way, which the handler at the end shows as the error message.
  const char* stage = "Error 00";
  try {
    // Sizes are checked as doubles, since converting a NaN or an out-of-range value to int32_t is
    // undefined. Halves round to even by default: a width of 101 at scale 0.5 gives 50.5 and so
    // 50. A size that rounds to 0 draws nothing.
    const double sw = std::nearbyint(scaleX * Width);
    const double sh = std::nearbyint(scaleY * Height);
    if (!std::isfinite(sw) || !std::isfinite(sh) || std::fabs(sw) > 1e9 || std::fabs(sh) > 1e9)
      return;
    const int32_t w = static_cast<int32_t>(sw);
    const int32_t h = static_cast<int32_t>(sh);

    // Visibility against the clip box, with the drawn (scaled) size.
    if (w <= 0 || h <= 0 || clip.IsEmpty())
      return;
    // The sums are made in 64 bits because x + w can pass the int32_t range. A picture that merely
    // touches the clip box counts as outside.
    if (int64_t{x} >= clip.Right || int64_t{y} >= clip.Bottom || int64_t{x} + w <= clip.Left ||
        int64_t{y} + h <= clip.Top)
      return;

    stage = "Error 0";
    TMinGDIBitmap& shown = Shown();
    // Only a display copy has a transparency mode of its own to clear.
    TMinGDIBitmap* const copy = Display.Made();
    if (!KeyColorValid) {
      if (copy)
        copy->SetTransparentMode(false);
      TakeKeyColor();
    }
    const TRect dest = Rect(x, y, ClampInt(int64_t{x} + w), ClampInt(int64_t{y} + h));
    if (!whole) {
      // A stretch of the same size copies pixel for pixel, so one routine serves both.
      if (!Transparent && copy)
        copy->SetTransparentMode(false);
      stage = Transparent ? "Error 2" : "Not Transparent, StretchCoef<>1";
      StretchKeyed(target, dest, shown, Transparent != 0, KeyColor, clip);
    } else if (Transparent) {
      // The rounded size decides here, not the factors: 100 pixels at scale 1.001 are still 100
      // and are drawn without stretching.
      if (w == Width && h == Height) {
        stage = "Transparent, StretchCoef=1";
        DrawKeyed(target, x, y, shown, true, KeyColor);
      } else {
        stage = "Error 2";
        StretchKeyed(target, dest, shown, true, KeyColor);
      }
    } else {
      if (copy)
        copy->SetTransparentMode(false);
      // Here the factors must be exactly 1, so the same 1.001 goes through the stretch.
      if (scaleX == 1.0 && scaleY == 1.0) {
        stage = "Not Transparent, StretchCoef=1";
        DrawKeyed(target, x, y, shown, false, 0);
      } else {
        stage = "Not Transparent, StretchCoef<>1";
        StretchKeyed(target, dest, shown, false, 0);
      }
    }
  } catch (...) {
    ShowDrawError(stage);
  }
}

// ---- Appearance intervals --------------------------------------------------------------

TStartAndFinish::TStartAndFinish(TSprite* sprite) : Sprite(sprite), Id(NewObjectId()) {}

void TStartAndFinish::RecordUndo(const char* caption)
{
  // An interval without a sprite records nothing. The sprite is captured instead of this object,
  // as the record holds the sprite's appearance state.
  if (TSprite* sprite = Sprite)
    AddUndoRecord(1, caption, 1, 0, sprite->Id, uaRestoreAppearance,
                  [sprite](TStream& stream) { sprite->WriteAppearanceState(stream); });
}

void TStartAndFinish::SetStartStep(int32_t n)
{
  if (n < 0 || n == StartStep)
    return;
  // Recorded before either end moves, so the undo state holds both old values.
  RecordUndo("Change Start Step");
  // Setting the start of 1 to 3 to 5 gives 5 to 5.
  if (EndStep < n)
    EndStep = n;
  StartStep = n;
}

void TStartAndFinish::SetEndStep(int32_t n)
{
  if (n < 0 || n == EndStep)
    return;
  RecordUndo("Change End Step");
  if (n < StartStep)
    StartStep = n;
  // Setting the end of 4 to 6 to 1 first pulls the start down to 1, then stores 2 as the end.
  EndStep = std::max(n, 2);
}

} // namespace vm
