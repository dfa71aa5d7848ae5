/*
 * Converts the 3D text settings and options between structs and fixed-size byte records, and
 * supplies their default values. Each writer and its reader use the same offset table, and
 * TRecordBytes does the byte work for both, so a field sits at the same place in either direction.
 * Because every access names its offset, the order of the calls inside a writer or reader does not
 * matter, but a changed offset, width or type must be changed on both sides. Filler and unused
 * bytes travel through the structs too, so they survive being read and written back.
 */
#include "engine/scenefile/Text3DRecords.h"

#include "platform/Text.h"

#include <bit>
#include <span>
#include <stdexcept>

namespace vm {

namespace {

// Little-endian access at explicit offsets of a fixed-size record; ByteT is const for reading.
template <class ByteT> class TRecordBytes {
public:
  // Keeps a view and no copy, so the byte array must outlive this object. The Put methods are
  // compiled only where they are called, which is why the class can also be made over const bytes
  // as long as just the reading methods are used.
  explicit TRecordBytes(std::span<ByteT> bytes) : B(bytes) {}

  void PutU32(std::size_t at, uint32_t v)
  {
    // The lowest byte goes first whatever the byte order of the machine: 0x01020304 is stored as
    // 04 03 02 01.
    for (int i = 0; i < 4; ++i)
      At(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  // The cast keeps the bit pattern, so the default SelectionWidth of -1 is stored as FF FF FF FF
  // and I32 turns it back into -1.
  void PutI32(std::size_t at, int32_t v) { PutU32(at, static_cast<uint32_t>(v)); }
  void PutDouble(std::size_t at, double v)
  {
    // The bits are stored, not a converted number, so no precision is lost: 1.0 is
    // 0x3FF0000000000000 and becomes six zero bytes, then F0 3F.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
      At(at + i) = static_cast<uint8_t>(bits >> (8 * i));
  }
  void PutByte(std::size_t at, uint8_t v) { At(at) = v; }
  template <std::size_t K> void PutBytes(std::size_t at, const std::array<uint8_t, K>& v)
  {
    for (std::size_t i = 0; i < K; ++i)
      At(at + i) = v[i];
  }
  // 1 length byte and 255 character bytes; the bytes behind the text are written as 0.
  void PutShortString(std::size_t at, const std::string& utf8)
  {
    // The length byte has to count the converted bytes, not the UTF-8 ones: "é" takes two bytes in
    // UTF-8 but is stored as length 1 and the byte E9. The text is cut first because a size above
    // 255 would wrap in the length byte.
    const std::string stored = Utf8ToCp1252(CutToShortString(utf8));
    At(at) = static_cast<uint8_t>(stored.size());
    for (std::size_t i = 0; i < MaxShortStringLength; ++i)
      At(at + 1 + i) = i < stored.size() ? static_cast<uint8_t>(stored[i]) : 0;
  }
  void PutDoubles(std::size_t at, const std::array<double, 3>& v)
  {
    // Three doubles in a row take 24 bytes, at + 0, + 8 and + 16, the same places Doubles reads.
    for (std::size_t i = 0; i < 3; ++i)
      PutDouble(at + 8 * i, v[i]);
  }

  uint32_t U32(std::size_t at) const
  {
    uint32_t v = 0;
    // Starts at the highest byte and shifts it up as the lower ones join, which undoes PutU32: 04
    // 03 02 01 gives 0x01020304 again.
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | At(at + i);
    return v;
  }
  int32_t I32(std::size_t at) const { return static_cast<int32_t>(U32(at)); }
  double Double(std::size_t at) const
  {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
      bits = (bits << 8) | At(at + i);
    return std::bit_cast<double>(bits);
  }
  uint8_t Byte(std::size_t at) const { return At(at); }
  template <std::size_t K> std::array<uint8_t, K> Bytes(std::size_t at) const
  {
    std::array<uint8_t, K> v{};
    for (std::size_t i = 0; i < K; ++i)
      v[i] = At(at + i);
    return v;
  }
  std::string ShortString(std::size_t at) const
  {
    const std::size_t n = At(at); // at most 255: always inside the 256-byte field
    // Just the n counted characters are taken, so whatever lies behind the text in the field is
    // ignored, and n = 0 gives an empty string.
    std::string stored;
    for (std::size_t i = 0; i < n; ++i)
      stored += static_cast<char>(At(at + 1 + i));
    return Cp1252ToUtf8(stored);
  }
  std::array<double, 3> Doubles(std::size_t at) const
  {
    return {Double(at), Double(at + 8), Double(at + 16)};
  }

private:
  // The offsets are constants of the layout; a slip is a programming error, never input.
  ByteT& At(std::size_t at) const
  {
    // Checked for each single byte, so a field that crosses the end throws at its first byte
    // outside, after the bytes before it have been handled.
    if (at >= B.size())
      throw std::out_of_range("record offset");
    return B[at];
  }

  std::span<ByteT> B;
};

// Offsets inside the settings record.
enum : std::size_t {
  // The distance to the next offset is the room a field has: 256 for a string (length byte and 255
  // characters), 8 for a double, 4 for an int32. The fillers keep the doubles on multiples of 8:
  // style at 512, 3 filler bytes, charset at 516, depth at 520.
  SText = 0,
  SFontName = 256,
  SFontStyle = 512,
  SFiller513 = 513,
  SCharset = 516,
  SDepth = 520,
  STextPosition = 528,
  STextRotation = 552,
  SCameraPosition = 576,
  SCameraRotation = 600,
  SViewAngle = 624,
  // Room for three light blocks of 72 bytes: 632 + 3 * 72 = 848, where the material fields begin.
  SLights = 632,
  SMaterialEnabled = 848,
  SMaterialEmission = 856,
  SMaterialShininess = 864,
  STextureEnabled = 872,
  STexturePath = 880,
  STextureRotation = 1136,
  STextureScaleX = 1160,
  STextureScaleY = 1168,
  SBackgroundColor = 1176,
  SViewWidth = 1184,
  SViewHeight = 1188,
  SSelectionLeft = 1192,
  SSelectionTop = 1196,
  SSelectionWidth = 1200,
  SSelectionHeight = 1204,
};

// Offsets inside a light block.
enum : std::size_t {
  // Relative to the start of one block. The position begins at 48 and its three doubles end at 72,
  // the size of the block.
  LEnabled = 0,
  LFiller = 1,
  LKind = 4,
  LColor = 8,
  LDirection = 16,
  LSpreadAngle = 40,
  LPosition = 48,
};

// Offsets inside the options record.
enum : std::size_t {
  OUnused0 = 0,
  OShowAxes = 8,
  OFiller9 = 9,
  OImageSize = 12,
  OQuality = 16,
  OWindowLeft = 20,
  OWindowTop = 24,
  OWindowWidth = 28,
  OWindowHeight = 32,
  OWindowMaximized = 36,
  OFiller37 = 37,
  OLastSelectionLeft = 40,
  OLastSelectionTop = 44,
  OLastSelectionWidth = 48,
  OLastSelectionHeight = 52,
  OUnused56 = 56,
  ODigitColor = 60,
  // The last field: 64 + 256 makes the record 320 bytes long.
  OTextureFolder = 64,
};

// 0xFFFFFF, all three colour bytes at 255; a double because the record stores colours of lights as
// doubles.
constexpr double White = 16777215.0;

} // namespace

// Fields not assigned here keep the values a new T3DTextSettingsRecord starts with. Just the first
// of the three lights gets a colour, direction, angle and position.
T3DTextSettingsRecord T3DTextSettingsRecord::Defaults()
{
  T3DTextSettingsRecord r;
  r.Text = "Simple string";
  r.FontName = "Arial";
  r.Depth = 0.2;
  r.TextPosition = {-2.3, 0.0, 0.0};
  r.CameraPosition = {0.0, 0.0, 6.0};
  r.ViewAngle = 45.0;
  T3DLightBlock& light = r.Lights[0];
  light.Color = White;
  light.Direction = {0.1, 0.2, 0.3};
  light.SpreadAngle = 45.0;
  light.Position = {0.0, 0.0, 1.0};
  r.MaterialShininess = 5.0;
  r.TextureRotation = {0.0, 180.0, 180.0};
  r.TextureScaleX = 1.0;
  r.TextureScaleY = 1.0;
  r.SelectionWidth = -1;
  return r;
}

T3DTextOptionsRecord T3DTextOptionsRecord::Defaults(int32_t desktopLeft, int32_t desktopTop,
                                                    int32_t desktopWidth, int32_t desktopHeight)
{
  T3DTextOptionsRecord r;
  r.ShowAxes = 1;
  r.Quality = 2;
  // Centres the window by halving the spare room and adding the desktop's own origin, which need
  // not be 0. A window 600 wide on a desktop 1000 wide that starts at 100 opens at 100 + 400 / 2 =
  // 300. On a desktop narrower than the window the spare room is negative and the window starts
  // left of the desktop's edge.
  r.WindowLeft = desktopLeft + (desktopWidth - DefaultWindowWidth) / 2;
  r.WindowTop = desktopTop + (desktopHeight - DefaultWindowHeight) / 2;
  r.WindowWidth = DefaultWindowWidth;
  r.WindowHeight = DefaultWindowHeight;
  r.LastSelectionWidth = -1;
  return r;
}

T3DTextSettingsBytes WriteSettingsRecord(const T3DTextSettingsRecord& r)
{
  // Zeroed first, so a byte that no Put call covers still has a fixed value.
  T3DTextSettingsBytes bytes{};
  TRecordBytes<uint8_t> w(bytes);
  w.PutShortString(SText, r.Text);
  w.PutShortString(SFontName, r.FontName);
  w.PutByte(SFontStyle, r.FontStyle);
  w.PutBytes(SFiller513, r.Filler513);
  w.PutI32(SCharset, r.Charset);
  w.PutDouble(SDepth, r.Depth);
  w.PutDoubles(STextPosition, r.TextPosition);
  w.PutDoubles(STextRotation, r.TextRotation);
  w.PutDoubles(SCameraPosition, r.CameraPosition);
  w.PutDoubles(SCameraRotation, r.CameraRotation);
  w.PutDouble(SViewAngle, r.ViewAngle);
  for (std::size_t i = 0; i < 3; ++i) {
    // Steps from block to block: with 72-byte blocks the third light (i = 2) starts at 632 + 144 =
    // 776, and the L offsets are added to that.
    const std::size_t at = SLights + i * T3DLightBlock::Size;
    const T3DLightBlock& l = r.Lights[i];
    w.PutByte(at + LEnabled, l.Enabled);
    w.PutBytes(at + LFiller, l.Filler);
    w.PutI32(at + LKind, l.Kind);
    w.PutDouble(at + LColor, l.Color);
    w.PutDoubles(at + LDirection, l.Direction);
    w.PutDouble(at + LSpreadAngle, l.SpreadAngle);
    w.PutDoubles(at + LPosition, l.Position);
  }
  // The enabled values of material and texture fill 8 bytes as doubles, unlike the single byte of
  // a light's Enabled; writing a byte here would not match ReadSettingsRecord.
  w.PutDouble(SMaterialEnabled, r.MaterialEnabled);
  w.PutDouble(SMaterialEmission, r.MaterialEmission);
  w.PutDouble(SMaterialShininess, r.MaterialShininess);
  w.PutDouble(STextureEnabled, r.TextureEnabled);
  w.PutShortString(STexturePath, r.TexturePath);
  w.PutDoubles(STextureRotation, r.TextureRotation);
  w.PutDouble(STextureScaleX, r.TextureScaleX);
  w.PutDouble(STextureScaleY, r.TextureScaleY);
  w.PutDouble(SBackgroundColor, r.BackgroundColor);
  w.PutI32(SViewWidth, r.ViewWidth);
  w.PutI32(SViewHeight, r.ViewHeight);
  w.PutI32(SSelectionLeft, r.SelectionLeft);
  w.PutI32(SSelectionTop, r.SelectionTop);
  w.PutI32(SSelectionWidth, r.SelectionWidth);
  w.PutI32(SSelectionHeight, r.SelectionHeight);
  return bytes;
}

T3DTextSettingsRecord ReadSettingsRecord(const T3DTextSettingsBytes& bytes)
{
  const TRecordBytes<const uint8_t> rd(bytes);
  T3DTextSettingsRecord r;
  r.Text = rd.ShortString(SText);
  r.FontName = rd.ShortString(SFontName);
  r.FontStyle = rd.Byte(SFontStyle);
  // The template argument must equal the filler's width, here 513 up to 516, or the array would
  // not fit the field.
  r.Filler513 = rd.Bytes<3>(SFiller513);
  r.Charset = rd.I32(SCharset);
  r.Depth = rd.Double(SDepth);
  r.TextPosition = rd.Doubles(STextPosition);
  r.TextRotation = rd.Doubles(STextRotation);
  r.CameraPosition = rd.Doubles(SCameraPosition);
  r.CameraRotation = rd.Doubles(SCameraRotation);
  r.ViewAngle = rd.Double(SViewAngle);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = SLights + i * T3DLightBlock::Size;
    T3DLightBlock& l = r.Lights[i];
    l.Enabled = rd.Byte(at + LEnabled);
    l.Filler = rd.Bytes<3>(at + LFiller);
    l.Kind = rd.I32(at + LKind);
    l.Color = rd.Double(at + LColor);
    l.Direction = rd.Doubles(at + LDirection);
    l.SpreadAngle = rd.Double(at + LSpreadAngle);
    l.Position = rd.Doubles(at + LPosition);
  }
  r.MaterialEnabled = rd.Double(SMaterialEnabled);
  r.MaterialEmission = rd.Double(SMaterialEmission);
  r.MaterialShininess = rd.Double(SMaterialShininess);
  r.TextureEnabled = rd.Double(STextureEnabled);
  r.TexturePath = rd.ShortString(STexturePath);
  r.TextureRotation = rd.Doubles(STextureRotation);
  r.TextureScaleX = rd.Double(STextureScaleX);
  r.TextureScaleY = rd.Double(STextureScaleY);
  r.BackgroundColor = rd.Double(SBackgroundColor);
  r.ViewWidth = rd.I32(SViewWidth);
  r.ViewHeight = rd.I32(SViewHeight);
  r.SelectionLeft = rd.I32(SSelectionLeft);
  r.SelectionTop = rd.I32(SSelectionTop);
  r.SelectionWidth = rd.I32(SSelectionWidth);
  r.SelectionHeight = rd.I32(SSelectionHeight);
  return r;
}

T3DTextOptionsBytes WriteOptionsRecord(const T3DTextOptionsRecord& r)
{
  T3DTextOptionsBytes bytes{};
  TRecordBytes<uint8_t> w(bytes);
  // Unused bytes are written from the struct rather than as zeros, so those ReadOptionsRecord took
  // from an existing record are kept.
  w.PutBytes(OUnused0, r.Unused0);
  w.PutByte(OShowAxes, r.ShowAxes);
  w.PutBytes(OFiller9, r.Filler9);
  w.PutI32(OImageSize, r.ImageSize);
  w.PutI32(OQuality, r.Quality);
  w.PutI32(OWindowLeft, r.WindowLeft);
  w.PutI32(OWindowTop, r.WindowTop);
  w.PutI32(OWindowWidth, r.WindowWidth);
  w.PutI32(OWindowHeight, r.WindowHeight);
  w.PutByte(OWindowMaximized, r.WindowMaximized);
  w.PutBytes(OFiller37, r.Filler37);
  w.PutI32(OLastSelectionLeft, r.LastSelectionLeft);
  w.PutI32(OLastSelectionTop, r.LastSelectionTop);
  w.PutI32(OLastSelectionWidth, r.LastSelectionWidth);
  w.PutI32(OLastSelectionHeight, r.LastSelectionHeight);
  w.PutBytes(OUnused56, r.Unused56);
  w.PutI32(ODigitColor, r.DigitColor);
  w.PutShortString(OTextureFolder, r.TextureFolder);
  return bytes;
}

T3DTextOptionsRecord ReadOptionsRecord(const T3DTextOptionsBytes& bytes)
{
  // The view is over const bytes, so a Put call here by mistake would not compile.
  const TRecordBytes<const uint8_t> rd(bytes);
  T3DTextOptionsRecord r;
  r.Unused0 = rd.Bytes<8>(OUnused0);
  r.ShowAxes = rd.Byte(OShowAxes);
  r.Filler9 = rd.Bytes<3>(OFiller9);
  r.ImageSize = rd.I32(OImageSize);
  r.Quality = rd.I32(OQuality);
  r.WindowLeft = rd.I32(OWindowLeft);
  r.WindowTop = rd.I32(OWindowTop);
  r.WindowWidth = rd.I32(OWindowWidth);
  r.WindowHeight = rd.I32(OWindowHeight);
  r.WindowMaximized = rd.Byte(OWindowMaximized);
  r.Filler37 = rd.Bytes<3>(OFiller37);
  r.LastSelectionLeft = rd.I32(OLastSelectionLeft);
  r.LastSelectionTop = rd.I32(OLastSelectionTop);
  r.LastSelectionWidth = rd.I32(OLastSelectionWidth);
  r.LastSelectionHeight = rd.I32(OLastSelectionHeight);
  r.Unused56 = rd.Bytes<4>(OUnused56);
  r.DigitColor = rd.I32(ODigitColor);
  r.TextureFolder = rd.ShortString(OTextureFolder);
  return r;
}

} // namespace vm
