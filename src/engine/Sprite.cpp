/*
 * Loads picture files into frames, edits a sprite's frames and appearance ranges under undo, and
 * takes the sprite through the ticks of its scene. The edit commands set the current frame back to
 * 0 and record undo state as they work. In a tick, IsHiddenAtStep decides visibility,
 * GetScreenRect turns the motion's position and scale into an area, DrawStep or DrawPart paints
 * the shown frame, and NextFrame or SkipStep counts its time. These methods share Hidden,
 * HiddenNow, TicksShown, CurrentFrame and the motion's Changed mark, so several queries have side
 * effects and their order matters.
 */
#include "engine/Sprite.h"

#include "engine/EffectSprite.h"
#include "engine/MotionMath.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Undo.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/JpgImg.h"
#include "engine/utils/Toolhelp.h"
#include "engine/utils/Utils.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PictureBudget.h"
#include "platform/SystemInfo.h"

namespace vm {

// ---- Picture files ----------------------------------------------------------------------

std::string UpperExtension(const std::string& fileName)
{
  // A dot counts only after the last slash: "a.b/c" has no extension and gives "", while "a/c.gif"
  // gives ".GIF" with its dot.
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  return UpperCaseShort(fileName.substr(dot));
}

// Chooses the reader by extension alone. Any extension but these four leaves picture untouched and
// Loaded false, so callers must test Loaded before using the picture.
TLoadedPicture LoadPictureFile(const std::string& fileName, TBitmap& picture)
{
  TLoadedPicture result;
  const std::string ext = UpperExtension(fileName);
  if (ext == ".BMP") {
    picture.LoadFromFile(fileName);
    result.Loaded = true;
  } else if (ext == ".GIF") {
    TGifFile gif;
    gif.LoadFromFile(fileName);
    // Takes the first image that yields a bitmap and skips those that do not. If none does, Loaded
    // stays false.
    for (int i = 1; i <= gif.FrameCount(); ++i) {
      TGifSubImage* image = gif.GetSubImage(i);
      if (TBitmap* b = image ? image->GetBitmap() : nullptr) {
        picture.Assign(*b);
        result.Loaded = true;
        result.FromGif = true;
        result.GifTransparent = image->Transparent;
        // The mask keeps the three colour bytes and drops the top byte of the TColor.
        result.GifTransparentColor = image->GetTransparentColor() & 0xFFFFFF;
        break;
      }
    }
  } else if (ext == ".JPG") {
    TJPEGImage jpeg;
    jpeg.SetFileName(fileName);
    picture.Assign(jpeg.Picture);
    result.Loaded = true;
  } else if (ext == ".AVI") {
    if (auto avi = OpenAviSource(fileName)) {
      avi->SetPlayer(nullptr);
      result.Loaded = avi->DrawFrame(avi->FirstFrame(), picture);
    }
  }
  return result;
}

// Converts a GIF delay in hundredths of a second into timer ticks: a delay of 10 (100 ms) at a 50
// ms interval gives 10 / 50 * 10 = 2 ticks. A zero interval, or a result that rounds to 0 or less,
// gives 4.
int32_t GifFrameDuration(int32_t delayHundredths, int32_t intervalMs)
{
  if (intervalMs == 0)
    return 4;
  const int32_t d = RoundInt(double(delayHundredths) / intervalMs * 10.0);
  return d <= 0 ? 4 : d;
}

// Ticks per film frame: 10 frames a second at a 50 ms interval give 1000 / 50 / 10 = 2. A zero
// interval or rate would divide by zero, so the caller's own value is returned instead.
int32_t AviFrameDuration(int32_t intervalMs, double fps, int32_t otherwise)
{
  if (intervalMs == 0 || fps == 0.0)
    return otherwise;
  return RoundInt(1000.0 / intervalMs / fps);
}

namespace {

// Puts a comma wherever a multiple of three digits remains: 1234567 has 6 left after the 1 and 3
// left after the 4, giving 1,234,567.
std::string ThousandsText(int64_t value)
{
  // "###,###": no digit at all for 0.
  std::string digits = value > 0 ? std::to_string(value) : "";
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return out;
}

} // namespace

bool ConfirmAviMemory(int64_t frameBytes, int32_t count)
{
  // One frame is left out of the sum, so a single frame never asks. With 921600 bytes a frame and
  // 101 frames the need is 92160000 bytes, shown as 87 MB since the division drops the fraction.
  const int64_t need = frameBytes * (int64_t{count} - 1);
  if (need < 0 || static_cast<uint64_t>(need) <= PhysicalMemoryBytes())
    return true;
  const std::string text = "Unsufficient memory to load AVI file. You need at least " +
                           ThousandsText(need / 1048576) +
                           " MB of RAM to load whole file.\rPlease try to load the file "
                           "partially or add some physical memory into your computer.\r\rDo "
                           "you want to proceed anyway?";
  // No is the default button, and only an explicit Yes lets the load go on.
  return MessageBox(text, "Warning", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
}

// ---- Construction -----------------------------------------------------------------------

TSprite::TSprite(TVistamorScene* scene) : TSprite(scene, scene) {}

// The sprite starts with collections of its own, and the two Ref pointers aim at them until
// ShareCollectionsOf redirects them. The motion may belong to a different motion scene than the
// sprite's Scene.
TSprite::TSprite(TVistamorScene* scene, TMotionScene* motionScene)
    : Motion(std::make_unique<TMoving>(motionScene, this)), Scene(scene), Id(NewObjectId()),
      OwnFrames(std::make_unique<TCollection<TFrame>>()),
      OwnAppearances(std::make_unique<TCollection<TStartAndFinish>>()), FramesRef(OwnFrames.get()),
      AppearancesRef(OwnAppearances.get())
{
}

TSprite::~TSprite()
{
  // Frames look at their sprite while they are freed (the scene's media player).
  if (OwnFrames)
    OwnFrames->Clear();
}

// Makes this sprite work on the frames and appearances of source and frees its own. Only plain
// pointers are kept, so the collections of source must outlive their use here, and source must not
// be this sprite.
void TSprite::ShareCollectionsOf(TSprite& source)
{
  FramesRef = &source.Frames();
  AppearancesRef = &source.Appearances();
  OwnFrames.reset();
  OwnAppearances.reset();
}

// Picks how much state an undo record carries: none for an added frame, one frame, the appearance
// state, or the whole sprite by default. A record that restores something has to be made before
// the change, while uaRemoveFrame needs the frame to be in the list already because its id is read
// here.
void TSprite::RecordUndo(const char* caption, int32_t action, uint8_t replace, int32_t index)
{
  switch (action) {
  case uaRemoveFrame: // an added frame: its own id
    AddUndoRecord(1, caption, replace, index, Frames()[index]->Id, action);
    break;
  case uaRestoreFrame: {
    TFrame* frame = Frames()[index];
    AddUndoRecord(1, caption, replace, index, Id, action,
                  [frame](TStream& stream) { frame->WriteToStream(stream); });
    break;
  }
  case uaRestoreAppearance:
    AddUndoRecord(1, caption, replace, index, Id, action,
                  [this](TStream& stream) { WriteAppearanceState(stream); });
    break;
  default:
    AddUndoRecord(1, caption, replace, index, Id, action,
                  [this](TStream& stream) { WriteToStream(stream); });
    break;
  }
}

TMotionScene* TSprite::MotionScene() const
{
  return Scene;
}

int32_t TSprite::FrameCount() const
{
  return Frames().Count();
}

TFrameMetrics TSprite::FrameMetrics(int32_t index) const
{
  const TFrame& f = *Frames()[index];
  return {f.Width, f.Height, f.Duration};
}

// An index outside the list shows the last frame, and an empty sprite gives -1, which FrameAt
// turns into null. SetCurrentFrame treats a bad index differently and goes to frame 0.
int32_t TSprite::GetCurrentFrame() const
{
  const int32_t count = FrameCount();
  if (CurrentFrame < 0 || CurrentFrame >= count)
    return count - 1;
  return CurrentFrame;
}

void TSprite::SetCurrentFrame(int32_t n)
{
  CurrentFrame = (n < 0 || n >= FrameCount()) ? 0 : n;
}

TFrame* TSprite::FrameAt(int32_t index) const
{
  return (index >= 0 && index < Frames().Count()) ? Frames()[index] : nullptr;
}

TFrame* TSprite::ShownFrame() const
{
  return FrameAt(GetCurrentFrame());
}

TFrame& TSprite::CheckedFrame(int32_t index) const
{
  return *Frames()[index]; // an invalid index raises
}

TFrame* TSprite::AddFrame()
{
  return Frames().Add(std::make_unique<TFrame>(this));
}

// Adds the range without an undo record, unlike AddAppearance. Both ends belong to the range, as
// IsHiddenAtStep compares them.
TStartAndFinish* TSprite::AddAppearanceRange(int32_t start, int32_t end)
{
  TStartAndFinish* a = Appearances().Add(std::make_unique<TStartAndFinish>(this));
  a->StartStep = start;
  a->EndStep = end;
  return a;
}

std::unique_ptr<TEffectSprite> TSprite::CreateEffectSprite()
{
  return TEffectSprite::CreateFrom(*this);
}

// ---- Frame commands ---------------------------------------------------------------------

namespace {

void ApplyText(TFrame& f, const std::string& text, const TTextAttributes& a)
{
  f.Text = text;
  f.TextCharset = a.Charset;
  f.TextColor = a.TextColor;
  f.FontHeight = a.FontHeight;
  f.FontName = a.FontName;
  f.FontPitch = a.FontPitch;
  f.FontStyle = a.FontStyle;
  f.TextBackColor = a.BackColor;
  f.TextEffect = a.TextEffect;
  f.ShadowWidth = a.ShadowWidth;
  f.ShadowDirection = a.ShadowDirection;
  f.ShadowColor = a.ShadowColor;
  f.ExtrusionWidth = a.ExtrusionWidth;
  f.ExtrusionAngle = a.ExtrusionAngle;
  f.ExtrusionColor = a.ExtrusionColor;
}

} // namespace

int32_t TSprite::AddTextFrame(const std::string& text, const TTextAttributes& attributes,
                              TBitmap& bitmap, uint8_t transparent, TColor transparentColor)
{
  CurrentFrame = 0;
  TFrame* f = AddFrame();
  f->SetPicture(bitmap, transparent, transparentColor, -1, -1);
  ApplyText(*f, text, attributes);
  f->Kind = fkText;
  // Recorded after the frame is in place, because the record names the new frame by its id.
  RecordUndo("Add Text String", uaRemoveFrame, 0, Frames().Count() - 1);
  return Frames().Count() - 1;
}

int32_t TSprite::Add3DTextFrame(const T3DTextSettingsRecord& settings, TBitmap& bitmap,
                                TColor transparentColor, uint8_t transparent)
{
  CurrentFrame = 0;
  TFrame* f = AddFrame();
  f->SetPicture(bitmap, transparent, transparentColor, -1, -1);
  f->Kind = fkText3D;
  f->Settings3D[0] = settings;
  RecordUndo("Add 3D Text", uaRemoveFrame, 0, Frames().Count() - 1);
  return Frames().Count() - 1;
}

void TSprite::ReplaceFramePicture(int32_t index, const std::string& fileName,
                                  TColor transparentColor, uint8_t transparent)
{
  CurrentFrame = 0;
  TFrame& f = CheckedFrame(index);
  // The index has been checked by now, so an invalid one raises before a record is made. The
  // record has to hold the old picture, hence its place before SetPicture.
  RecordUndo("Change Picture", uaRestoreFrame, 1, index);
  TBitmap picture;
  const TLoadedPicture loaded = LoadPictureFile(fileName, picture);
  if (!loaded.Loaded)
    return;
  // A GIF brings its own transparency, and the arguments apply to the other formats only.
  if (loaded.FromGif)
    f.SetPicture(picture, loaded.GifTransparent ? 1 : 0, loaded.GifTransparentColor, -1, -1);
  else
    f.SetPicture(picture, transparent, transparentColor, -1, -1);
  f.FileName = fileName;
  f.Kind = fkPicture;
}

void TSprite::ChangeTextFrame(int32_t index, const std::string& text,
                              const TTextAttributes& attributes, TBitmap& bitmap,
                              uint8_t transparent, TColor transparentColor)
{
  CurrentFrame = 0;
  TFrame& f = CheckedFrame(index);
  RecordUndo("Change Text", uaRestoreFrame, 1, index);
  f.SetPicture(bitmap, transparent, transparentColor, -1, -1);
  ApplyText(f, text, attributes);
  f.Kind = fkText;
  f.Settings3DSelector = 0;
}

// Replaces the picture and settings of a 3D text frame. Unlike ChangeTextFrame, an index out of
// range is ignored quietly instead of raising.
void TSprite::Change3DTextFrame(int32_t index, const T3DTextSettingsRecord& a,
                                TColor transparentColor, uint8_t transparent, TBitmap& bitmap,
                                int32_t mode, const T3DTextSettingsRecord& b)
{
  CurrentFrame = 0;
  if (index < 0 || index >= Frames().Count())
    return;
  TFrame& f = *Frames()[index];
  RecordUndo("Change 3D Text", uaRestoreFrame, 1, index);
  f.SetPicture(bitmap, transparent, transparentColor, -1, -1);
  f.Kind = fkText3D;
  // With the selector set, the two settings slots are separate: mode 0 stores a in slot 0, mode 1
  // stores b in slot 1, and mode 2 stores a in both. With the selector clear, both slots take a,
  // and mode and b are not used.
  if (f.Settings3DSelector) {
    if (mode == 0 || mode == 2)
      f.Settings3D[0] = a;
    if (mode == 1)
      f.Settings3D[1] = b;
    if (mode == 2)
      f.Settings3D[1] = a;
  } else {
    f.Settings3D[0] = a;
    f.Settings3D[1] = a;
  }
}

void TSprite::DeleteFrame(int32_t index)
{
  CurrentFrame = 0;
  (void)CheckedFrame(index);
  // The frame is written to the record while it still exists; Delete then takes it out of the
  // list.
  RecordUndo("Delete Frame", uaRestoreFrame, 0, index);
  Frames().Delete(index);
}

// Returns the index of the last frame added, or -1 when none was, which includes an unknown
// extension. The transparency arguments do not reach GIF files, which use their own.
int32_t TSprite::AddFramesFromFile(const std::string& fileName, uint8_t transparent,
                                   bool keepSource, int32_t count, int32_t first,
                                   TColor transparentColor)
{
  CurrentFrame = 0;
  const std::string ext = UpperExtension(fileName);
  if (ext == ".BMP") {
    TBitmap picture;
    picture.LoadFromFile(fileName);
    TFrame* f = AddFrame();
    f->SetPicture(picture, transparent, transparentColor, -1, -1);
    f->FileName = fileName;
    f->Kind = fkPicture;
    RecordUndo("Add .BMP picture", uaRemoveFrame, 0, Frames().Count() - 1);
    return Frames().Count() - 1;
  }
  if (ext == ".GIF")
    return AddGifFrames(fileName, keepSource, count, first);
  if (ext == ".JPG") {
    // Here the whole sprite is recorded before the frame is added, where the BMP branch records
    // only the new frame's id afterwards.
    RecordUndo("Add .JPG Image", uaReadSprite);
    TJPEGImage jpeg;
    jpeg.SetFileName(fileName);
    TFrame* f = AddFrame();
    f->SetPictureSource(&jpeg, transparent, transparentColor, -1, -1);
    f->FileName = fileName;
    f->Kind = fkPicture;
    return Frames().Count() - 1;
  }
  if (ext == ".AVI")
    return AddAviFrames(fileName, transparent, keepSource, count, first, transparentColor);
  return -1;
}

int32_t TSprite::AddGifFrames(const std::string& fileName, bool keepSource, int32_t count,
                              int32_t first)
{
  RecordUndo("Add .GIF Frame", uaReadSprite);
  // The file, the pictures drawn from it and their display copies share one budget.
  TPictureBudgetScope budget;
  auto gif = std::make_unique<TGifFile>();
  gif->LoadFromFile(fileName);
  const TGifSubImage* firstImage = gif->GetSubImage(std::max(first, 1));
  // The whole file becomes one frame that plays itself. Transparency is read from its first image
  // before the move, since the frame source owns the file afterwards.
  if (keepSource) {
    const TGifSubImage* one = gif->GetSubImage(1);
    const uint8_t transparent = one && one->Transparent ? 1 : 0;
    const TColor colour = one ? one->GetTransparentColor() & 0xFFFFFF : 0;
    TFrame* f = AddFrame();
    f->SetPictureSource(std::make_unique<TGifFrameSource>(std::move(gif)), transparent, colour, -1,
                        -1);
    f->FileName = fileName;
    f->Kind = fkPicture;
    return Frames().Count() - 1;
  }

  const int32_t images = gif->FrameCount();
  if (first < 1)
    first = 1;
  // count becomes the distance from first to the last image, and the loop includes both ends: with
  // 5 images, first 1 and count 0, count becomes 4 and images 1 to 5 are added. A first past the
  // end, such as 7 of 5, makes count -2, so the loop adds nothing and the result is -1.
  if (count <= 0)
    count = images - first;
  if (int64_t{first} + count > int64_t{images} - 1)
    count = images - first;
  const uint8_t transparent = firstImage && firstImage->Transparent ? 1 : 0;
  const TColor colour = firstImage ? firstImage->GetTransparentColor() & 0xFFFFFF : 0;
  const int32_t interval = Scene ? Scene->Timer.Interval() : 0;
  const HWND notify = Scene ? Scene->NotifyWindow : nullptr;

  SendMessage(notify, WM_SHOWPROGRESS, 0, 1);
  // The progress ends also when a picture cannot be had.
  struct TProgressEnd {
    HWND Notify;
    ~TProgressEnd() { SendMessage(Notify, WM_SHOWPROGRESS, 1, 1); }
  } progressEnd{notify};
  int32_t last = -1;
  TBitmap composed(0, 0, pf24bit);
  for (int32_t i = first; i <= first + count; ++i) {
    // A GIF image may cover only part of the picture and build on the one before. The first is
    // therefore drawn by number, and each later one goes onto the same bitmap in sequence.
    if (i == first)
      gif->DrawFrame(first, composed);
    else
      gif->DrawNextFrame(composed);
    TFrame* f = AddFrame();
    f->SetPicture(composed, transparent, colour, -1, -1);
    f->FileName = fileName;
    f->Kind = fkPicture;
    const TGifSubImage* image = gif->GetSubImage(i);
    f->Duration = GifFrameDuration(image ? image->GetDelay() : 0, interval);
    last = Frames().Count() - 1;
    SendMessage(notify, WM_SHOWPROGRESS, i, first + count - 1);
    // Tested after the frame is complete, so cancelling keeps the frames added so far, and the
    // index of the last one is returned.
    if (CancelRequested)
      break;
  }
  return last;
}

// With keepSource the film stays open as the source of a single frame; otherwise each film frame
// is copied into a frame of its own. Returns the last index added, or -1 when the file cannot be
// opened or the memory question is declined.
int32_t TSprite::AddAviFrames(const std::string& fileName, uint8_t transparent, bool keepSource,
                              int32_t count, int32_t first, TColor transparentColor)
{
  if (keepSource) {
    RecordUndo("Add .AVI Frame", uaReadSprite);
    auto avi = OpenAviSource(fileName);
    if (!avi)
      return -1;
    TFrame* f = AddFrame();
    f->SetPictureSource(std::move(avi), transparent, transparentColor, -1, -1);
    f->FileName = fileName;
    return Frames().Count() - 1;
  }
  auto avi = OpenAviSource(fileName);
  if (!avi)
    return -1;
  // -1 stands for a default here: the first frame, and one frame in all.
  if (first == -1)
    first = 1;
  if (count == -1)
    count = 1;
  if (!ConfirmAviMemory(avi->FrameBitmapSize(first), count))
    return -1;
  // In this branch the record waits until the file is open and the user has agreed, so a refusal
  // leaves no undo entry.
  RecordUndo("Add .AVI Frame", uaReadSprite);
  const HWND notify = Scene ? Scene->NotifyWindow : nullptr;
  const int32_t interval = Scene ? Scene->Timer.Interval() : 0;
  avi->SetPlayer(nullptr);
  SendMessage(notify, WM_SHOWPROGRESS, 0, 1);
  int32_t last = -1;
  for (int32_t n = first; n < first + count; ++n) {
    TFrame* f = AddFrame();
    TBitmap picture;
    // A frame that cannot be read stays without picture.
    if (avi->DrawFrame(n, picture))
      f->SetPicture(picture, transparent, transparentColor, -1, -1);
    f->FileName = fileName;
    f->Kind = fkPicture;
    // When the timer interval or the film's rate is zero, the frame keeps the duration it was
    // created with.
    f->Duration = AviFrameDuration(interval, avi->FramesPerSecond(), f->Duration);
    last = Frames().Count() - 1;
    if (CancelRequested)
      break;
    SendMessage(notify, WM_SHOWPROGRESS, n, first + count - 1);
  }
  SendMessage(notify, WM_SHOWPROGRESS, 1, 1);
  return last;
}

// ---- Appearance commands ----------------------------------------------------------------

TStartAndFinish* TSprite::AddAppearance()
{
  RecordUndo("Add Appearance", uaRestoreAppearance);
  return Appearances().Add(std::make_unique<TStartAndFinish>(this));
}

void TSprite::DeleteAppearance(int32_t n)
{
  RecordUndo("Delete Appearance", uaRestoreAppearance);
  (void)Appearances()[n]; // an invalid index raises after the record, as the editor expects
  Appearances().Delete(n);
}

void TSprite::SetMoveWhileHidden(uint8_t value)
{
  if (value == MoveWhileHidden)
    return;
  RecordUndo("Sprite's Moving when it appearances", uaRestoreAppearance);
  MoveWhileHidden = value;
}

// ---- Per tick ---------------------------------------------------------------------------

void TSprite::InvalidateLastPosition()
{
  // Makes the next area query and redraw test see a change: the held rectangle is dropped, the
  // stored X is shifted by one, and Changed is set. The shift is done in 64 bits and clamped, so
  // it cannot overflow at the largest coordinate.
  HeldIn = 0;
  Motion->PositionX = ClampInt(int64_t{Motion->PositionX} + 1);
  Motion->Changed = 1;
}

bool TSprite::CurrentStepIsHiddenFixed()
{
  if (Motion->Steps.Count() == 0)
    return false;
  const TMovingStep& s = *Motion->Steps[Motion->GetCurrentStep()];
  return s.Kind == mkFixed && s.Hidden != 0;
}

bool TSprite::UsesEffectSprites()
{
  // Relies on the order of the motion kinds: those numbered above mkFixed are played through
  // effect sprites. The count is tested first because a motion without steps has no current step
  // to look at.
  return Motion->Steps.Count() > 0 && Motion->Steps[Motion->GetCurrentStep()]->Kind > mkFixed;
}

// Works out visibility for the scene's current step and is more than a query: it can advance frame
// sources, reset the motion, mark a change and clear Hidden. DrawStep and SkipStep return before
// calling it while Hidden is set, so a hidden sprite comes back through a call made outside them.
bool TSprite::IsHiddenAtStep()
{
  const int32_t step = Scene ? Scene->CurrentStep : 1;
  // A sprite without ranges is always within its time. With ranges 10 to 20 and 40 to 50 it shows
  // at step 20, is hidden at 21 and shows again at 40.
  bool hidden = Appearances().Count() > 0;
  for (const auto& a : Appearances()) {
    if (a->StartStep <= step && step <= a->EndStep)
      hidden = false;
    if (a->StartStep == step)
      for (const auto& f : Frames())
        f->AdvanceSource(1);
  }
  // Motion, frame and source timing go back to the start while the sprite is out of its ranges, so
  // its next appearance begins afresh. With MoveWhileHidden set, they are left as they are.
  if (hidden && MoveWhileHidden == 0) {
    HeldIn = 0;
    Motion->ResetProgress();
    TicksShown = 0;
    CurrentFrame = 0;
    for (const auto& f : Frames())
      f->SourceTicks = 0;
  }
  if (CurrentStepIsHiddenFixed())
    hidden = true;
  // A negative repeat count sets no limit. With a count of 0 the sprite is hidden once PassCount
  // reaches 1, with 2 once it reaches 3.
  const int32_t repeat = PassMotion().RepeatCount;
  if (Scene && repeat >= 0 && repeat < Scene->PassCount)
    hidden = true;
  // Only a switch between hidden and shown forces a change mark; HiddenNow remembers the last
  // answer for this comparison.
  if (hidden != (HiddenNow != 0)) {
    InvalidateLastPosition();
    if (!hidden)
      Hidden = 0;
  }
  HiddenNow = hidden ? 1 : 0;
  return hidden;
}

// Gives the area of the shown frame at the motion's position, and reuses it while the scene's hold
// value is the same non-zero number. A hold of 0 turns the reuse off.
TRect TSprite::GetScreenRect()
{
  const uint64_t hold = Scene ? Scene->ScreenRectHold : 0;
  if (hold != 0 && HeldIn == hold) {
    // What the query would do again: a query that does not advance sets these two marks
    // and nothing else that has changed since the first.
    Motion->Changed = HeldChanged;
    if (HeldChanged != 0)
      Motion->Redraw = 1;
    return HeldRect;
  }
  // Read before GetPosition, which can clear the mark; the comparison below needs the earlier
  // value.
  const uint8_t newStep = Motion->NewStep;
  const TPoint p = Motion->GetPosition(false);
  TRect r;
  if (FrameCount() == 0) {
    // A sprite without frames still gets an area of one pixel, so the rectangle is not empty.
    r = Rect(p.X, p.Y, ClampInt(int64_t{p.X} + 1), ClampInt(int64_t{p.Y} + 1));
  } else {
    const TFrameMetrics m = FrameMetrics(GetCurrentFrame());
    // Size is frame size times scale: an 80 by 40 frame at (100, 50) with scale 1.5 covers (100,
    // 50) to (220, 110). The sums are made in 64 bits and clamped, so a far position cannot wrap
    // round.
    r = Rect(p.X, p.Y, ClampInt(int64_t{p.X} + RoundInt(m.Width * Motion->ScaleX)),
             ClampInt(int64_t{p.Y} + RoundInt(m.Height * Motion->ScaleY)));
  }
  // A Random step that drew its position at this query marks a change that the next query
  // does not: that one is asked again.
  const bool drewTarget = newStep != 0 && Motion->NewStep == 0;
  HeldIn = drewTarget ? 0 : hold;
  HeldRect = r;
  HeldChanged = Motion->Changed;
  return r;
}

void TSprite::SetVisible(bool flag)
{
  Placed = flag ? 1 : 0;
  if (flag && Drawn)
    KeepDrawnRect();
}

void TSprite::DrawStep(TBitmap& target, bool drawOnly)
{
  // Set even for a hidden sprite, so NewRect follows the motion while nothing is drawn.
  NewRect = GetScreenRect();
  if (Hidden)
    return;
  if (IsHiddenAtStep()) {
    Hidden = 1;
    return;
  }
  // With drawOnly the sprite is painted again where it was last drawn instead of at its new
  // position. The point is read before SetVisible, which may call KeepDrawnRect.
  const int32_t x = drawOnly ? DrawnRect.Left : NewRect.Left;
  const int32_t y = drawOnly ? DrawnRect.Top : NewRect.Top;
  Drawn = 1;
  if (Placed)
    SetVisible(true);
  // Drawn is already set here, so a sprite without frames counts as handled for this step although
  // it paints nothing.
  if (FrameCount() == 0 || CurrentStepIsHiddenFixed())
    return;
  // A frame that fails to draw is left out, and the rest of the step goes on.
  try {
    if (TFrame* f = ShownFrame())
      f->DrawTo(target, x, y, Motion->ScaleX, Motion->ScaleY, Scene ? Scene->Width : 0,
                Scene ? Scene->Height : 0);
  } catch (...) {
  }
}

// Paints the shown frame at its drawn position, limited to clip. It changes no visibility or
// timing state, so it can be called several times in one step for different areas.
void TSprite::DrawPart(TBitmap& target, const TRect& clip)
{
  if (Hidden || FrameCount() == 0 || CurrentStepIsHiddenFixed())
    return;
  try {
    if (TFrame* f = ShownFrame())
      f->DrawTo(target, DrawnRect.Left, DrawnRect.Top, Motion->ScaleX, Motion->ScaleY, clip);
  } catch (...) {
  }
}

void TSprite::MoveToNextFrame()
{
  const int32_t next = GetCurrentFrame() + 1;
  CurrentFrame = next >= FrameCount() ? 0 : next;
}

// Does the bookkeeping of a step without painting: visibility, area and frame time. It does not
// ask animated sources whether they have finished, as NextFrame does, but counts every frame by
// its Duration.
void TSprite::SkipStep()
{
  if (Hidden || FrameCount() == 0)
    return;
  if (IsHiddenAtStep()) {
    Hidden = 1;
    return;
  }
  NewRect = GetScreenRect();
  Drawn = 1;
  if (Placed)
    SetVisible(true);
  LastFrame = GetCurrentFrame();
  ++TicksShown;
  // With a Duration of 4 the frame stays for ticks 1 to 3, and the fourth moves on and restarts
  // the count.
  if (TicksShown >= FrameMetrics(GetCurrentFrame()).Duration) {
    TicksShown = 0;
    MoveToNextFrame();
  }
}

// Moves on when the shown frame has had its time: a looping GIF after a full loop, a film after it
// wraps, other frames after Duration ticks. The result is true only when a GIF or film ended; a
// plain frame change returns false.
bool TSprite::NextFrame()
{
  if (FrameCount() == 0)
    return false;
  LastFrame = GetCurrentFrame();
  TFrame* frame = FrameAt(LastFrame);
  bool result = false;
  TGifFile* gif = frame && frame->HasSource ? frame->GifSource() : nullptr;
  if (gif && !GifAnimates(*gif))
    gif = nullptr; // never loops: timed like a plain frame
  TAviFrameSource* avi = frame && frame->HasSource ? frame->AviSource() : nullptr;
  if (gif) {
    if (!gif->TakeLooped())
      return false;
    TicksShown = 0;
    MoveToNextFrame();
    try {
      // Draws the first image into the display copy again, so that the GIF starts from its
      // beginning when its turn comes round.
      gif->DrawFrame(1, *frame->Display);
    } catch (...) {
    }
    result = true;
  } else if (avi) {
    if (!avi->TakeWrapped())
      return false;
    TicksShown = 0;
    MoveToNextFrame();
    result = true;
  } else {
    ++TicksShown;
    if (TicksShown < FrameMetrics(LastFrame).Duration)
      return false;
    TicksShown = 0;
    MoveToNextFrame();
  }
  TFrame* shown = ShownFrame();
  // A film that has just become the shown frame starts at its first picture. A sprite with a
  // single frame does not get here, because its current frame equals LastFrame.
  if (GetCurrentFrame() != LastFrame && shown && shown->HasSource) {
    if (TAviFrameSource* next = shown->AviSource()) {
      IMediaPlayer* player = next->Player();
      try {
        next->DrawFrame(1, *shown->Image);
      } catch (...) {
      }
      // The player is put back after the draw, and taking the wrapped mark discards a stale one
      // that would end the film at the next call.
      next->SetPlayer(player);
      next->TakeWrapped();
    }
  }
  return result;
}

// With checkOnly it only reads the change mark. Otherwise it also advances the shown frame's
// source, so repeated calls in one tick would run the animation too fast.
bool TSprite::NeedsRedraw(bool checkOnly)
{
  if (FrameCount() == 0)
    return false;
  if (checkOnly)
    return Motion->Changed != 0;
  TFrame* f = ShownFrame();
  if (f && f->HasSource && !Hidden)
    f->AdvanceSource(-1);
  const bool redraw = Motion->Changed != 0 || UsesEffectSprites() || (f && f->ImageChanged);
  // Stores the verdict in Changed, so a later checkOnly call also sees changes that came from
  // effect steps or a new source picture.
  if (redraw)
    Motion->Changed = 1;
  return redraw;
}

// Frees the bitmap memory of the frames but keeps the frames themselves. The display copy is
// touched only if it has been made, so releasing does not create one first.
void TSprite::ReleaseImages()
{
  for (const auto& f : Frames()) {
    if (TMinGDIBitmap* copy = f->Display.Made())
      copy->Release();
    f->Image->Release();
    f->Mask->Release();
    // Cached GIF pictures are built again from the raster when needed.
    if (TGifFile* gif = f->GifSource(); gif && ToolhelpAvailable)
      for (const auto& image : gif->Frames)
        image->CachedBitmap.reset();
  }
}

} // namespace vm
