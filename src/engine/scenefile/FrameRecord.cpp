// The frame record and the appearance record of scene files and undo states.
//
// Frame record, in order (v = the format version being written or read):
//   v > 14: byte HasSource, int32 SourceKind, and with HasSource int32 n + n source bytes
//           (1 JPEG file, 2 GIF file, 3 EmbeddedAVI record)
//   int32 n + n bytes of the picture as a BMP file (0 when the source carries the picture)
//   ShortString FileName, int32 Duration, byte Transparent, int32 TransparentColor
//   int32 n + n bytes of a mask BMP (read and dropped)
//   int32 Kind, ShortString Text, byte charset, int32 text colour, int32 font height,
//   ShortString font name, byte pitch, byte style, 8 x int32 (back colour, effect values)
//   v > 8: int32 x, y of the transparent point
//   v = 12: the first 3D settings record in its 1212-byte form
//   v > 12: both 3D settings records field by field, int32 + byte carried with them, byte
//           selector, 12 x int32 shape values, 4 x int32 line points
//   v > 13: int32 Width, Height
//   undo: int32 Id
#include "engine/Frame.h"

#include "engine/DrawingRoutines.h"
#include "engine/MotionMath.h"
#include "engine/codecs/JpgImg.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "engine/utils/Utils.h"
#include "platform/Exceptions.h"
#include "platform/PictureBudget.h"
#include "platform/Text.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vm {

namespace {

// Below this free-resource percentage frame pictures are not loaded.
constexpr int LoadThreshold = 12;

void WriteDouble(TStream& s, double v)
{
  s.WriteInt64(std::bit_cast<int64_t>(v));
}

double ReadDouble(TStream& s)
{
  return std::bit_cast<double>(s.ReadInt64());
}

void WriteDoubles(TStream& s, const std::array<double, 3>& v)
{
  for (double d : v)
    WriteDouble(s, d);
}

void ReadDoubles(TStream& s, std::array<double, 3>& v)
{
  for (double& d : v)
    d = ReadDouble(s);
}

// ---- 3D settings, field by field ----------------------------------------------------------

void WriteLightFields(TStream& s, const T3DLightBlock& l)
{
  s.WriteByte(l.Enabled);
  s.WriteInt32(l.Kind);
  WriteDouble(s, l.Color);
  WriteDoubles(s, l.Direction);
  WriteDouble(s, l.SpreadAngle);
  WriteDoubles(s, l.Position);
}

void ReadLightFields(TStream& s, T3DLightBlock& l)
{
  l.Enabled = s.ReadByte();
  l.Kind = s.ReadInt32();
  l.Color = ReadDouble(s);
  ReadDoubles(s, l.Direction);
  l.SpreadAngle = ReadDouble(s);
  ReadDoubles(s, l.Position);
}

void WriteSettingsFields(TStream& s, const T3DTextSettingsRecord& r)
{
  s.WriteShortString(r.Text);
  s.WriteShortString(r.FontName);
  s.WriteShortString(r.TexturePath);
  s.WriteByte(r.FontStyle);
  s.WriteInt32(r.Charset);
  WriteDouble(s, r.Depth);
  WriteDoubles(s, r.TextPosition);
  WriteDoubles(s, r.TextRotation);
  WriteDoubles(s, r.CameraPosition);
  WriteDoubles(s, r.CameraRotation);
  WriteDouble(s, r.ViewAngle);
  for (const T3DLightBlock& l : r.Lights)
    WriteLightFields(s, l);
  WriteDouble(s, r.MaterialEnabled);
  WriteDouble(s, r.MaterialEmission);
  WriteDouble(s, r.MaterialShininess);
  WriteDouble(s, r.TextureEnabled);
  WriteDoubles(s, r.TextureRotation);
  WriteDouble(s, r.TextureScaleX);
  WriteDouble(s, r.TextureScaleY);
  WriteDouble(s, r.BackgroundColor);
  s.WriteInt32(r.ViewWidth);
  s.WriteInt32(r.ViewHeight);
  s.WriteInt32(r.SelectionLeft);
  s.WriteInt32(r.SelectionTop);
  s.WriteInt32(r.SelectionWidth);
  s.WriteInt32(r.SelectionHeight);
}

void ReadSettingsFields(TStream& s, T3DTextSettingsRecord& r)
{
  r.Text = s.ReadShortString();
  r.FontName = s.ReadShortString();
  r.TexturePath = s.ReadShortString();
  r.FontStyle = s.ReadByte();
  r.Charset = s.ReadInt32();
  r.Depth = ReadDouble(s);
  ReadDoubles(s, r.TextPosition);
  ReadDoubles(s, r.TextRotation);
  ReadDoubles(s, r.CameraPosition);
  ReadDoubles(s, r.CameraRotation);
  r.ViewAngle = ReadDouble(s);
  for (T3DLightBlock& l : r.Lights)
    ReadLightFields(s, l);
  r.MaterialEnabled = ReadDouble(s);
  r.MaterialEmission = ReadDouble(s);
  r.MaterialShininess = ReadDouble(s);
  r.TextureEnabled = ReadDouble(s);
  ReadDoubles(s, r.TextureRotation);
  r.TextureScaleX = ReadDouble(s);
  r.TextureScaleY = ReadDouble(s);
  r.BackgroundColor = ReadDouble(s);
  r.ViewWidth = s.ReadInt32();
  r.ViewHeight = s.ReadInt32();
  r.SelectionLeft = s.ReadInt32();
  r.SelectionTop = s.ReadInt32();
  r.SelectionWidth = s.ReadInt32();
  r.SelectionHeight = s.ReadInt32();
}

// ---- 3D settings in the fixed 1212-byte form of version 12 ----------------------------------

constexpr std::size_t Version12FormSize = 1212;
using TVersion12Form = std::array<uint8_t, Version12FormSize>;

void PutLE(TVersion12Form& b, std::size_t at, uint64_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetLE(const TVersion12Form& b, std::size_t at, int bytes)
{
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | b[at + i];
  return v;
}

void PutI32(TVersion12Form& b, std::size_t at, int32_t v)
{
  PutLE(b, at, static_cast<uint32_t>(v), 4);
}

int32_t GetI32(const TVersion12Form& b, std::size_t at)
{
  return static_cast<int32_t>(static_cast<uint32_t>(GetLE(b, at, 4)));
}

void PutD(TVersion12Form& b, std::size_t at, double v)
{
  PutLE(b, at, std::bit_cast<uint64_t>(v), 8);
}

double GetD(const TVersion12Form& b, std::size_t at)
{
  return std::bit_cast<double>(GetLE(b, at, 8));
}

void PutD3(TVersion12Form& b, std::size_t at, const std::array<double, 3>& v)
{
  for (std::size_t i = 0; i < 3; ++i)
    PutD(b, at + 8 * i, v[i]);
}

void GetD3(const TVersion12Form& b, std::size_t at, std::array<double, 3>& v)
{
  for (std::size_t i = 0; i < 3; ++i)
    v[i] = GetD(b, at + 8 * i);
}

// A 256-byte short string field; the bytes behind the text are 0.
void PutShort(TVersion12Form& b, std::size_t at, const std::string& utf8)
{
  const std::string stored = Utf8ToCp1252(CutToShortString(utf8));
  b[at] = static_cast<uint8_t>(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i)
    b[at + 1 + i] = static_cast<uint8_t>(stored[i]);
}

std::string GetShort(const TVersion12Form& b, std::size_t at)
{
  const std::size_t n = b[at]; // at most 255: inside the field
  return Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(b.data() + at + 1), n));
}

// The eight doubles of a light: colour, direction, spread angle, position.
void PutLight(TVersion12Form& b, std::size_t at, const T3DLightBlock& l)
{
  PutD(b, at, l.Color);
  PutD3(b, at + 8, l.Direction);
  PutD(b, at + 32, l.SpreadAngle);
  PutD3(b, at + 40, l.Position);
}

void GetLight(const TVersion12Form& b, std::size_t at, T3DLightBlock& l)
{
  l.Color = GetD(b, at);
  GetD3(b, at + 8, l.Direction);
  l.SpreadAngle = GetD(b, at + 32);
  GetD3(b, at + 40, l.Position);
}

// A light's enabled flag stored as a double, rounded to the nearest integer: any value of 1 or
// more is on, not only 1.
uint8_t FlagOfDouble(double v)
{
  return std::nearbyint(v) >= 1.0 ? 1 : 0;
}

void WriteVersion12Form(TStream& s, const T3DTextSettingsRecord& r)
{
  TVersion12Form b{};
  PutShort(b, 0, r.Text);
  PutShort(b, 256, r.FontName);
  b[512] = r.FontStyle;
  PutI32(b, 516, r.Charset);
  PutD(b, 520, r.Depth);
  PutD3(b, 528, r.TextPosition);
  PutD3(b, 552, r.TextRotation);
  PutD3(b, 576, r.CameraPosition);
  PutD3(b, 600, r.CameraRotation);
  PutD(b, 624, r.ViewAngle);
  PutI32(b, 632, r.Lights[0].Kind);
  PutLight(b, 636, r.Lights[0]);
  PutD(b, 700, r.Lights[1].Enabled ? 1.0 : 0.0);
  PutI32(b, 708, r.Lights[1].Kind);
  PutLight(b, 712, r.Lights[1]);
  PutD(b, 776, r.Lights[2].Enabled ? 1.0 : 0.0);
  PutI32(b, 784, r.Lights[2].Kind);
  PutLight(b, 788, r.Lights[2]);
  PutD(b, 852, r.MaterialEnabled);
  PutD(b, 860, r.MaterialEmission);
  PutD(b, 868, r.MaterialShininess);
  PutD(b, 876, r.TextureEnabled);
  PutShort(b, 884, r.TexturePath);
  PutD3(b, 1140, r.TextureRotation);
  PutD(b, 1164, r.TextureScaleX);
  PutD(b, 1172, r.TextureScaleY);
  PutD(b, 1180, r.BackgroundColor);
  PutI32(b, 1188, r.ViewWidth);
  PutI32(b, 1192, r.ViewHeight);
  PutI32(b, 1196, r.SelectionLeft);
  PutI32(b, 1200, r.SelectionTop);
  PutI32(b, 1204, r.SelectionWidth);
  PutI32(b, 1208, r.SelectionHeight);
  s.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

void ReadVersion12Form(TStream& s, T3DTextSettingsRecord& r)
{
  TVersion12Form b{};
  s.ReadBuffer(b.data(), static_cast<int64_t>(b.size()));
  r.Text = GetShort(b, 0);
  r.FontName = GetShort(b, 256);
  r.FontStyle = b[512];
  r.Charset = GetI32(b, 516);
  r.Depth = GetD(b, 520);
  GetD3(b, 528, r.TextPosition);
  GetD3(b, 552, r.TextRotation);
  GetD3(b, 576, r.CameraPosition);
  GetD3(b, 600, r.CameraRotation);
  r.ViewAngle = GetD(b, 624);
  r.Lights[0].Enabled = 1; // the first light has no flag in this form: it is always on
  r.Lights[0].Kind = GetI32(b, 632);
  GetLight(b, 636, r.Lights[0]);
  r.Lights[1].Enabled = FlagOfDouble(GetD(b, 700));
  r.Lights[1].Kind = GetI32(b, 708);
  GetLight(b, 712, r.Lights[1]);
  r.Lights[2].Enabled = FlagOfDouble(GetD(b, 776));
  r.Lights[2].Kind = GetI32(b, 784);
  GetLight(b, 788, r.Lights[2]);
  r.MaterialEnabled = GetD(b, 852);
  r.MaterialEmission = GetD(b, 860);
  r.MaterialShininess = GetD(b, 868);
  r.TextureEnabled = GetD(b, 876);
  r.TexturePath = GetShort(b, 884);
  GetD3(b, 1140, r.TextureRotation);
  r.TextureScaleX = GetD(b, 1164);
  r.TextureScaleY = GetD(b, 1172);
  r.BackgroundColor = GetD(b, 1180);
  r.ViewWidth = GetI32(b, 1188);
  r.ViewHeight = GetI32(b, 1192);
  r.SelectionLeft = GetI32(b, 1196);
  r.SelectionTop = GetI32(b, 1200);
  r.SelectionWidth = GetI32(b, 1204);
  r.SelectionHeight = GetI32(b, 1208);
}

// ---- Pictures -----------------------------------------------------------------------------

std::vector<uint8_t> BmpBytes(const TBitmap& bitmap)
{
  TMemoryStream bytes;
  bitmap.SaveToStream(bytes);
  return bytes.TakeBytes();
}

// The mask of older versions: a copy of the picture, and for pictures of more than 8 bits a
// 4-bit black and white picture, white where the picture has the colour of its transparent
// point.
std::vector<uint8_t> OldMaskBytes(TBitmap& picture, TPoint point)
{
  TBitmap mask;
  mask.Assign(picture);
  const int w = picture.Width();
  const int h = picture.Height();
  if (!mask.Empty() && picture.PixelFormat() != pf8bit) {
    mask.SetPixelFormat(pf24bit);
    const bool inside = point.X >= 0 && point.Y >= 0 && point.X < w && point.Y < h;
    const TColor key = inside ? picture.Pixel(point.X, point.Y) & 0xFFFFFF : 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool keyed = inside && (picture.Pixel(x, y) & 0xFFFFFF) == key;
        mask.SetPixel(x, y, keyed ? clWhite : clBlack);
      }
    mask.SetPixelFormat(pf4bit);
  }
  return BmpBytes(mask);
}

// The first point of the bitmap (column by column) whose colour is colour, (-1, -1) for none.
TPoint FindColour(const TBitmap& bitmap, TColor colour)
{
  for (int x = 0; x < bitmap.Width(); ++x)
    for (int y = 0; y < bitmap.Height(); ++y)
      if ((bitmap.Pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
        return {x, y};
  return {-1, -1};
}

// Reads n bytes that the stream really holds (the length was checked) into a stream of their
// own, so that a decoder can never read past them.
TMemoryStream TakeBytes(TStream& s, int32_t n)
{
  return TMemoryStream(s.ReadBytes(n));
}

// Bytes a drawn frame keeps for each pixel: its picture and display copy at 32 bits and their
// working copies.
constexpr int64_t RemadeBytesPerPixel = 12;

// A picture the reader draws again from stored sizes is held to the limit of any picture;
// an empty one is allowed.
void CheckRemadeSize(int64_t width, int64_t height)
{
  if (width < 0 || height < 0 || (width > 0 && height > 0 && !PictureSizeAllowed(width, height)))
    throw EReadError("Frame picture size out of range");
  // Drawing a large shape takes seconds: a picture the file's budget could not keep (with its
  // display copy and mask) is refused before it is drawn.
  RequirePictureBytes(width * height * RemadeBytesPerPixel);
}

} // namespace

// ---- Writing ------------------------------------------------------------------------------

void TFrame::WriteToStream(TStream& stream)
{
  const int32_t v = SceneWriteVersion;
  bool sourceWritten = false;
  if (v > 14) {
    stream.WriteByte(HasSource);
    stream.WriteInt32(SourceKind);
    if (HasSource) {
      TGifFile* gif = GifSource();
      TAviFrameSource* avi = AviSource();
      if (KeepData && SourceKind == skJpeg && SourceBytes.Size() > 0) {
        WriteSizedBytes(stream, SourceBytes.Bytes());
        sourceWritten = true;
      } else if (KeepData && SourceKind == skGif && gif) {
        SourceBytes.Clear();
        gif->SaveToStream(SourceBytes);
        WriteSizedBytes(stream, SourceBytes.Bytes());
        SourceBytes.Clear();
        sourceWritten = true;
      } else if (KeepData && SourceKind == skAvi && avi) {
        // The length must be exactly the bytes that follow, or the rest of the scene would be
        // misread: when the record turns out longer or shorter than announced, the length
        // is corrected afterwards.
        const int64_t at = stream.Position();
        stream.WriteInt32(avi->GetStoredSize());
        avi->SaveToStream(stream);
        const int64_t end = stream.Position();
        const int64_t written = end - at - 4;
        if (written > INT32_MAX)
          throw EWriteError("AVI record too large");
        stream.SetPosition(at);
        stream.WriteInt32(static_cast<int32_t>(written));
        stream.SetPosition(end);
        sourceWritten = written > 0;
      } else {
        stream.WriteInt32(0);
      }
    }
  }

  // The picture: left out when the source carries it. A source that wrote nothing (its object
  // is missing) leaves the picture in, so that the frame does not lose it.
  Image->RestoreImage();
  Image->SetTransparentMode(false);
  if (!KeepData || sourceWritten)
    stream.WriteInt32(0);
  else
    WriteSizedBytes(stream, BmpBytes(*Image));

  stream.WriteShortString(FileName);
  stream.WriteInt32(Duration);
  stream.WriteByte(Transparent);
  TColor colour = TransparentColor;
  if (v < 9) {
    const TPoint p = TransparentPoint;
    if (p.X >= 0 && p.Y >= 0 && p.X < Image->Width() && p.Y < Image->Height())
      colour = Image->Pixel(p.X, p.Y) & 0xFFFFFF;
  }
  stream.WriteInt32(static_cast<int32_t>(colour));

  if (!Transparent && v > 5)
    stream.WriteInt32(0);
  else if (v < 9)
    WriteSizedBytes(stream, OldMaskBytes(*Image, TransparentPoint));
  else
    WriteSizedBytes(stream, BmpBytes(TBitmap(1, 1)));

  stream.WriteInt32(Kind);
  stream.WriteShortString(Text);
  stream.WriteByte(TextCharset);
  stream.WriteInt32(static_cast<int32_t>(TextColor));
  stream.WriteInt32(FontHeight);
  stream.WriteShortString(FontName);
  stream.WriteByte(FontPitch);
  stream.WriteByte(FontStyle);
  for (int32_t value : {static_cast<int32_t>(TextBackColor), TextEffect, ShadowWidth,
                        ShadowDirection, static_cast<int32_t>(ShadowColor), ExtrusionWidth,
                        ExtrusionAngle, static_cast<int32_t>(ExtrusionColor)})
    stream.WriteInt32(value);

  if (v > 8) {
    TPoint p = TransparentPoint;
    if ((p.X < 0 || p.Y < 0) && Transparent)
      p = FindColour(Shown(), TransparentColor);
    stream.WriteInt32(p.X);
    stream.WriteInt32(p.Y);
  }
  if (v == 12)
    WriteVersion12Form(stream, Settings3D[0]);
  if (v > 12) {
    WriteSettingsFields(stream, Settings3D[0]);
    WriteSettingsFields(stream, Settings3D[1]);
    stream.WriteInt32(Settings3DExtra);
    stream.WriteByte(Settings3DExtraFlag);
    stream.WriteByte(Settings3DSelector);
    for (int32_t value :
         {FillStyle, static_cast<int32_t>(FillColor1), static_cast<int32_t>(FillColor2),
          static_cast<int32_t>(BackColor), FillAngle, BorderKind, BorderWidth,
          static_cast<int32_t>(BorderColor1), static_cast<int32_t>(BorderColor2), OutlineWidth,
          static_cast<int32_t>(OutlineColor), CornerRadius, LineStart.X, LineStart.Y, LineEnd.X,
          LineEnd.Y})
      stream.WriteInt32(value);
  }
  if (v > 13) {
    stream.WriteInt32(Width);
    stream.WriteInt32(Height);
  }
  if (UndoStreaming)
    stream.WriteInt32(Id);
}

void TFrame::WriteUndoState(TStream& stream)
{
  KeepData = 0;
  try {
    WriteToStream(stream);
  } catch (...) {
    KeepData = 1;
    throw;
  }
  KeepData = 1;
}

// ---- Reading ------------------------------------------------------------------------------

void TFrame::ReadFromStream(TStream& stream, uint8_t full)
{
  const int32_t v = SceneReadVersion;
  bool given = false;
  LoadFailed = 0;

  if (v > 14) {
    HasSource = stream.ReadByte();
    SourceKind = stream.ReadInt32();
    if (HasSource) {
      const int32_t n = stream.ReadInt32();
      CheckRecordCount(stream, n, 1);
      if (!full || n == 0) {
        stream.Seek(n, TSeekOrigin::soCurrent);
      } else {
        SourceBytes.Clear();
        TMemoryStream bytes = TakeBytes(stream, n);
        Image->RestoreImage();
        if (SourceKind == skJpeg) {
          SourceBytes.LoadFromStream(bytes);
          TJPEGImage jpeg;
          jpeg.LoadFromStream(&SourceBytes);
          Source.reset();
          Image->Assign(jpeg.Picture);
          given = true;
        } else if (SourceKind == skGif) {
          auto gif = std::make_unique<TGifFile>();
          gif->LoadFromStream(bytes);
          Source.reset();
          gif->DrawFrame(1, *Image);
          Source = std::make_unique<TGifFrameSource>(std::move(gif));
          given = true;
        } else if (SourceKind == skAvi) {
          Source.reset();
          if (std::unique_ptr<TAviFrameSource> avi = ReadAviSource(bytes)) {
            avi->SetPlayer(nullptr);
            avi->DrawFrame(1, *Image);
            Source = std::move(avi);
            given = true;
          }
        }
        if (given) {
          Width = Image->Width();
          Height = Image->Height();
        }
      }
    }
  }

  {
    const int32_t n = stream.ReadInt32();
    CheckRecordCount(stream, n, 1);
    if (!full) {
      stream.Seek(n, TSeekOrigin::soCurrent);
      Width = 1;
      Height = 1;
    } else if (n > 0) {
      if (FreeResourcesPercent() < LoadThreshold) {
        LoadFailed = 1;
        stream.Seek(n, TSeekOrigin::soCurrent);
      } else {
        TMemoryStream bytes = TakeBytes(stream, n);
        Image->LoadFromStream(bytes);
        Width = Image->Width();
        Height = Image->Height();
        given = true;
      }
    }
  }

  FileName = stream.ReadShortString();
  Duration = stream.ReadInt32();
  Transparent = stream.ReadByte();
  TransparentColor = static_cast<TColor>(stream.ReadInt32());
  SkipSizedBytes(stream); // the mask is made again from the display copy when needed
  if (full) {
    Mask = std::make_unique<TMinGDIBitmap>();
    Mask->SetSize(1, 1);
  }

  Kind = stream.ReadInt32();
  Text = stream.ReadShortString();
  TextCharset = stream.ReadByte();
  TextColor = static_cast<TColor>(stream.ReadInt32());
  FontHeight = stream.ReadInt32();
  FontName = stream.ReadShortString();
  FontPitch = stream.ReadByte();
  FontStyle = stream.ReadByte();
  TextBackColor = static_cast<TColor>(stream.ReadInt32());
  TextEffect = stream.ReadInt32();
  ShadowWidth = stream.ReadInt32();
  ShadowDirection = stream.ReadInt32();
  ShadowColor = static_cast<TColor>(stream.ReadInt32());
  ExtrusionWidth = stream.ReadInt32();
  ExtrusionAngle = stream.ReadInt32();
  ExtrusionColor = static_cast<TColor>(stream.ReadInt32());

  if (v > 8) {
    TransparentPoint.X = stream.ReadInt32();
    TransparentPoint.Y = stream.ReadInt32();
  } else {
    TransparentPoint = {0, 0};
  }
  if (v == 12)
    ReadVersion12Form(stream, Settings3D[0]);
  if (v > 12) {
    ReadSettingsFields(stream, Settings3D[0]);
    ReadSettingsFields(stream, Settings3D[1]);
    Settings3DExtra = stream.ReadInt32();
    Settings3DExtraFlag = stream.ReadByte();
    Settings3DSelector = stream.ReadByte();
  }
  if (v >= 12 && Kind == fkText3D)
    Text = Settings3D[0].Text;
  if (v > 12) {
    FillStyle = stream.ReadInt32();
    FillColor1 = static_cast<TColor>(stream.ReadInt32());
    FillColor2 = static_cast<TColor>(stream.ReadInt32());
    BackColor = static_cast<TColor>(stream.ReadInt32());
    FillAngle = stream.ReadInt32();
    BorderKind = stream.ReadInt32();
    BorderWidth = stream.ReadInt32();
    BorderColor1 = static_cast<TColor>(stream.ReadInt32());
    BorderColor2 = static_cast<TColor>(stream.ReadInt32());
    OutlineWidth = stream.ReadInt32();
    OutlineColor = static_cast<TColor>(stream.ReadInt32());
    CornerRadius = stream.ReadInt32();
    LineStart.X = stream.ReadInt32();
    LineStart.Y = stream.ReadInt32();
    LineEnd.X = stream.ReadInt32();
    LineEnd.Y = stream.ReadInt32();
  }
  if (v > 13) {
    Width = stream.ReadInt32();
    Height = stream.ReadInt32();
  }
  if (v > 12) {
    // Held to the picture's size, so that drawing the shape again cannot overflow.
    OutlineWidth = ClampShapeValue(OutlineWidth, Width, Height);
    BorderWidth = ClampShapeValue(BorderWidth, Width, Height);
    CornerRadius = ClampShapeValue(CornerRadius, Width, Height);
  }
  if (UndoStreaming)
    Id = stream.ReadInt32();

  if (!full)
    return;

  // Pictures that the record did not carry are drawn again from what it stores.
  const bool remade = !given && Kind >= fkText && Kind <= fkLine;
  if (remade) {
    Image->RestoreImage();
    switch (Kind) {
    case fkText: {
      // A character is rarely wider than the font is high, and the line not much higher.
      const int64_t em = std::abs(int64_t{FontHeight});
      CheckRemadeSize(em * (static_cast<int64_t>(Text.size()) + 2), em * 3 / 2 + 16);
      const auto pitch = static_cast<TFontPitch>(std::min<int>(FontPitch, fpFixed));
      RenderTextBitmap(*Image, Text, TextCharset, TextColor, FontHeight, FontName, pitch, FontStyle,
                       TextBackColor);
      break;
    }
    case fkText3D: {
      CheckRemadeSize(Width, Height);
      Display->RestoreImage();
      TBitmap shown;
      shown.Assign(*Display);
      shown.SetSize(Width, Height);
      Image->Assign(shown);
      SourceTicks = 0;
      break;
    }
    case fkRectangle:
    case fkEllipse:
      CheckRemadeSize(Width, Height);
      Image->SetSize(Width, Height);
      Image->Canvas().Brush.Color = BackColor;
      DrawShape(Kind, *Image, FillStyle, FillColor1, FillColor2, FillAngle, BorderKind, BorderWidth,
                BorderColor1, BorderColor2, OutlineWidth, OutlineColor, CornerRadius);
      break;
    case fkLine: {
      CheckRemadeSize(Width, Height);
      // The picture is sized from the points, not from the stored size.
      int64_t lineWidth = 0, lineHeight = 0;
      LineBitmapSize(LineStart, LineEnd, OutlineWidth, lineWidth, lineHeight);
      CheckRemadeSize(lineWidth, lineHeight);
      Image->SetSize(Width, Height);
      DrawLineBitmap(*Image, LineStart, LineEnd, BackColor, OutlineWidth, OutlineColor);
      break;
    }
    default:
      break;
    }
    Image->Modified = true;
  }

  RefreshDisplay();
  const TMinGDIBitmap& shown = Shown();
  if (v < 9 && Transparent) {
    // These versions keep only the colour: the point is where the picture first shows it.
    const TPoint p = FindColour(shown, TransparentColor);
    if (p.X >= 0)
      TransparentPoint = p;
  }
  KeyColorValid = 0;
  const TPoint p = TransparentPoint;
  if (remade && p.X >= 0 && p.Y >= 0 && p.X < shown.Width() && p.Y < shown.Height()) {
    KeyColor = shown.Pixel(p.X, p.Y) & 0xFFFFFF;
    KeyColorValid = 1;
  }
  Image->Release();
  if (TMinGDIBitmap* copy = Display.Made())
    copy->Release();
  Mask->Release();
}

// ---- Appearance intervals ----------------------------------------------------------------

void TStartAndFinish::WriteToStream(TStream& stream) const
{
  stream.WriteInt32(StartStep);
  stream.WriteInt32(EndStep);
  if (UndoStreaming)
    stream.WriteInt32(Id);
}

void TStartAndFinish::ReadFromStream(TStream& stream)
{
  StartStep = stream.ReadInt32();
  EndStep = stream.ReadInt32();
  if (UndoStreaming)
    Id = stream.ReadInt32();
}

} // namespace vm
