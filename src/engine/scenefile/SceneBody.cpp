// The scene body and the scene stream around it.
//
// Body (v = the format version; reserved slots are written as 0, empty texts or empty lists):
//    v <= 2  int32 n + n sprite records
//            int32 TimerInterval; int32 n + n bytes of the background picture as a BMP file;
//            int32 StepsPerPass; int32 BackgroundKind; ShortString BackgroundFile;
//            int32 FillColor1, FillColor2, PicturePlacement; int32 n + n audio track records;
//            reserved ShortString
//    v > 1   reserved int32, list, byte, ShortString, int32;
//            Settings texts: Caption, SpeedLabel, list Memo1, SupportLabel, URL, list Memo2,
//            byte GoVisible, byte AboutVisible, reserved byte, FontName, int32 FontSize;
//            About texts: Caption, list Memo1, WWWLabel, URL, list Memo2, byte GoVisible,
//            FontName, int32 FontSize;
//            v > 3: byte ShowAboutAfterClose;
//            reserved ShortString, list, ShortString x 2, list, byte, ShortString x 3, int32,
//            byte, byte
//    v > 4   ShortString AnimationName
//    v > 5   int32 Width, Height
//    v > 9   reserved byte, int32, int32, byte, int32
//    v > 2   reserved int32, int32, byte x 4
//    v > 10  int32 RepeatCount, byte CloseAfterLastLoop
//    v > 13  byte ImportedTransparent, int32 ImportedTransparentColor, FillStyle, BackColor,
//            FillAngle, BorderKind, BorderWidth, BorderColor1, BorderColor2, OutlineWidth,
//            OutlineColor, CornerRadius
//    v = 14  int32 n + n bytes of the preview JPEG
//    v > 2   with IncludeSprites: int32 n + n sprite records
// The builder's scene adds from version 16: int32 n + n bytes of SaverIcon and of
// InstallerIcon as icon files (0: none), ShortString Comments, CompanyName, LegalTrademarks.
#include "engine/Scene.h"

#include "engine/DrawingRoutines.h"
#include "engine/Moving.h"
#include "engine/MovingStep.h"
#include "engine/codecs/Cancel.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "engine/utils/Utils.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace vm {

namespace {

const char* const StepTooLargeText =
    "This scene cannot be played: its sprites would draw too many pixels in one step.";
const char* const OutOfResourcesText =
    "Out of system resources. Please close one or more unused applications or run the program "
    "under Windows NT.";
// Below this free-resource percentage no further sprites are read.
constexpr int SpriteLoadThreshold = 15;
// A sprite record takes at least its two counts and the motion record's two int32 values.
constexpr int64_t MinSpriteRecord = 16;
// Scene sizes beyond these can only come from damaged data; the player allocates bitmaps of
// the scene's size on every step.
constexpr int32_t MaxSceneSide = 32767;
// Undo states are always written plain, in small blocks.
constexpr int32_t UndoBlockSize = 1024;

void WriteReservedList(TStream& s)
{
  s.WriteInt32(0);
}

void ReadList(TStream& s, TStringList& list, int64_t& stringsLeft)
{
  list.Clear();
  ReadStringList(list, s, stringsLeft);
}

void WriteBytesOf(TStream& s, const TBitmap& bitmap)
{
  TMemoryStream bytes;
  bitmap.SaveToStream(bytes);
  WriteSizedBytes(s, bytes.Bytes());
}

// Restores what the preview drawing changed, however it ends.
struct TPreviewState {
  TVistamorScene& Scene;
  TBitmap* Output = Scene.OutputBitmap;
  uint8_t Smooth = Scene.SmoothStretch;
  int32_t Step = Scene.CurrentStep;
  ~TPreviewState()
  {
    Scene.OutputBitmap = Output;
    Scene.SmoothStretch = Smooth;
    Scene.DrawOnly = 0;
    try {
      Scene.SeekStep(Step);
    } catch (...) {
    }
    Scene.BackgroundDrawn = 0;
  }
};

// The scene drawn at step 1, reduced and encoded; empty for a scene without area.
std::vector<uint8_t> MakeScenePreview(TVistamorScene& scene)
{
  if (scene.Width <= 0 || scene.Height <= 0)
    return {};
  TBitmap drawn(scene.Width, scene.Height);
  TPreviewState keep{scene};
  scene.OutputBitmap = &drawn;
  scene.SmoothStretch = 1;
  scene.SeekStep(1);
  scene.BackgroundDrawn = 0;
  for (const auto& sprite : scene.Sprites)
    sprite->Motion->RebuildSteps(sprite.get());
  scene.DrawOnly = 1;
  scene.TimerTick(nullptr);
  return EncodeScenePreview(drawn);
}

} // namespace

// ---- Body ---------------------------------------------------------------------------------

void TVistamorScene::WriteBody(TStream& stream)
{
  const int32_t v = SceneWriteVersion;
  TimerInterval = Timer.Interval();

  const auto writeSprites = [&] {
    const int32_t count = Sprites.Count();
    stream.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) {
      Sprites[i]->WriteToStream(stream);
      SendMessage(NotifyWindow, WM_SHOWPROGRESS, i, count - 1);
      if (CancelRequested) {
        SendMessage(NotifyWindow, WM_SHOWPROGRESS, 1, 1);
        // That report may clear the flag: the job must still end as cancelled, never as a
        // body cut short that passes for whole.
        throw TSceneJobCancelled{};
      }
    }
  };

  if (v <= 2)
    writeSprites();
  stream.WriteInt32(TimerInterval);
  if (!BackgroundFile.empty() && (IncludeSprites || IncludeBackgroundPicture))
    WriteBytesOf(stream, BackgroundPicture);
  else
    stream.WriteInt32(0);
  stream.WriteInt32(StepsPerPass);
  stream.WriteInt32(BackgroundKind);
  stream.WriteShortString(BackgroundFile);
  stream.WriteInt32(static_cast<int32_t>(FillColor1));
  stream.WriteInt32(static_cast<int32_t>(FillColor2));
  stream.WriteInt32(PicturePlacement);
  WriteAudioFiles(stream, AudioFiles);
  stream.WriteShortString("");

  if (v > 1) {
    stream.WriteInt32(0);
    WriteReservedList(stream);
    stream.WriteByte(0);
    stream.WriteShortString("");
    stream.WriteInt32(0);

    stream.WriteShortString(SettingsCaption);
    stream.WriteShortString(SettingsSpeedLabel);
    WriteStringList(SettingsMemo1, stream);
    stream.WriteShortString(SettingsSupportLabel);
    stream.WriteShortString(SettingsURL);
    WriteStringList(SettingsMemo2, stream);
    stream.WriteByte(SettingsGoVisible);
    stream.WriteByte(SettingsAboutVisible);
    stream.WriteByte(0);
    stream.WriteShortString(SettingsFontName);
    stream.WriteInt32(SettingsFontSize);

    stream.WriteShortString(AboutCaption);
    WriteStringList(AboutMemo1, stream);
    stream.WriteShortString(AboutWWWLabel);
    stream.WriteShortString(AboutURL);
    WriteStringList(AboutMemo2, stream);
    stream.WriteByte(AboutGoVisible);
    stream.WriteShortString(AboutFontName);
    stream.WriteInt32(AboutFontSize);

    if (v > 3)
      stream.WriteByte(ShowAboutAfterClose);

    stream.WriteShortString("");
    WriteReservedList(stream);
    stream.WriteShortString("");
    stream.WriteShortString("");
    WriteReservedList(stream);
    stream.WriteByte(0);
    for (int i = 0; i < 3; ++i)
      stream.WriteShortString("");
    stream.WriteInt32(0);
    stream.WriteByte(0);
    stream.WriteByte(0);
  }
  if (v > 4)
    stream.WriteShortString(AnimationName);
  if (v > 5) {
    stream.WriteInt32(Width);
    stream.WriteInt32(Height);
  }
  if (v > 9) {
    stream.WriteByte(0);
    stream.WriteInt32(0);
    stream.WriteInt32(0);
    stream.WriteByte(0);
    stream.WriteInt32(0);
  }
  if (v > 2) {
    stream.WriteInt32(0);
    stream.WriteInt32(0);
    for (int i = 0; i < 4; ++i)
      stream.WriteByte(0);
  }
  if (v > 10) {
    stream.WriteInt32(RepeatCount);
    stream.WriteByte(CloseAfterLastLoop);
  }
  if (v > 13) {
    stream.WriteByte(ImportedTransparent);
    for (int32_t value : {static_cast<int32_t>(ImportedTransparentColor), FillStyle,
                          static_cast<int32_t>(BackColor), FillAngle, BorderKind, BorderWidth,
                          static_cast<int32_t>(BorderColor1), static_cast<int32_t>(BorderColor2),
                          OutlineWidth, static_cast<int32_t>(OutlineColor), CornerRadius})
      stream.WriteInt32(value);
  }
  if (v == 14)
    WriteSizedBytes(stream, WritePreview ? MakeScenePreview(*this) : std::vector<uint8_t>{});
  if (v > 2 && IncludeSprites)
    writeSprites();
}

void TVistamorScene::ReadBody(TStream& stream)
{
  const int32_t v = SceneReadVersion;
  BodyCut = 0;
  BodySize = static_cast<int32_t>(std::min<int64_t>(stream.Size(), INT32_MAX));

  const auto readSprites = [&](bool checkResources) {
    // A reload keeps the sprites it replaces alive (see RetiredSprites).
    SpritesReplaced = 1;
    while (Sprites.Count() > 0)
      RetiredSprites.Add(Sprites.Extract(Sprites.Count() - 1));
    const int32_t count = stream.ReadInt32();
    CheckRecordCount(stream, count, MinSpriteRecord);
    for (int32_t i = 0; i < count; ++i) {
      if (checkResources && FreeResourcesPercent() < SpriteLoadThreshold) {
        MessageBox(OutOfResourcesText, "Error", MB_OK | MB_ICONERROR);
        BodyCut = 1;
        return;
      }
      TSprite* sprite = Sprites.Add(std::make_unique<TSprite>(this));
      sprite->ReadFromStream(stream);
      if (sprite->LoadFailed) {
        Failed = 1;
        ErrorText = OutOfResourcesText;
      }
      SendMessage(NotifyWindow, WM_SHOWPROGRESS, i, count - 1);
      if (CancelRequested) {
        SendMessage(NotifyWindow, WM_SHOWPROGRESS, 1, 1);
        BodyCut = 1;
        return;
      }
    }
  };

  if (v <= 2) {
    readSprites(false);
    if (BodyCut)
      return; // cancelled: what follows cannot be found
  }
  TimerInterval = stream.ReadInt32();
  Timer.SetInterval(TimerInterval);
  {
    const int32_t n = stream.ReadInt32();
    CheckRecordCount(stream, n, 1);
    if (n > 0) {
      TMemoryStream bytes(stream.ReadBytes(n));
      BackgroundPicture.LoadFromStream(bytes);
    }
  }
  StepsPerPass = stream.ReadInt32();
  BackgroundKind = stream.ReadInt32();
  BackgroundFile = stream.ReadShortString();
  FillColor1 = static_cast<TColor>(stream.ReadInt32());
  FillColor2 = static_cast<TColor>(stream.ReadInt32());
  PicturePlacement = stream.ReadInt32();
  ReadAudioFiles(stream, AudioFiles, MediaPlayer != nullptr, TempFolder, SoundFiles);
  stream.ReadShortString();

  // The lists of one scene hold a bounded number of strings in all.
  int64_t stringsLeft = MaxSceneStrings;
  if (v > 1) {
    stream.ReadInt32();
    SkipStringList(stream, stringsLeft);
    stream.ReadByte();
    stream.ReadShortString();
    stream.ReadInt32();

    SettingsCaption = stream.ReadShortString();
    SettingsSpeedLabel = stream.ReadShortString();
    ReadList(stream, SettingsMemo1, stringsLeft);
    SettingsSupportLabel = stream.ReadShortString();
    SettingsURL = stream.ReadShortString();
    ReadList(stream, SettingsMemo2, stringsLeft);
    SettingsGoVisible = stream.ReadByte();
    SettingsAboutVisible = stream.ReadByte();
    stream.ReadByte();
    SettingsFontName = stream.ReadShortString();
    SettingsFontSize = stream.ReadInt32();

    AboutCaption = stream.ReadShortString();
    ReadList(stream, AboutMemo1, stringsLeft);
    AboutWWWLabel = stream.ReadShortString();
    AboutURL = stream.ReadShortString();
    ReadList(stream, AboutMemo2, stringsLeft);
    AboutGoVisible = stream.ReadByte();
    AboutFontName = stream.ReadShortString();
    AboutFontSize = stream.ReadInt32();

    if (v > 3)
      ShowAboutAfterClose = stream.ReadByte();

    stream.ReadShortString();
    SkipStringList(stream, stringsLeft);
    stream.ReadShortString();
    stream.ReadShortString();
    SkipStringList(stream, stringsLeft);
    stream.ReadByte();
    for (int i = 0; i < 3; ++i)
      stream.ReadShortString();
    stream.ReadInt32();
    stream.ReadByte();
    stream.ReadByte();
  }
  if (v > 4)
    AnimationName = stream.ReadShortString();
  if (v > 5) {
    const int32_t w = stream.ReadInt32();
    const int32_t h = stream.ReadInt32();
    if (w < 0 || h < 0 || w > MaxSceneSide || h > MaxSceneSide || int64_t{w} * h > MaxPicturePixels)
      throw EReadError("Scene size out of range");
    if (!DirectMode) {
      Width = w;
      Height = h;
    }
  }
  if (v > 9) {
    stream.ReadByte();
    stream.ReadInt32();
    stream.ReadInt32();
    stream.ReadByte();
    stream.ReadInt32();
  }
  if (v > 2) {
    stream.ReadInt32();
    stream.ReadInt32();
    for (int i = 0; i < 4; ++i)
      stream.ReadByte();
  }
  if (v > 10) {
    RepeatCount = stream.ReadInt32();
    CloseAfterLastLoop = stream.ReadByte();
  }
  if (v > 13) {
    ImportedTransparent = stream.ReadByte();
    ImportedTransparentColor = static_cast<TColor>(stream.ReadInt32());
    FillStyle = stream.ReadInt32();
    BackColor = static_cast<TColor>(stream.ReadInt32());
    FillAngle = stream.ReadInt32();
    BorderKind = stream.ReadInt32();
    BorderWidth = stream.ReadInt32();
    BorderColor1 = static_cast<TColor>(stream.ReadInt32());
    BorderColor2 = static_cast<TColor>(stream.ReadInt32());
    OutlineWidth = stream.ReadInt32();
    OutlineColor = static_cast<TColor>(stream.ReadInt32());
    CornerRadius = stream.ReadInt32();
    // Held to the scene's size, so that drawing the background cannot overflow.
    BorderWidth = ClampShapeValue(BorderWidth, Width, Height);
    OutlineWidth = ClampShapeValue(OutlineWidth, Width, Height);
    CornerRadius = ClampShapeValue(CornerRadius, Width, Height);
  }
  if (v == 14) {
    const std::vector<uint8_t> jpeg = ReadSizedBytes(stream);
    if (!jpeg.empty())
      PreviewBitmap = DecodeScenePreview(jpeg);
  }
  if (v > 2 && IncludeSprites)
    readSprites(true);
}

// ---- Scene stream -------------------------------------------------------------------------

void TVistamorScene::SaveToStream(TStream& stream, uint8_t compress, int32_t blockSize)
{
  Failed = 0;
  ErrorText.clear();
  TSceneWriteOptions options;
  options.Compress = compress;
  options.BlockSize = blockSize;
  options.OwnerWindow = OwnerWindow;
  if (WritePreview)
    options.MakePreview = [this] { return MakeScenePreview(*this); };
  const TSceneWriteResult result =
      WriteSceneContainer(stream, options, [this](TStream& body) { WriteBody(body); });
  if (!result.VersionName.empty())
    VersionName = result.VersionName;
  if (result.Failed)
    Failed = 1;
  else
    BodySize = result.BodySize;
}

int64_t TVistamorScene::StepPixelWork() const
{
  const double area = std::max(0.0, double(Width) * double(Height));
  double work = 0;
  for (const auto& sprite : Sprites) {
    double frameArea = 0;
    for (int32_t i = 0; i < sprite->FrameCount(); ++i) {
      const TFrameMetrics m = sprite->FrameMetrics(i);
      frameArea = std::max(frameArea, std::max(0.0, double(m.Width) * double(m.Height)));
    }
    double scale = 1;
    double copies = 1;
    for (const auto& step : sprite->Motion->Steps) {
      const double sx = std::max(std::fabs(step->StartScaleX), std::fabs(step->FinishScaleX));
      const double sy = std::max(std::fabs(step->StartScaleY), std::fabs(step->FinishScaleY));
      if (std::isfinite(sx * sy))
        scale = std::max(scale, sx * sy);
      else
        scale = HUGE_VAL;
      if (step->Kind == mkRandom || step->Kind == mkRain || step->Kind == mkStars)
        copies = std::max(copies, double(step->ObjectCount));
    }
    const double one = sprite->Motion->StretchToScreen ? area : std::min(area, frameArea * scale);
    work += one * copies;
  }
  return work >= double(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(work);
}

void TVistamorScene::LoadFromStream(TStream& stream)
{
  Failed = 0;
  ErrorText.clear();
  TSceneReadResult result;
  SpritesReplaced = 0;
  const bool playable = PreviewOnly == 0;
  try {
    result = ReadSceneContainer(stream, PreviewOnly != 0, [this](TStream& body) {
      try {
        ReadBody(body);
        SetBackground(true, BackgroundKind, nullptr, PicturePlacement, FillColor2, FillColor1,
                      BackgroundFile);
      } catch (...) {
        FreePartialRead();
        throw;
      }
    });
  } catch (...) {
    result.Failed = true; // the container reports its own failures; this is a last guard
  }
  PreviewOnly = 0;
  if (result.PreviewBitmap)
    PreviewBitmap = std::move(result.PreviewBitmap);
  if (!result.StoppedAfterPreview) {
    FileVersion = result.FileVersion;
    if (!result.VersionName.empty())
      VersionName = result.VersionName;
  }
  if (result.Failed)
    Failed = 1;
  if (!Failed && playable && !result.StoppedAfterPreview && StepPixelWork() > MaxStepPixels) {
    MessageBox(StepTooLargeText, "Error", MB_OK | MB_ICONERROR);
    FreePartialRead();
    Failed = 1;
    ErrorText = StepTooLargeText;
  }
}

void TVistamorScene::FreePartialRead()
{
  // Nothing an editor window could know of yet: the sprites came from this read.
  if (SpritesReplaced)
    Sprites.Clear();
  AudioFiles.Clear();
  for (TStringList* list : {&SettingsMemo1, &SettingsMemo2, &AboutMemo1, &AboutMemo2})
    list->Clear();
  BackgroundPicture = TBitmap(100, 100, pfDevice);
  BackgroundBitmap = TBitmap(100, 100, pfDevice);
  PreviewBitmap.reset();
}

void TVistamorScene::SaveSettings(TStream& stream, bool withBackgroundPicture)
{
  // The flags are the scene's own again however the write ends.
  struct TRestore {
    TVistamorScene& Scene;
    uint8_t Sprites, Preview;
    ~TRestore()
    {
      Scene.IncludeSprites = Sprites;
      Scene.WritePreview = Preview;
      Scene.IncludeBackgroundPicture = 0;
    }
  } restore{*this, IncludeSprites, WritePreview};
  IncludeSprites = 0;
  WritePreview = 0;
  IncludeBackgroundPicture = withBackgroundPicture ? 1 : 0;
  SaveToStream(stream, 0, UndoBlockSize);
}

void TVistamorScene::SaveUncompressed(TStream& stream)
{
  SaveToStream(stream, 0, UndoBlockSize);
}

void TVistamorScene::LoadSettings(TStream& stream)
{
  const uint8_t includeSprites = IncludeSprites;
  IncludeSprites = 0;
  LoadFromStream(stream);
  IncludeSprites = includeSprites;
}

// ---- The builder's scene ------------------------------------------------------------------

void TVistamorScene_VM::WriteBody(TStream& stream)
{
  TVistamorScene::WriteBody(stream);
  if (SceneWriteVersion < 16)
    return;
  for (const TIcon* icon : {&SaverIcon, &InstallerIcon}) {
    if (icon->Empty()) {
      stream.WriteInt32(0);
    } else {
      TMemoryStream bytes;
      icon->SaveToStream(bytes);
      WriteSizedBytes(stream, bytes.Bytes());
    }
  }
  stream.WriteShortString(Comments);
  stream.WriteShortString(CompanyName);
  stream.WriteShortString(LegalTrademarks);
}

void TVistamorScene_VM::ReadBody(TStream& stream)
{
  TVistamorScene::ReadBody(stream);
  if (SceneReadVersion < 16 || BodyCut)
    return;
  for (TIcon* icon : {&SaverIcon, &InstallerIcon}) {
    const std::vector<uint8_t> bytes = ReadSizedBytes(stream);
    // No bytes: no icon (an undo step puts an empty icon back).
    *icon = TIcon{};
    if (!bytes.empty()) {
      TMemoryStream data(bytes);
      icon->LoadFromStream(data);
    }
  }
  Comments = stream.ReadShortString();
  CompanyName = stream.ReadShortString();
  LegalTrademarks = stream.ReadShortString();
}

} // namespace vm
