#pragma once

#include "engine/FrameSource.h"
#include "engine/scenefile/Text3DRecords.h"
#include "engine/utils/MinGDIBitmap.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vm {

class TFrame;
class TSprite;
class TJPEGImage;

// Content kinds of a frame; 0 (a frame nobody has filled yet) is handled as a picture.
enum : int32_t {
  fkPicture = 1,
  fkText = 2,
  fkText3D = 3,
  fkRectangle = 4,
  fkEllipse = 5,
  fkLine = 6,
};

// A frame's working copy. A picture that draws as it is (24 or 32 bits, no colour of its own
// made transparent, no source playing in it, a full-colour display) needs no copy: the frame
// draws its image, and the copy is made from the image only when something asks for it here.
class TDisplayCopy {
public:
  explicit TDisplayCopy(TFrame& frame);
  // The copy, made first if the frame had none.
  TMinGDIBitmap& operator*() const;
  TMinGDIBitmap* operator->() const { return &**this; }
  // The copy, or null while the frame draws its image.
  TMinGDIBitmap* Made() const { return Deferred ? nullptr : Copy.get(); }

private:
  friend class TFrame;
  TFrame& Frame;
  std::unique_ptr<TMinGDIBitmap> Copy;
  bool Deferred = false;
};

// One picture of a sprite: the picture as created or loaded (Image), the working copy that is
// drawn (Display, always the size of Image, made only where the image cannot be drawn itself), the
// transparency settings, the content it came from with what is needed to draw it again, and
// optionally a kept source (JPEG bytes, a GIF or an AVI picture) that goes on playing inside the
// frame.
//
// Transparency works through KeyColor: the colour the display copy really has at the
// transparent point, taken once after every change of picture, transparency or point.
class TFrame {
public:
  // sprite: the owner, or null for a frame that belongs to no sprite.
  explicit TFrame(TSprite* sprite = nullptr);
  ~TFrame();
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;

  // A new picture: the image takes a copy of bitmap (unless bitmap is the image itself, which
  // keeps a JPEG source; a copy drops it, GIF and AVI sources stay), the display copy is
  // rebuilt from it and the transparent point set by SetTransparentPoint(colour, x, y).
  void SetPicture(TBitmap& bitmap, uint8_t transparent, TColor colour, int32_t x, int32_t y);
  // Keeps the JPEG picture's bytes (encoded again from its picture, at its quality) and shows
  // the picture; the caller keeps the JPEG object. Never raises.
  void SetPictureSource(TJPEGImage* jpeg, uint8_t transparent, TColor colour, int32_t x, int32_t y);
  // Takes a GIF or AVI source and shows its first image. Nothing for a null source. Never
  // raises: a failing source leaves the frame without one.
  void SetPictureSource(std::unique_ptr<TFrameSource> source, uint8_t transparent, TColor colour,
                        int32_t x, int32_t y);
  // Stores the colour; with x or y negative the display copy is searched column by column for
  // it (the point stays when it does not occur), else the colour is taken at (x, y).
  void SetTransparentPoint(TColor colour, int32_t x, int32_t y);
  // Rebuilds the display copy from the image, or drops it where the image draws as it is.
  void RefreshDisplay();
  // The picture that is drawn, restored: the display copy, or the image where it needs none.
  TMinGDIBitmap& Shown();

  // Edits of the editor, recorded for undo; nothing happens when the value is unchanged.
  void SetTransparent(uint8_t value);
  void SetTransparentColor(TColor value);
  void SetDuration(int32_t value);

  // Once per tick with mode -1 (plays the source in step with the scene or, for an AVI, in
  // real time); any other mode m shows image m. Sets ImageChanged when the display copy got
  // a new image. Never raises.
  void AdvanceSource(int32_t mode);
  // Draws the display copy into target at (x, y), scaled, skipping what lies wholly outside
  // (0, 0)-(clipWidth, clipHeight). Never raises; failures are reported in a message box.
  void DrawTo(TBitmap& target, int32_t x, int32_t y, double scaleX, double scaleY,
              int32_t clipWidth, int32_t clipHeight);
  // The same, drawing only the target pixels inside clip (those the whole drawing gives).
  void DrawTo(TBitmap& target, int32_t x, int32_t y, double scaleX, double scaleY,
              const TRect& clip);

  TGifFile* GifSource() const;
  TAviFrameSource* AviSource() const;
  // The frame's index in its sprite, -1 without one.
  int32_t Index() const;

  // The frame record of scene files and the undo state (record without image and source
  // bytes); written and read by the scene file code. Reading with full = 0 steps over the
  // source and picture bytes (previews read only what they show).
  void WriteToStream(TStream& stream);
  void ReadFromStream(TStream& stream, uint8_t full = 1);
  void WriteUndoState(TStream& stream);

  TColor KeyColor = 0;
  int32_t Duration = 4;
  uint8_t ImageChanged = 0;
  uint8_t KeepData = 1;
  TPoint TransparentPoint{0, 0};
  uint8_t KeyColorValid = 0;
  uint8_t LoadFailed = 0; // the last ReadFromStream could not load the picture
  std::string FileName;
  std::unique_ptr<TMinGDIBitmap> Image;
  TDisplayCopy Display{*this};
  std::unique_ptr<TMinGDIBitmap> Mask; // carried in the frame record only
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Kind = 0;
  uint8_t HasSource = 0;
  int32_t SourceKind = 0;
  TMemoryStream SourceBytes; // kept JPEG file bytes
  std::unique_ptr<TFrameSource> Source;
  int32_t SourceTicks = 0; // animation steps since the GIF image last changed

  // Text frames: what the text picture was drawn with.
  std::string Text;
  uint8_t TextCharset = 0;
  TColor TextColor = 0;
  int32_t FontHeight = 0;
  std::string FontName;
  uint8_t FontPitch = 0;
  uint8_t FontStyle = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
  TColor TextBackColor = 0;
  int32_t TextEffect = 0; // 2 shadow, 3 extrusion, otherwise none
  int32_t ShadowWidth = 0;
  int32_t ShadowDirection = 0;
  TColor ShadowColor = 0;
  int32_t ExtrusionWidth = 0;
  int32_t ExtrusionAngle = 0;
  TColor ExtrusionColor = 0;

  TSprite* Sprite;
  int32_t Id;
  uint8_t Transparent = 0;
  TColor TransparentColor = 0;

  // 3D text frames.
  std::array<T3DTextSettingsRecord, 2> Settings3D{};
  int32_t Settings3DExtra = 0;
  uint8_t Settings3DExtraFlag = 0;
  uint8_t Settings3DSelector = 0;

  // Rectangle, ellipse and line frames.
  int32_t FillStyle = 0;
  TColor FillColor1 = 0;
  TColor FillColor2 = 0;
  TColor BackColor = 0;
  int32_t FillAngle = 0;
  int32_t BorderKind = 0;
  int32_t BorderWidth = 0;
  TColor BorderColor1 = 0;
  TColor BorderColor2 = 0;
  int32_t OutlineWidth = 0;
  TColor OutlineColor = 0;
  int32_t CornerRadius = 0;
  TPoint LineStart{0, 0};
  TPoint LineEnd{0, 0};

private:
  friend class TDisplayCopy;
  // Records the frame's state in the undo journal under the caption before a change.
  void RecordUndo(const char* caption);
  void DropSource();
  void AdvanceGif(TGifFile& gif, int32_t mode);
  void AdvanceAvi(TAviFrameSource& avi, int32_t mode);
  void TakeKeyColor();
  // Whether the image's pixels are those a display copy would have.
  bool ImageDrawsAsShown() const;
  // Builds the display copy from the image.
  void MakeDisplay();
  // whole: the whole drawing (clip is the clip box); else only the pixels inside clip.
  void Draw(TBitmap& target, int32_t x, int32_t y, double scaleX, double scaleY, const TRect& clip,
            bool whole);
};

// An appearance interval of a sprite: the steps from StartStep to EndStep (both included).
class TStartAndFinish {
public:
  explicit TStartAndFinish(TSprite* sprite = nullptr);

  // Edits of the editor, recorded for undo. Negative or unchanged values do nothing; the
  // other end moves along so that start <= end, and the end is never below 2.
  void SetStartStep(int32_t n);
  void SetEndStep(int32_t n);

  // The appearance record; written and read by the scene file code.
  void WriteToStream(TStream& stream) const;
  void ReadFromStream(TStream& stream);

  int32_t StartStep = 1;
  int32_t EndStep = 3;
  TSprite* Sprite;
  int32_t Id;

private:
  void RecordUndo(const char* caption);
};

} // namespace vm
