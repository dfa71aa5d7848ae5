#include "engine/Scene.h"

#include "engine/Blit.h"
#include "engine/ChangedRects.h"
#include "engine/DrawingRoutines.h"
#include "engine/EffectSprite.h"
#include "engine/MotionMath.h"
#include "engine/Random.h"
#include "engine/Undo.h"
#include "engine/codecs/Cancel.h"
#include "engine/imaging/Resample.h"
#include "engine/utils/Utils.h"
#include "platform/MediaPlayer.h"
#include "platform/SystemInfo.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace vm {

bool PaletteDisplay = false;

namespace {

// Free-resource percentage below which composition is skipped.
constexpr int ComposeThreshold = 11;

TPoint ScreenSize()
{
  if (QGuiApplication::instance())
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QSize s = screen->size();
      if (s.width() > 0 && s.height() > 0)
        return {s.width(), s.height()};
    }
  return {640, 480};
}

TRect Union(const TRect& a, const TRect& b)
{
  TRect r;
  UnionRect(r, a, b);
  return r;
}

// True when there are many changed rectangles and, cut to the picture, they add up to more
// than twice its area.
bool CoverMostOf(const std::vector<TRect>& rects, int width, int height)
{
  constexpr std::size_t Many = 64;
  if (rects.size() < Many || width <= 0 || height <= 0)
    return false;
  const TRect picture = Rect(0, 0, width, height);
  int64_t sum = 0;
  for (const TRect& r : rects) {
    TRect in;
    if (IntersectRect(in, r, picture))
      sum += int64_t{in.Width()} * in.Height();
  }
  return sum > 2 * int64_t{width} * height;
}

// The union of the two equals the composed rectangle.
bool WhollyInside(const TRect& inner, const TRect& outer)
{
  return Union(inner, outer) == outer;
}

// Frames played from a GIF or AVI source change their pictures while the scene plays.
bool HasAnimatedFrames(const TSprite& sprite)
{
  for (const auto& f : sprite.Frames())
    if (f->HasSource)
      return true;
  return false;
}

} // namespace

TVistamorScene::TVistamorScene(HWND ownerWindow)
    : BackgroundPicture(100, 100, pfDevice), BackgroundBitmap(100, 100, pfDevice),
      WorkBitmap(100, 100, pfDevice), Owner(ownerWindow)
{
  const TPoint size = ScreenSize();
  Width = size.X;
  Height = size.Y;
  Timer.SetEnabled(false);
  Timer.SetInterval(TimerInterval);
  Timer.OnTimer = [this] { TimerTick(this); };
  RandSeed(static_cast<uint64_t>(MonotonicMicroseconds()));
}

TVistamorScene::~TVistamorScene()
{
  Timer.SetEnabled(false);
  Timer.OnTimer = nullptr;
  if (MediaPlayer) {
    try {
      MediaPlayer->Close();
    } catch (...) {
    }
  }
  Sprites.Clear();
  if (AudioFiles.Count() > 0)
    StopAudioPlayer(MediaPlayer);
  AudioFiles.Clear();
}

TSprite* TVistamorScene::AddSprite(int32_t& index)
{
  index = Sprites.Count();
  TSprite* sprite = Sprites.Add(std::make_unique<TSprite>(this));
  sprite->Name = "Sprite " + std::to_string(index + 1);
  AddUndoRecord(2, "Add Sprite", 0, index, sprite->Id, uaRemoveSprite);
  return sprite;
}

void TVistamorScene::DeleteSprite(int32_t index)
{
  TSprite* sprite = Sprites[index]; // an invalid index raises before anything is recorded
  AddUndoRecord(2, "Delete Sprite", 0, index, 0, uaRestoreSprite,
                [sprite](TStream& stream) { sprite->WriteToStream(stream); });
  Sprites.Delete(index);
}

TAudioFile* TVistamorScene::AddAudioFile()
{
  TAudioFile* track = AudioFiles.Emplace(&AudioFiles);
  track->HasPlayer = MediaPlayer ? 1 : 0;
  AddUndoRecord(4, "Add audio file", 0, 0, track->Id, uaRemoveAudioFile);
  return track;
}

void TVistamorScene::DeleteAudioFile(int32_t index)
{
  if (index < 0 || index >= AudioFiles.Count())
    return;
  TAudioFile* track = AudioFiles[index];
  AddUndoRecord(4, "Delete audio file", 0, index, 0, uaInsertAudioFile,
                [track](TStream& stream) { track->WriteToStream(stream); });
  if (track->Playing)
    StopAudioPlayer(MediaPlayer);
  AudioFiles.Delete(index);
}

std::vector<TEffectSprite*> TVistamorScene::CurrentEffectSprites(TSprite& sprite)
{
  std::vector<TEffectSprite*> out;
  if (!sprite.UsesEffectSprites())
    return out;
  TMoving& m = *sprite.Motion;
  for (const auto& e : m.Steps[m.GetCurrentStep()]->EffectSprites)
    out.push_back(e.get());
  return out;
}

// ---- Playback ---------------------------------------------------------------------------

void TVistamorScene::SetRepeatCount(int32_t n)
{
  RepeatCount = n;
  PassesLeft = n < 0 ? 1 : ClampInt(int64_t{n} + 1);
  PassCount = 0;
}

void TVistamorScene::Play()
{
  SetRepeatCount(RepeatCount);
  InTick = 0;
  Timer.SetEnabled(true);
  TickCount = 0;
}

void TVistamorScene::Stop()
{
  Timer.SetEnabled(false);
  ReleaseImages();
  SetRepeatCount(RepeatCount);
  TickCount = 0;
}

void TVistamorScene::ReleaseImages()
{
  for (const auto& s : Sprites)
    s->ReleaseImages();
}

void TVistamorScene::TimerTick(const void* sender)
{
  (void)sender;
  if (PassesLeft == 0 || InTick)
    return;
  InTick = 1;
  try {
    Tick();
  } catch (...) {
    // A failing step must not stop the player for good: the guard is cleared below, and the
    // next step repaints everything, as the picture may be half drawn.
    BackgroundDrawn = 0;
    for (const auto& s : Sprites)
      s->InvalidateLastPosition();
  }
  PostMessage(NotifyWindow, WM_STEPDONE, 0, 0);
  ++TickCount;
  InTick = 0;
  DrawOnly = 0;
}

void TVistamorScene::PlayAudio()
{
  PlayAudioStep(AudioFiles, CurrentStep, MediaPlayer, NextAudioIndex);
  try {
    IMediaPlayer& player = *MediaPlayer;
    for (const auto& s : Sprites)
      if (!s->Hidden)
        for (const auto& f : s->Frames())
          if (TAviFrameSource* avi = f->HasSource ? f->AviSource() : nullptr)
            avi->SetPlayer(MediaPlayer);
    for (const auto& s : Sprites) {
      if (!s->NeedsRedraw(true))
        continue;
      TFrame* f = s->ShownFrame();
      TAviFrameSource* avi = f && f->HasSource ? f->AviSource() : nullptr;
      if (avi && !avi->SoundFile().empty() && s->Hidden) {
        avi->SetPlayer(nullptr);
        if (player.FileName() == avi->SoundFile())
          player.Stop();
      }
    }
  } catch (...) {
  }
}

void TVistamorScene::Tick()
{
  const bool drawOnly = DrawOnly != 0;
  if (!drawOnly && SoundOn && MediaPlayer)
    PlayAudio();

  // Advance.
  for (const auto& s : Sprites) {
    if (!s->UsesEffectSprites()) {
      s->Drawn = 0;
      s->IsHiddenAtStep();
      s->SetVisible(false);
      s->Motion->GetPosition(!drawOnly);
    } else if (!drawOnly) {
      for (TEffectSprite* e : CurrentEffectSprites(*s)) {
        e->Drawn = 0;
        e->IsHiddenAtStep();
        e->SetVisible(false);
        e->Motion->GetPosition(true);
      }
    }
  }

  // Nothing below moves a sprite before it is drawn, or after (the drawing itself may hide
  // it, which lets go of its area).
  struct THold {
    uint64_t& Hold;
    ~THold() { Hold = 0; }
  } hold{ScreenRectHold};
  ScreenRectHold = ++HoldsGiven;

  // Dirty rectangles: where each changed sprite was and where it goes.
  std::vector<TRect> rects;
  std::vector<const TSprite*> redrawn;
  // Whether every sprite is a plain one that is shown and redrawn this step.
  bool allRedrawn = true;
  // Still sprites drawn stretched may be drawn only where something changed, instead of the
  // changed areas growing to take them whole: a stretch covers up to the whole scene, and a
  // small sprite moving over it would have the whole of it drawn every step. (With a palette
  // display the canvas draws; there they are drawn whole, as before.)
  const bool partsAllowed = !drawOnly && !PaletteDisplay;
  std::vector<uint8_t> still(static_cast<std::size_t>(Sprites.Count()), 0);
  int32_t at = 0;
  for (const auto& s : Sprites) {
    const bool plain = !s->UsesEffectSprites();
    if (!s->NeedsRedraw(drawOnly) || s->Hidden) {
      allRedrawn = false;
      if (partsAllowed && plain && !s->Hidden &&
          (s->Motion->ScaleX != 1.0 || s->Motion->ScaleY != 1.0))
        still[static_cast<std::size_t>(at)] = 1;
      ++at;
      continue;
    }
    ++at;
    allRedrawn = allRedrawn && plain;
    if (plain) {
      rects.push_back(s->GetDrawnRect());
      rects.push_back(s->GetScreenRect());
    } else if (!drawOnly) {
      for (TEffectSprite* e : CurrentEffectSprites(*s)) {
        if (!e->NeedsRedraw(false) || e->Hidden)
          continue;
        redrawn.push_back(e);
        rects.push_back(e->GetDrawnRect());
        rects.push_back(e->GetScreenRect());
      }
    }
  }

  // Merge until nothing changes, so that every sprite lies wholly inside one rectangle. The
  // sprites do not move while the rectangles merge, so the areas the rectangles grow by are
  // taken once: for the first pass, and again for every later one (a Random step settles its
  // target at its first query, which must come where it always came).
  std::sort(redrawn.begin(), redrawn.end());
  // A still stretched sprite is drawn in parts where it stands as drawn last.
  const auto partly = [&](int32_t i, TSprite& s) {
    return still[static_cast<std::size_t>(i)] && s.GetScreenRect() == s.GetDrawnRect();
  };
  const auto growAreas = [&] {
    std::vector<TRect> out;
    int32_t i = -1;
    for (const auto& s : Sprites) {
      ++i;
      if (s->Hidden)
        continue;
      if (!s->UsesEffectSprites()) {
        const TRect area = drawOnly ? s->GetDrawnRect() : s->GetScreenRect();
        if (!partly(i, *s))
          out.push_back(area);
      } else if (!drawOnly) {
        for (TEffectSprite* e : CurrentEffectSprites(*s))
          if (!e->Hidden && !std::binary_search(redrawn.begin(), redrawn.end(), e))
            out.push_back(e->GetScreenRect());
      }
    }
    std::erase_if(out, [](const TRect& r) { return r.IsEmpty(); });
    return out;
  };
  const std::vector<TRect> firstAreas = growAreas();
  const std::vector<TRect> areas = growAreas();
  if (allRedrawn && CoverMostOf(rects, Width, Height)) {
    // Every sprite is drawn again and the changed areas add up to more than the picture: one
    // rectangle around all of them composes the same pixels (where no merged rectangle would
    // reach, nothing was and nothing comes but the background) without the merge, whose
    // cost grows faster than the number of sprites.
    TRect all;
    for (const std::vector<TRect>* list : {&std::as_const(rects), &firstAreas, &areas})
      for (const TRect& r : *list)
        if (!r.IsEmpty())
          all = all.IsEmpty() ? r : Union(all, r);
    rects.assign(all.IsEmpty() ? 0 : 1, all);
  } else {
    MergeChangedRects(rects, firstAreas, areas);
  }

  // Draw.
  if (!DirectMode)
    OwnerWindow = Owner;
  if (WorkBitmap.Width() != Width || WorkBitmap.Height() != Height)
    WorkBitmap.SetSize(std::max(Width, 0), std::max(Height, 0));
  // Full-screen play draws into the bitmap its window shows, like any other target.
  TBitmap* target = OutputBitmap;
  if (target) {
    if (!BackgroundDrawn) {
      if (PaletteDisplay && target->Palette().empty() && !BackgroundBitmap.Palette().empty())
        target->SetPalette(BackgroundBitmap.Palette());
      CopyArea(*target, 0, 0, BackgroundBitmap,
               Rect(0, 0, BackgroundBitmap.Width(), BackgroundBitmap.Height()));
    }
    // What the composition places, in drawing order, with the screen areas of this step (the
    // drawn areas when only drawing).
    Placeables.clear();
    int32_t i = -1;
    for (const auto& s : Sprites) {
      ++i;
      if (!s->UsesEffectSprites()) {
        if (!s->Hidden)
          Placeables.push_back(
              {s.get(), drawOnly ? TRect{} : s->GetScreenRect(), drawOnly, partly(i, *s)});
      } else if (!drawOnly) {
        for (TEffectSprite* e : CurrentEffectSprites(*s))
          if (!e->Hidden)
            Placeables.push_back({e, e->GetScreenRect(), false});
      }
    }
    // A 32-bit target of the scene's size is composed in place: copying the areas of the
    // working bitmap (32 bits too) over would give it the same pixels.
    const bool inPlace = !PaletteDisplay && target->Width() == Width &&
                         target->Height() == Height && !target->Empty() &&
                         BitsPerPixel(target->PixelFormat()) == 32 &&
                         BitsPerPixel(WorkBitmap.PixelFormat()) == 32;
    // A composed rectangle draws the sprites that lie wholly in it, and no two merged
    // rectangles intersect: so each sprite is looked at only where it may be drawn or
    // placed, in list order there, instead of every sprite for every rectangle. An empty
    // area lies in any rectangle: the next one composed.
    const TRectLocator holder(rects);
    const int32_t count = static_cast<int32_t>(rects.size());
    std::vector<std::vector<int32_t>> due(rects.size());
    const auto schedule = [&](int32_t index, int32_t after) {
      const TPlaceable& p = Placeables[static_cast<std::size_t>(index)];
      const TSprite& sprite = *p.Sprite;
      if (sprite.Hidden)
        return;
      int32_t next = count;
      const auto consider = [&](const TRect& area) {
        const int32_t at = area.IsEmpty() ? after + 1 : holder.Find(area);
        if (at > after)
          next = std::min(next, at);
      };
      if (!sprite.Drawn)
        consider(p.UseDrawn ? sprite.GetDrawnRect() : p.Screen);
      if (!sprite.Placed)
        consider(sprite.GetDrawnRect());
      if (next < count)
        due[static_cast<std::size_t>(next)].push_back(index);
    };
    // A sprite drawn in parts is looked at in every rectangle it meets.
    std::vector<int32_t> meeting;
    for (int32_t k = 0; k < static_cast<int32_t>(Placeables.size()); ++k) {
      if (!Placeables[static_cast<std::size_t>(k)].Partly) {
        schedule(k, -1);
        continue;
      }
      holder.FindMeeting(Placeables[static_cast<std::size_t>(k)].Screen, meeting);
      for (int32_t r : meeting)
        due[static_cast<std::size_t>(r)].push_back(k);
    }
    for (int32_t r = 0; r < count; ++r) {
      std::vector<int32_t>& looked = due[static_cast<std::size_t>(r)];
      std::sort(looked.begin(), looked.end());
      ComposeRect(rects[static_cast<std::size_t>(r)], inPlace ? *target : WorkBitmap,
                  inPlace ? nullptr : target, looked);
      for (int32_t k : looked)
        if (!Placeables[static_cast<std::size_t>(k)].Partly)
          schedule(k, r);
      std::vector<int32_t>().swap(looked);
    }
    BackgroundDrawn = 1;
  }
  Placeables.clear();

  // Count.
  if (!drawOnly) {
    ++CurrentStep;
    if (CurrentStep > StepsPerPass) {
      CurrentStep = 1;
      ++PassCount;
      if (RepeatCount >= 0)
        --PassesLeft;
    }
  }
}

void TVistamorScene::ComposeRect(const TRect& rect, TBitmap& work, TBitmap* target,
                                 const std::vector<int32_t>& candidates)
{
  if (FreeResourcesPercent() < ComposeThreshold || rect.IsEmpty())
    return;
  const bool drawOnly = DrawOnly != 0;
  TRect clip;
  const bool overlaps = IntersectRect(clip, rect, Rect(0, 0, Width, Height));
  if (overlaps && PaletteDisplay && !BackgroundBitmap.Palette().empty() &&
      work.Palette() != BackgroundBitmap.Palette())
    work.SetPalette(BackgroundBitmap.Palette());
  {
    // The background and the sprites go into work band by band. A sprite with animated
    // frames may redraw them when it is drawn (a shared frame another sprite already put in
    // the batch): what waits is done first.
    TBlitBatch batch(work);
    if (overlaps)
      CopyArea(work, clip.Left, clip.Top, BackgroundBitmap, clip);
    for (int32_t index : candidates) {
      const TPlaceable& p = Placeables[static_cast<std::size_t>(index)];
      TSprite& s = *p.Sprite;
      if (s.Hidden)
        continue;
      if (p.Partly) {
        if (overlaps)
          s.DrawPart(work, clip);
        continue;
      }
      if (!s.Drawn && WhollyInside(p.UseDrawn ? s.GetDrawnRect() : p.Screen, rect)) {
        if (HasAnimatedFrames(s))
          batch.Finish();
        s.DrawStep(work, drawOnly);
      }
      if (!s.Placed && WhollyInside(s.GetDrawnRect(), rect))
        s.SetVisible(true);
    }
  }
  if (overlaps && target)
    CopyArea(*target, clip.Left, clip.Top, work, clip);
}

void TVistamorScene::Rewind()
{
  NextAudioIndex = 0;
  CurrentStep = 1;
  for (const auto& s : Sprites) {
    s->Motion->ResetProgress();
    s->InvalidateLastPosition();
    s->TicksShown = 0;
    s->CurrentFrame = 0;
    for (const auto& f : s->Frames()) {
      f->SourceTicks = 0;
      if (TAviFrameSource* avi = f->AviSource())
        avi->SetPlayer(nullptr);
      f->AdvanceSource(1);
    }
  }
}

void TVistamorScene::SkipStep()
{
  for (const auto& s : Sprites) {
    if (s->UsesEffectSprites())
      continue;
    s->Drawn = 0;
    s->IsHiddenAtStep();
    s->SetVisible(false);
    s->Motion->GetPosition(true);
  }
  for (const auto& s : Sprites)
    if (!s->UsesEffectSprites() && !s->Hidden && !s->Drawn)
      s->SkipStep();
  ++CurrentStep;
  if (CurrentStep > StepsPerPass)
    CurrentStep = 1;
}

void TVistamorScene::SeekStep(int32_t n)
{
  Rewind();
  for (int32_t i = 2; i < n; ++i)
    SkipStep();
}

void TVistamorScene::DrawStepTo(bool exact, TBitmap& target)
{
  BackgroundDrawn = 0;
  for (const auto& s : Sprites) {
    s->Hidden = 0;
    s->InvalidateLastPosition();
  }
  TimerTick(nullptr);
  if (!OutputBitmap || target.Empty())
    return;
  const bool sameSize =
      target.Width() == OutputBitmap->Width() && target.Height() == OutputBitmap->Height();
  if (!exact && (target.Width() != Width || target.Height() != Height)) {
    SmoothResize(*OutputBitmap, target);
  } else if (sameSize) {
    CopyArea(target, 0, 0, *OutputBitmap, Rect(0, 0, target.Width(), target.Height()));
  } else {
    StretchKeyed(target, Rect(0, 0, target.Width(), target.Height()), *OutputBitmap, false, 0);
  }
}

void TVistamorScene::ClearDrawnRects()
{
  for (const auto& s : Sprites) {
    s->DrawnRect = TRect{};
    s->PrevRect = TRect{};
    for (TEffectSprite* e : CurrentEffectSprites(*s)) {
      e->DrawnRect = TRect{};
      e->PrevRect = TRect{};
    }
  }
}

void TVistamorScene::GetChangedRect(TRect& rect)
{
  TRect area;
  auto visit = [&area](TSprite& s) {
    if (s.Motion->Changed && !s.HiddenNow) {
      if (s.PrevRect.Width() != 0 && s.PrevRect.Height() != 0)
        area = Union(area, s.PrevRect);
      const TRect screen = s.GetScreenRect();
      area = Union(area, screen);
      s.PrevRect = screen;
    } else if (s.HiddenNow && !s.HiddenBefore) {
      area = Union(area, s.GetDrawnRect());
      s.PrevRect = TRect{};
    }
    s.HiddenBefore = s.HiddenNow;
  };
  for (const auto& s : Sprites) {
    if (!s->UsesEffectSprites())
      visit(*s);
    for (TEffectSprite* e : CurrentEffectSprites(*s))
      visit(*e);
  }
  area.Right = std::max(0, std::min(area.Right, Width));
  area.Left = std::max(0, std::min(area.Left, Width));
  area.Bottom = std::max(0, std::min(area.Bottom, Height));
  area.Top = std::max(0, std::min(area.Top, Height));
  rect = area;
}

// ---- Background -------------------------------------------------------------------------

void TVistamorScene::ApplySpritePalette(TBitmap& bitmap)
{
  if (!PaletteDisplay)
    return;
  const TFrame* chosen = nullptr;
  for (const auto& s : Sprites)
    for (const auto& f : s->Frames())
      if (!chosen && f->Kind == fkPicture && BitsPerPixel(f->Image->PixelFormat()) == 8 &&
          !f->Display->Palette().empty())
        chosen = f.get();
  for (const auto& s : Sprites)
    for (const auto& f : s->Frames())
      if (!chosen && !f->Image->Palette().empty())
        chosen = f.get();
  if (chosen)
    bitmap.SetPalette(chosen->Image->Palette());
}

void TVistamorScene::FillWithScreen()
{
  const TColor desktop = ColorToRGB(clBackground);
  TCanvas& c = BackgroundBitmap.Canvas();
  c.Brush.Color = desktop;
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, Width, Height));
  if (!DirectMode || !QGuiApplication::instance())
    return;
  // A copy of the screen where the platform allows one; otherwise the desktop colour stays.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QPixmap grab = screen->grabWindow(0, 0, 0, Width, Height);
    if (!grab.isNull()) {
      TBitmap shot;
      shot.FromImage(grab.toImage());
      CopyArea(BackgroundBitmap, 0, 0, shot, Rect(0, 0, shot.Width(), shot.Height()));
    }
  }
}

void TVistamorScene::DrawBackgroundPicture(TBitmap& picture)
{
  const int pw = picture.Width();
  const int ph = picture.Height();
  if (pw <= 0 || ph <= 0)
    return;
  if (PaletteDisplay && !picture.Palette().empty())
    BackgroundBitmap.SetPalette(picture.Palette());
  const bool keyed = picture.Transparent;
  const TColor key = keyed ? picture.TransparentColor() : 0;
  switch (PicturePlacement) {
  case 1: {
    const int x = pw >= Width ? 0 : Width / 2 - pw / 2;
    const int y = ph >= Height ? 0 : Height / 2 - ph / 2;
    DrawKeyed(BackgroundBitmap, x, y, picture, keyed, key);
    break;
  }
  case 2:
    for (int col = 0; col <= Width / pw; ++col)
      for (int row = 0; row <= Height / ph; ++row)
        DrawKeyed(BackgroundBitmap, col * pw, row * ph, picture, keyed, key);
    break;
  case 3:
    if (SmoothStretch) {
      TBitmap source(picture);
      SmoothResize(source, BackgroundBitmap);
      BackgroundBitmap.SetPixelFormat(pfDevice);
    } else {
      StretchKeyed(BackgroundBitmap, Rect(0, 0, Width, Height), picture, keyed, key);
    }
    break;
  default:
    break;
  }
}

void TVistamorScene::SetBackground(bool keep, int32_t kind, TBitmap* picture, int32_t placement,
                                   TColor finishColour, TColor startColour,
                                   const std::string& fileName)
{
  for (const auto& s : Sprites)
    s->Motion->RebuildSteps(s.get());
  BackgroundDrawn = 0;
  if (!keep) {
    BackgroundKind = kind;
    BackgroundFile = fileName;
    FillColor1 = startColour;
    FillColor2 = finishColour;
    PicturePlacement = placement;
  }
  if (!DirectMode)
    OwnerWindow = Owner;
  BackgroundBitmap.SetSize(std::max(Width, 0), std::max(Height, 0));
  if (PaletteDisplay && (BackgroundFile.empty() || BackgroundKind == 1))
    ApplySpritePalette(BackgroundBitmap);

  if (BackgroundKind == 1) {
    FillWithScreen();
  } else if (BackgroundKind == 2) {
    if (!keep) {
      if (!BackgroundFile.empty()) {
        // A picture that cannot be loaded leaves the previous one.
        try {
          TBitmap loaded;
          if (LoadPictureFile(BackgroundFile, loaded).Loaded)
            BackgroundPicture.Assign(loaded);
        } catch (...) {
        }
      }
      if (picture)
        BackgroundPicture.Assign(*picture);
    }
    TCanvas& c = BackgroundBitmap.Canvas();
    c.Brush.Color = BackColor;
    c.Brush.Style = bsSolid;
    c.FillRect(Rect(0, 0, Width, Height));
    DrawShape(4, BackgroundBitmap, FillStyle, FillColor2, FillColor1, FillAngle, BorderKind,
              BorderWidth, BorderColor1, BorderColor2, OutlineWidth, OutlineColor, CornerRadius);
    BackgroundBitmap.Canvas().SelectClipRegion(nullptr);
    if (!BackgroundFile.empty() || picture)
      DrawBackgroundPicture(BackgroundPicture);
  }
}

// ---- Import -----------------------------------------------------------------------------

void TVistamorScene::ImportAnimation(const std::string& fileName, int32_t first, int32_t count)
{
  Failed = 0;
  CancelRequested = 0;
  try {
    const std::string ext = UpperExtension(fileName);
    int32_t steps = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (ext == ".GIF")
      ImportGif(fileName, first, count, steps, width, height);
    else if (ext == ".AVI")
      ImportAvi(fileName, first, count, steps, width, height);
    else
      throw std::runtime_error("not an animation");
    if (!Failed) {
      StepsPerPass = steps;
      Width = width;
      Height = height;
      SetBackground(false, 2, nullptr, 0, FillColor2, FillColor1, "");
    }
  } catch (...) {
    Failed = 1;
    ErrorText = "Cannot export animation.";
  }
}

void TVistamorScene::ImportGif(const std::string& fileName, int32_t first, int32_t count,
                               int32_t& steps, int32_t& width, int32_t& height)
{
  TGifFile gif;
  gif.LoadFromFile(fileName);
  const int32_t images = gif.FrameCount();
  if (first < 1)
    first = 1;
  if (count <= 0 || int64_t{first} + count - 1 > images)
    count = std::max(images - first + 1, 0);
  const int32_t last = first + count - 1;
  const int32_t interval = Timer.Interval();
  SendMessage(NotifyWindow, WM_SHOWPROGRESS, 0, 1);
  int32_t s = 1;
  for (int32_t i = first; i <= last; ++i) {
    TGifSubImage* image = gif.GetSubImage(i);
    TBitmap* bitmap = image ? image->GetBitmap() : nullptr;
    if (!bitmap)
      continue;
    TSprite* sprite = Sprites.Add(std::make_unique<TSprite>(this));
    TFrame* frame = sprite->AddFrame();
    const TColor key = image->GetTransparentColor() & 0xFFFFFF;
    frame->SetPicture(*bitmap, image->Transparent ? 1 : 0, key, -1, -1);
    frame->FileName = fileName;
    frame->Kind = fkPicture;
    const int32_t duration = GifFrameDuration(std::max(image->GetDelay(), 5), interval);
    frame->Duration = duration;
    width = std::max(width, frame->Width);
    height = std::max(height, frame->Height);
    TMovingStepParams at;
    at.Kind = mkFixed;
    at.X1 = at.X2 = at.StartX = image->Left;
    at.Y1 = at.Y2 = at.StartY = image->Top;
    sprite->Motion->PositionUnits = 1;
    sprite->Motion->AddStepWithParams(at, sprite);
    if (i == first && image->Transparent) {
      FillColor1 = FillColor2 = key;
      ImportedTransparent = 1;
      ImportedTransparentColor = key;
    }
    // An image left in place stays to the end of the pass.
    const int32_t end = image->Disposal == 1 ? 1000 : s + duration;
    sprite->AddAppearanceRange(s, end);
    steps = end;
    s += duration + 1;
    SendMessage(NotifyWindow, WM_SHOWPROGRESS, i, last);
    if (CancelRequested) {
      SendMessage(NotifyWindow, WM_SHOWPROGRESS, 1, 1);
      break;
    }
  }
}

void TVistamorScene::ImportAvi(const std::string& fileName, int32_t first, int32_t count,
                               int32_t& steps, int32_t& width, int32_t& height)
{
  auto avi = OpenAviSource(fileName);
  if (!avi)
    throw std::runtime_error("cannot open the AVI file");
  avi->SetPlayer(nullptr);
  if (first == -1)
    first = 1;
  if (count == -1)
    count = 1;
  // Frames past the end cannot be read; they are not made at all.
  const int64_t available = int64_t{avi->FirstFrame()} + avi->FrameCount() - first;
  count = static_cast<int32_t>(std::clamp<int64_t>(count, 0, std::max<int64_t>(available, 0)));
  if (!ConfirmAviMemory(avi->FrameBitmapSize(first), count)) {
    Failed = 1;
    return;
  }
  SendMessage(NotifyWindow, WM_SHOWPROGRESS, 0, 1);
  TSprite* sprite = Sprites.Add(std::make_unique<TSprite>(this));
  sprite->Motion->AddStep();
  const double fps = avi->FramesPerSecond();
  // Frame durations count steps of the interval the scene will play at.
  const int32_t interval = fps > 0.0 ? RoundInt(1000.0 / fps) : 20;
  int32_t total = 1;
  for (int32_t n = first; n < first + count; ++n) {
    TFrame* frame = sprite->AddFrame();
    TBitmap picture;
    if (avi->DrawFrame(n, picture))
      frame->SetPicture(picture, 0, clWhite, -1, -1);
    frame->FileName = fileName;
    frame->Kind = fkPicture;
    frame->Duration = AviFrameDuration(interval, fps, frame->Duration);
    total += frame->Duration;
    SendMessage(NotifyWindow, WM_SHOWPROGRESS, n, first + count - 1);
    if (CancelRequested) {
      SendMessage(NotifyWindow, WM_SHOWPROGRESS, 1, 1);
      break;
    }
  }
  width = avi->VideoWidth();
  height = avi->VideoHeight();
  TimerInterval = interval;
  Timer.SetInterval(interval);
  steps = total;
  // The AVI's own sound plays as an audio track from step 1; the import itself is no edit.
  if (avi->HasAudio()) {
    TAudioFile* track = AudioFiles.Emplace(&AudioFiles);
    track->HasPlayer = MediaPlayer ? 1 : 0;
    track->FileName = fileName;
    track->DeviceType = 1;
    track->Ranges.Emplace(track)->SetRange(1, 0, 0);
  }
}

// ---- The builder's scene ----------------------------------------------------------------

TVistamorScene_VM::TVistamorScene_VM(HWND ownerWindow) : TVistamorScene(ownerWindow) {}

} // namespace vm
