#pragma once

#include "engine/Frame.h"
#include "engine/MotionSprite.h"
#include "engine/Moving.h"
#include "platform/Collection.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vm {

class TVistamorScene;
class TStream;

// The text attributes of a text frame, as the text-picture editor hands them over.
struct TTextAttributes {
  uint8_t Charset = 0;
  TColor TextColor = 0;
  int32_t FontHeight = 0;
  std::string FontName;
  uint8_t FontPitch = 0;
  uint8_t FontStyle = 0;
  TColor BackColor = 0;
  int32_t TextEffect = 0;
  int32_t ShadowWidth = 0;
  int32_t ShadowDirection = 0;
  TColor ShadowColor = 0;
  int32_t ExtrusionWidth = 0;
  int32_t ExtrusionAngle = 0;
  TColor ExtrusionColor = 0;
};

// A picture file's first image, as backgrounds and replaced frames load it.
struct TLoadedPicture {
  bool Loaded = false;
  bool FromGif = false; // the GIF image's own transparency follows
  bool GifTransparent = false;
  TColor GifTransparentColor = 0;
};
// Loads ".BMP", ".GIF" (the first image that has a picture), ".JPG" or ".AVI" (the first
// video frame) by the upper-cased extension. Other extensions load nothing; load errors raise.
TLoadedPicture LoadPictureFile(const std::string& fileName, TBitmap& picture);
// The extension from the last '.' of the last path component on, upper-cased; "" for none.
std::string UpperExtension(const std::string& fileName);

// One moving object of a scene: frames shown one after the other, appearance intervals that
// say in which steps it is visible, a motion that places and scales it, and the per-tick
// marks the player works with. Frames and intervals are owned, but shared by the effect
// sprites made from this sprite.
class TSprite : public TMotionSprite {
public:
  explicit TSprite(TVistamorScene* scene);
  ~TSprite() override;
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  TCollection<TFrame>& Frames() const { return *FramesRef; }
  TCollection<TStartAndFinish>& Appearances() const { return *AppearancesRef; }

  TFrame* AddFrame();
  void SetCurrentFrame(int32_t n);
  TStartAndFinish* AddAppearanceRange(int32_t start, int32_t end);
  // The frame shown (GetCurrentFrame), null without frames.
  TFrame* ShownFrame() const;

  // Frame commands of the sprite editor; each sets the current frame to 0 and is recorded for
  // undo. File errors raise to the caller.
  int32_t AddTextFrame(const std::string& text, const TTextAttributes& attributes, TBitmap& bitmap,
                       uint8_t transparent, TColor transparentColor);
  int32_t Add3DTextFrame(const T3DTextSettingsRecord& settings, TBitmap& bitmap,
                         TColor transparentColor, uint8_t transparent);
  // GIF: images first..first+count; AVI: frames first..first+count-1. Returns the index of the
  // last frame added, -1 for none.
  int32_t AddFramesFromFile(const std::string& fileName, uint8_t transparent, bool keepSource,
                            int32_t count, int32_t first, TColor transparentColor);
  void ReplaceFramePicture(int32_t index, const std::string& fileName, TColor transparentColor,
                           uint8_t transparent);
  void ChangeTextFrame(int32_t index, const std::string& text, const TTextAttributes& attributes,
                       TBitmap& bitmap, uint8_t transparent, TColor transparentColor);
  void Change3DTextFrame(int32_t index, const T3DTextSettingsRecord& a, TColor transparentColor,
                         uint8_t transparent, TBitmap& bitmap, int32_t mode,
                         const T3DTextSettingsRecord& b);
  void DeleteFrame(int32_t index);

  TStartAndFinish* AddAppearance();
  void DeleteAppearance(int32_t n); // an invalid index raises
  void SetMoveWhileHidden(uint8_t value);

  // Per tick, for the player.
  bool IsHiddenAtStep();
  // Asks the motion where the sprite is now (GetPosition(false)) and gives the area of the
  // shown frame there. While the scene holds the screen areas of a tick (ScreenRectHold),
  // nothing moves the sprite between its queries: the first answer is kept and the later
  // ones repeat it, with the same effect on the motion's marks.
  TRect GetScreenRect();
  TRect GetDrawnRect() const { return DrawnRect; }
  void KeepDrawnRect() { DrawnRect = NewRect; }
  void SetVisible(bool flag);
  bool UsesEffectSprites();
  void DrawStep(TBitmap& target, bool drawOnly);
  // Draws the sprite where it was drawn last, as it was, but only over clip: a still sprite
  // under an area that changed. Nothing is marked drawn or placed.
  void DrawPart(TBitmap& target, const TRect& clip);
  void SkipStep();
  bool NeedsRedraw(bool checkOnly);
  void ReleaseImages();
  // Makes the next position query report a change, so that the sprite is drawn again.
  void InvalidateLastPosition();

  // TMotionSprite
  TMotionScene* MotionScene() const override;
  int32_t FrameCount() const override;
  TFrameMetrics FrameMetrics(int32_t index) const override;
  int32_t GetCurrentFrame() const override;
  int32_t FrameTicks() const override { return TicksShown; }
  bool NextFrame() override;
  std::unique_ptr<TEffectSprite> CreateEffectSprite() override;

  // The sprite record and the appearance state of the undo journal; written and read by the
  // scene file code.
  void WriteToStream(TStream& stream);
  void ReadFromStream(TStream& stream);
  void WriteAppearanceState(TStream& stream);
  void ReadAppearanceState(TStream& stream);

  std::unique_ptr<TMoving> Motion;
  TVistamorScene* Scene;
  std::string Name;
  int32_t Id;
  uint8_t MoveWhileHidden = 0;
  int32_t CurrentFrame = 0;
  int32_t LastFrame = -1;
  int32_t TicksShown = 0;
  TRect DrawnRect;
  TRect NewRect;
  TRect PrevRect;
  uint8_t Drawn = 0;
  uint8_t Placed = 0;
  uint8_t Hidden = 0;
  uint8_t HiddenNow = 0;
  uint8_t HiddenBefore = 0;
  uint8_t LoadFailed = 0;

protected:
  // A sprite whose motion measures percent units in another scene than the player's.
  TSprite(TVistamorScene* scene, TMotionScene* motionScene);
  // Effect sprites take the source's frames and intervals instead of their own.
  void ShareCollectionsOf(TSprite& source);
  // The motion whose repeat count decides in which passes the sprite shows.
  virtual TMoving& PassMotion() { return *Motion; }

private:
  // Records the sprite, or its frame at index, in the undo journal under the caption (before
  // a change, or after an addition) with the undo action that reverses the command.
  void RecordUndo(const char* caption, int32_t action, uint8_t replace = 1, int32_t index = 0);
  TFrame* FrameAt(int32_t index) const;
  TFrame& CheckedFrame(int32_t index) const;
  void MoveToNextFrame();
  bool CurrentStepIsHiddenFixed();
  int32_t AddGifFrames(const std::string& fileName, bool keepSource, int32_t count, int32_t first);
  int32_t AddAviFrames(const std::string& fileName, uint8_t transparent, bool keepSource,
                       int32_t count, int32_t first, TColor transparentColor);

  // The screen area kept under the scene's hold HeldIn (0: none) and the motion's Changed
  // mark that came with it.
  uint64_t HeldIn = 0;
  TRect HeldRect;
  uint8_t HeldChanged = 0;

  std::unique_ptr<TCollection<TFrame>> OwnFrames;
  std::unique_ptr<TCollection<TStartAndFinish>> OwnAppearances;
  TCollection<TFrame>* FramesRef;
  TCollection<TStartAndFinish>* AppearancesRef;
};

// The duration in steps of a GIF image shown at the step interval (ms): delay x 10 / interval
// rounded, 4 when that is 0 or less or the interval is 0.
int32_t GifFrameDuration(int32_t delayHundredths, int32_t intervalMs);
// The duration in steps of an AVI frame: 1000 / interval / fps rounded, when both are not 0.
int32_t AviFrameDuration(int32_t intervalMs, double fps, int32_t otherwise);
// Asks whether to load `count` AVI frames of `frameBytes` each when they would not fit the
// physical memory; false when the user declines.
bool ConfirmAviMemory(int64_t frameBytes, int32_t count);

} // namespace vm
