#pragma once

#include "engine/AudioFile.h"
#include "engine/MotionScene.h"
#include "engine/Sprite.h"
#include "platform/Collection.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/StringList.h"
#include "platform/Timer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class IMediaPlayer;

// Set by the builder at start when the display shows 256 colours or fewer; only then are
// palettes copied into work bitmaps.
extern bool PaletteDisplay;

// The scene document and its player: the sprites (drawn in list order), the audio tracks, the
// background, the texts of produced screensavers and greetings, and a timer that advances and
// redraws the scene one animation step per tick. Only the areas that changed are composed
// (off-screen, in WorkBitmap) and copied to the target.
// What one step may draw in all: a few full redraws of a large scene.
inline constexpr int64_t MaxStepPixels = int64_t{1} << 29;

class TVistamorScene : public TMotionScene {
public:
  // ownerWindow: the window of the owner control (parent of message boxes), may be null.
  explicit TVistamorScene(HWND ownerWindow = nullptr);
  ~TVistamorScene() override;
  TVistamorScene(const TVistamorScene&) = delete;
  TVistamorScene& operator=(const TVistamorScene&) = delete;

  int32_t SceneWidth() const override { return Width; }
  int32_t SceneHeight() const override { return Height; }

  TSprite* AddSprite(int32_t& index);
  void DeleteSprite(int32_t index);
  // Audio tracks: appended (recorded after), deleted (recorded before; out of range: nothing).
  TAudioFile* AddAudioFile();
  void DeleteAudioFile(int32_t index);
  // keep: rebuild from the stored settings (after loading) instead of storing the arguments
  // and loading the file.
  void SetBackground(bool keep, int32_t kind, TBitmap* picture, int32_t placement,
                     TColor finishColour, TColor startColour, const std::string& fileName);
  void ApplySpritePalette(TBitmap& bitmap);

  void Play();
  void Stop();
  void SetRepeatCount(int32_t n);
  // One animation step; sender null draws at once (callers between timer ticks). Never
  // raises.
  void TimerTick(const void* sender);
  void Rewind();
  void SkipStep();
  void SeekStep(int32_t n);
  // Draws the current step into OutputBitmap (which the caller sets) and copies it into the
  // target, resampled when not exact and the sizes differ.
  void DrawStepTo(bool exact, TBitmap& target);
  void ReleaseImages();
  void ClearDrawnRects();
  // The area changed since the previous call, clipped to the scene.
  void GetChangedRect(TRect& rect);
  // Builds sprites from the images of a GIF (or the frames of an AVI) file. first, count:
  // the images to take (below 1 and 0 or less: from the first, all).
  void ImportAnimation(const std::string& fileName, int32_t first, int32_t count);

  // The scene stream: header, optional preview and the body, plain (compress 0) or packed in
  // blocks of blockSize body bytes, in SceneWriteVersion. The result is in Failed; failures
  // show their message box.
  virtual void SaveToStream(TStream& stream, uint8_t compress, int32_t blockSize);
  // Reads a scene stream into this scene and rebuilds the background. The result is in Failed
  // (and ErrorText when a frame could not be loaded).
  virtual void LoadFromStream(TStream& stream);
  // The pixels one step may draw at most: every sprite (and each sub-sprite of its effect
  // steps) at its largest frame and scale, each held to the scene's area. A loaded scene past
  // MaxStepPixels is refused, so that no step of the player runs for minutes.
  int64_t StepPixelWork() const;
  // The body alone; they raise on stream errors and bad data.
  virtual void WriteBody(TStream& stream);
  virtual void ReadBody(TStream& stream);
  // The two undo states: the settings alone, and the whole scene, both plain; and the reader
  // of the first. A settings state taken before the background picture changes carries the
  // picture, so that undoing the change shows the old one again.
  void SaveSettings(TStream& stream, bool withBackgroundPicture = false);
  void SaveUncompressed(TStream& stream);
  void LoadSettings(TStream& stream);

  // The sprites whose steps the player visits for this sprite: its effect sprites when it
  // uses them, else none.
  static std::vector<TEffectSprite*> CurrentEffectSprites(TSprite& sprite);

  TCollection<TSprite> Sprites;
  TAudioFiles AudioFiles;
  // The sound files the tracks wrote out; removed with the scene.
  std::shared_ptr<TSoundPlacement> SoundFiles = NewSoundPlacement();
  TTimer Timer;
  int32_t TimerInterval = 50;
  int32_t StepsPerPass = 1000;
  int32_t CurrentStep = 1;
  int32_t RepeatCount = -1;
  int32_t PassesLeft = 1;
  int32_t PassCount = 0;
  uint8_t CloseAfterLastLoop = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  HWND NotifyWindow = nullptr;
  HWND OwnerWindow = nullptr;
  uint8_t SoundOn = 1;
  IMediaPlayer* MediaPlayer = nullptr; // not owned
  std::string TempFolder;
  uint8_t DirectMode = 0;
  int32_t BackgroundKind = 0; // 1 screen, 2 colour fill with optional picture
  std::string BackgroundFile;
  int32_t PicturePlacement = 0; // 1 centred, 2 tiled, 3 stretched
  TColor BackColor = clWhite;
  int32_t FillStyle = 0;
  TColor FillColor1 = 0; // fill start colour
  TColor FillColor2 = 0; // fill finish colour
  int32_t FillAngle = 90;
  int32_t BorderKind = 0;
  int32_t BorderWidth = 0;
  TColor BorderColor1 = RGB(192, 192, 192);
  TColor BorderColor2 = RGB(128, 128, 128);
  int32_t OutlineWidth = 0;
  TColor OutlineColor = 0;
  int32_t CornerRadius = 0;
  uint8_t ImportedTransparent = 0;
  TColor ImportedTransparentColor = 0;
  TBitmap BackgroundPicture;
  TBitmap BackgroundBitmap;
  TBitmap WorkBitmap;
  TBitmap* OutputBitmap = nullptr; // not owned
  uint8_t BackgroundDrawn = 0;
  uint8_t DrawOnly = 0;
  uint8_t InTick = 0;
  int32_t TickCount = 0;
  int32_t NextAudioIndex = 0;
  uint8_t SmoothStretch = 0;
  std::string AnimationName = "NONAME";
  uint8_t IncludeSprites = 1;
  uint8_t IncludeBackgroundPicture = 0; // the picture without the sprites (an undo state)
  uint8_t WritePreview = 1;
  uint8_t PreviewOnly = 0;
  std::unique_ptr<TBitmap> PreviewBitmap;
  std::string VersionName = "Vistamor Scene v.5.2";
  int32_t FileVersion = 16;
  int32_t BodySize = 0;
  uint8_t Failed = 0;
  std::string ErrorText;
  uint8_t ShowAboutAfterClose = 0;

  std::string SettingsCaption;
  std::string SettingsSpeedLabel;
  TStringList SettingsMemo1;
  std::string SettingsSupportLabel;
  std::string SettingsURL;
  TStringList SettingsMemo2;
  uint8_t SettingsGoVisible = 0;
  uint8_t SettingsAboutVisible = 0;
  std::string SettingsFontName;
  int32_t SettingsFontSize = 0;
  std::string AboutCaption;
  TStringList AboutMemo1;
  std::string AboutWWWLabel;
  std::string AboutURL;
  TStringList AboutMemo2;
  uint8_t AboutGoVisible = 0;
  std::string AboutFontName;
  int32_t AboutFontSize = 0;

  // Sprites that a reload took out of the list. Editor windows may still point at them, so
  // they live as long as the scene.
  TCollection<TSprite> RetiredSprites;

  // Non-zero while a tick, its motions advanced, asks its sprites for their screen areas:
  // each sprite then works its area out once (TSprite::GetScreenRect). A new value per tick.
  uint64_t ScreenRectHold = 0;

protected:
  // The window of the owner control.
  HWND Owner;
  // Set by ReadBody when it stopped before the end of the sprite list (out of resources or
  // cancelled): nothing after the list can be found then.
  uint8_t BodyCut = 0;
  // Set by ReadBody when it took the sprite list out for the sprites it reads.
  uint8_t SpritesReplaced = 0;

private:
  // A sprite or effect sprite that a tick's composition may draw, with its screen area for
  // this step; UseDrawn: its drawn area decides instead. Partly: a still sprite drawn
  // stretched, drawn again over each composed area it meets instead of whole.
  struct TPlaceable {
    TSprite* Sprite;
    TRect Screen;
    bool UseDrawn;
    bool Partly = false;
  };
  std::vector<TPlaceable> Placeables;
  uint64_t HoldsGiven = 0;

  void Tick();
  void PlayAudio();
  // Puts the background back in work over rect, draws the sprites that lie wholly inside it
  // into work, and copies the area to target (none: work is the target). candidates: the
  // placeables (indexes, in order) that may be drawn or placed in rect; others are not.
  void ComposeRect(const TRect& rect, TBitmap& work, TBitmap* target,
                   const std::vector<int32_t>& candidates);
  void ImportGif(const std::string& fileName, int32_t first, int32_t count, int32_t& steps,
                 int32_t& width, int32_t& height);
  void ImportAvi(const std::string& fileName, int32_t first, int32_t count, int32_t& steps,
                 int32_t& width, int32_t& height);
  void DrawBackgroundPicture(TBitmap& picture);
  // A read that failed lets go of what it built before the failure is reported: the sprites
  // it read, the tracks, texts and pictures.
  void FreePartialRead();
  void FillWithScreen();
};

// The builder's scene: adds the icons and version texts of produced files.
class TVistamorScene_VM : public TVistamorScene {
public:
  explicit TVistamorScene_VM(HWND ownerWindow = nullptr);

  // The body, followed by the icons and version texts from version 16 on.
  void WriteBody(TStream& stream) override;
  void ReadBody(TStream& stream) override;

  TIcon SaverIcon;
  TIcon InstallerIcon;
  std::string Comments = "Made with Vistamor";
  std::string CompanyName = "  ";
  std::string LegalTrademarks = "  ";
};

} // namespace vm
