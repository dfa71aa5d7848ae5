/*
 * Pins the byte layout of the 3D text settings and options records. Expected bytes are placed by
 * hand with the Put helpers, read through the record readers and compared field by field, then
 * written back and compared as whole arrays. The round trip covers bytes that have no named
 * assertion, such as filler. Further tests compare the built-in defaults with a hand-placed image
 * and follow strings that are too long or not plain ASCII through a write and a read. The offsets
 * are written as literals, so a shifted field shows up as a wrong value.
 */
#include "engine/scenefile/Text3DRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

using namespace vm;

namespace {

// Test-side little-endian placement at the offsets of the record tables, independent of the
// code under test.
template <std::size_t N> void PutI32(std::array<uint8_t, N>& b, std::size_t at, int32_t v)
{
  // Going through unsigned makes the shifts well defined for negative values: -5 becomes FF FF FF
  // FB and is stored as FB FF FF FF.
  const uint32_t u = static_cast<uint32_t>(v);
  b.at(at) = u & 0xFF;
  b.at(at + 1) = (u >> 8) & 0xFF;
  b.at(at + 2) = (u >> 16) & 0xFF;
  b.at(at + 3) = u >> 24;
}
template <std::size_t N> void PutF64(std::array<uint8_t, N>& b, std::size_t at, double v)
{
  // The bit pattern is copied, not the number converted, so comparing arrays later demands
  // bit-exact doubles.
  const uint64_t u = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i)
    b.at(at + i) = (u >> (8 * i)) & 0xFF;
}
template <std::size_t N> void PutStr(std::array<uint8_t, N>& b, std::size_t at, const char* s)
{
  // One length byte comes first and the characters follow without a terminator. The length has to
  // stay at 255 or below to fit that byte; the rest of the field keeps the zeros of the array.
  b.at(at) = static_cast<uint8_t>(std::strlen(s));
  for (std::size_t i = 0; s[i]; ++i)
    b.at(at + 1 + i) = static_cast<uint8_t>(s[i]);
}

// Every field of the settings record with a distinct value, placed by hand.
T3DTextSettingsBytes HandBuiltSettings()
{
  T3DTextSettingsBytes b{};
  PutStr(b, 0, "Hello");
  PutStr(b, 256, "Arial");
  b[512] = 0x05;
  b[513] = 0xA1; // filler, carried
  b[514] = 0xA2;
  b[515] = 0xA3;
  PutI32(b, 516, 204);
  PutF64(b, 520, 0.25);
  // Thirteen consecutive doubles fill 528 to 631. The last one, i = 12, lands at 528 + 96 = 624
  // and holds 22.0, the view angle.
  for (int i = 0; i < 13; ++i)
    PutF64(b, 528 + 8 * i, 10.0 + i); // text pos/rot, camera pos/rot, view angle
  for (int l = 0; l < 3; ++l) {
    // A light takes 72 bytes: flag, three filler bytes, a 4-byte kind and eight doubles. The
    // blocks start at 632, 704 and 776, and the last ends at 848, where the material fields begin.
    const std::size_t at = 632 + 72 * l;
    // Flags of 0x10, 0x11 and 0x12 instead of 0 or 1 show that the raw byte is kept and not
    // reduced to a boolean.
    b[at] = static_cast<uint8_t>(0x10 + l);
    b[at + 1] = 0xB1; // filler
    b[at + 3] = 0xB3;
    PutI32(b, at + 4, l);
    for (int i = 0; i < 8; ++i)
      PutF64(b, at + 8 + 8 * i, 100.0 * (l + 1) + i); // colour, dir, spread, pos
  }
  PutF64(b, 848, 1.0);
  PutF64(b, 856, 255.0);
  PutF64(b, 864, 64.0);
  PutF64(b, 872, 1.0);
  PutStr(b, 880, "tex.bmp");
  // The path field before this takes 256 bytes, 880 to 1135. These six doubles run up to 1183, so
  // the integers start at 1184 and end the record at 1208.
  for (int i = 0; i < 6; ++i)
    PutF64(b, 1136 + 8 * i, 50.0 + i); // tex rot X/Y/Z, scale X/Y, background
  PutI32(b, 1184, 320);
  PutI32(b, 1188, 200);
  PutI32(b, 1192, 11);
  PutI32(b, 1196, 12);
  PutI32(b, 1200, 130);
  PutI32(b, 1204, 14);
  return b;
}

} // namespace

TEST(Text3DRecords, SettingsFieldsSitAtTheirOffsets)
{
  // A change of the record size stops the build here, before any offset is compared at run time.
  static_assert(T3DTextSettingsRecord::Size == 1208);
  const T3DTextSettingsBytes bytes = HandBuiltSettings();
  const T3DTextSettingsRecord r = ReadSettingsRecord(bytes);
  EXPECT_EQ(r.Text, "Hello");
  EXPECT_EQ(r.FontName, "Arial");
  EXPECT_EQ(r.FontStyle, 5);
  EXPECT_EQ(r.Charset, 204);
  EXPECT_EQ(r.Depth, 0.25);
  EXPECT_EQ(r.TextPosition, (std::array<double, 3>{10, 11, 12}));
  EXPECT_EQ(r.TextRotation, (std::array<double, 3>{13, 14, 15}));
  EXPECT_EQ(r.CameraPosition, (std::array<double, 3>{16, 17, 18}));
  EXPECT_EQ(r.CameraRotation, (std::array<double, 3>{19, 20, 21}));
  EXPECT_EQ(r.ViewAngle, 22.0);
  for (int l = 0; l < 3; ++l) {
    SCOPED_TRACE(l);
    const T3DLightBlock& light = r.Lights[l];
    // Light 0 counts from 100, light 1 from 200 and light 2 from 300, so a value read from a
    // neighbouring block can't match by chance.
    const double base = 100.0 * (l + 1);
    EXPECT_EQ(light.Enabled, 0x10 + l);
    EXPECT_EQ(light.Kind, l);
    EXPECT_EQ(light.Color, base);
    EXPECT_EQ(light.Direction, (std::array<double, 3>{base + 1, base + 2, base + 3}));
    EXPECT_EQ(light.SpreadAngle, base + 4);
    EXPECT_EQ(light.Position, (std::array<double, 3>{base + 5, base + 6, base + 7}));
  }
  EXPECT_EQ(r.MaterialEnabled, 1.0);
  EXPECT_EQ(r.MaterialEmission, 255.0);
  EXPECT_EQ(r.MaterialShininess, 64.0);
  EXPECT_EQ(r.TextureEnabled, 1.0);
  EXPECT_EQ(r.TexturePath, "tex.bmp");
  EXPECT_EQ(r.TextureRotation, (std::array<double, 3>{50, 51, 52}));
  EXPECT_EQ(r.TextureScaleX, 53.0);
  EXPECT_EQ(r.TextureScaleY, 54.0);
  EXPECT_EQ(r.BackgroundColor, 55.0);
  EXPECT_EQ(r.ViewWidth, 320);
  EXPECT_EQ(r.ViewHeight, 200);
  EXPECT_EQ(r.SelectionLeft, 11);
  EXPECT_EQ(r.SelectionTop, 12);
  EXPECT_EQ(r.SelectionWidth, 130);
  EXPECT_EQ(r.SelectionHeight, 14);
  // Written again, every byte comes back, the filler bytes and light 1's flag included.
  EXPECT_EQ(WriteSettingsRecord(r), bytes);
}

TEST(Text3DRecords, OptionsFieldsSitAtTheirOffsets)
{
  static_assert(T3DTextOptionsRecord::Size == 320);
  T3DTextOptionsBytes b{};
  for (int i = 0; i < 8; ++i)
    b[i] = static_cast<uint8_t>(0xC0 + i); // not used by either side, carried
  b[8] = 1;
  b[9] = 0xD9;
  b[11] = 0xDB;
  PutI32(b, 12, 123456);
  PutI32(b, 16, 1);
  // A negative position checks that the sign survives the 32-bit read.
  PutI32(b, 20, -5);
  PutI32(b, 24, 40);
  PutI32(b, 28, 700);
  PutI32(b, 32, 500);
  b[36] = 1;
  b[38] = 0xE6;
  PutI32(b, 40, 21);
  PutI32(b, 44, 22);
  PutI32(b, 48, -1);
  PutI32(b, 52, 24);
  b[56] = 0xF0;
  b[59] = 0xF3;
  PutI32(b, 60, 0x00FF00);
  // The folder's length byte sits at 64 and the field has room for 255 characters, which brings
  // the record to 64 + 256 = 320 bytes.
  PutStr(b, 64, "/home/pictures/");

  const T3DTextOptionsRecord r = ReadOptionsRecord(b);
  EXPECT_EQ(r.ShowAxes, 1);
  EXPECT_EQ(r.ImageSize, 123456);
  EXPECT_EQ(r.Quality, 1);
  EXPECT_EQ(r.WindowLeft, -5);
  EXPECT_EQ(r.WindowTop, 40);
  EXPECT_EQ(r.WindowWidth, 700);
  EXPECT_EQ(r.WindowHeight, 500);
  EXPECT_EQ(r.WindowMaximized, 1);
  EXPECT_EQ(r.LastSelectionLeft, 21);
  EXPECT_EQ(r.LastSelectionTop, 22);
  EXPECT_EQ(r.LastSelectionWidth, -1);
  EXPECT_EQ(r.LastSelectionHeight, 24);
  EXPECT_EQ(r.DigitColor, 0x00FF00);
  EXPECT_EQ(r.TextureFolder, "/home/pictures/");
  // The eight leading bytes and the filler have no assertion by name above; this comparison fails
  // if the record drops them.
  EXPECT_EQ(WriteOptionsRecord(r), b);
}

TEST(Text3DRecords, BuilderDefaults)
{
  const T3DTextSettingsBytes s = WriteSettingsRecord(T3DTextSettingsRecord::Defaults());
  // Starting from zeros means that every byte not placed below is asserted to be zero, light 0's
  // flag at 632 among them.
  T3DTextSettingsBytes expected{};
  PutStr(expected, 0, "Simple string");
  PutStr(expected, 256, "Arial");
  PutF64(expected, 520, 0.2);
  PutF64(expected, 528, -2.3);
  // Offset 592 is the ninth double from 528, the third component of the camera position.
  PutF64(expected, 592, 6.0);
  PutF64(expected, 624, 45.0);
  // The first light's doubles start here: colour 0xFFFFFF, direction 0.1, 0.2, 0.3, spread 45, and
  // at 696 the third component of its position.
  PutF64(expected, 640, 16777215.0);
  PutF64(expected, 648, 0.1);
  PutF64(expected, 656, 0.2);
  PutF64(expected, 664, 0.3);
  PutF64(expected, 672, 45.0);
  PutF64(expected, 696, 1.0);
  PutF64(expected, 864, 5.0);
  PutF64(expected, 1144, 180.0);
  PutF64(expected, 1152, 180.0);
  PutF64(expected, 1160, 1.0);
  PutF64(expected, 1168, 1.0);
  // A selection width of -1 goes with HasSelection() returning false below.
  PutI32(expected, 1200, -1);
  EXPECT_EQ(s, expected);
  EXPECT_FALSE(T3DTextSettingsRecord::Defaults().HasSelection());

  // Centred on a 1024 x 768 desktop at (0, 0), and on one left of the primary screen.
  T3DTextOptionsBytes o{};
  o[8] = 1;
  PutI32(o, 16, 2);
  // The window is 600 x 448, so left is (1024 - 600) / 2 = 212 and top is (768 - 448) / 2 = 160.
  PutI32(o, 20, 212);
  PutI32(o, 24, 160);
  PutI32(o, 28, 600);
  PutI32(o, 32, 448);
  PutI32(o, 48, -1);
  EXPECT_EQ(WriteOptionsRecord(T3DTextOptionsRecord::Defaults(0, 0, 1024, 768)), o);
  const T3DTextOptionsRecord left = T3DTextOptionsRecord::Defaults(-1280, 0, 1280, 1024);
  // The desktop's own origin has to be added to the centring: (1280 - 600) / 2 = 340 from -1280,
  // and (1024 - 448) / 2 = 288 from 0.
  EXPECT_EQ(left.WindowLeft, -1280 + 340);
  EXPECT_EQ(left.WindowTop, 288);
}

TEST(Text3DRecords, ShortStringsAreCutAndConverted)
{
  T3DTextSettingsRecord r;
  r.Text = std::string(300, 'x');
  r.FontName = "Caf\xC3\xA9"; // UTF-8 e-acute: one Windows-1252 byte 0xE9
  const T3DTextSettingsBytes b = WriteSettingsRecord(r);
  // Of the 300 characters 255 remain, filling bytes 1 to 255. Byte 256 must still be the next
  // field's length, so an overrun would show there.
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[255], 'x');
  // The five UTF-8 bytes become four after conversion, and the length counts the converted ones.
  // The fourth character is at 256 + 4 = 260.
  EXPECT_EQ(b[256], 4);
  EXPECT_EQ(b[260], 0xE9);
  const T3DTextSettingsRecord back = ReadSettingsRecord(b);
  EXPECT_EQ(back.Text, std::string(255, 'x'));
  EXPECT_EQ(back.FontName, r.FontName);
  EXPECT_TRUE(Text3DFlag(1.0));
  // A value just below one is not rounded up to a set flag.
  EXPECT_FALSE(Text3DFlag(0.99));
}
