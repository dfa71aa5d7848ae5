#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vm {

// The two flat records that carry a 3D text design and the designer's options between the
// builder and the 3D text module. Their bytes cross between two separately built programs,
// so they are read and written field by field at fixed little-endian offsets; the structs
// below are only their in-memory form. Filler bytes are kept, so a record read and written
// again is unchanged byte for byte (apart from the undefined bytes behind a short string's
// text, which are written as 0).
//
// Short strings hold Windows-1252 bytes in the record and UTF-8 here. Colours inside the
// settings record are whole numbers 0x00BBGGRR stored as doubles; flags stored as doubles are
// on at >= 1.0 (see Text3DFlag).

// One light of the settings record (72 bytes).
struct T3DLightBlock {
  static constexpr std::size_t Size = 72;

  uint8_t Enabled = 0; // light 1 is always on; its byte is carried, never used
  std::array<uint8_t, 3> Filler{};
  int32_t Kind = 0; // 0 omni, 1 direct, 2 spot; the designer reads only the low byte
  double Color = 0.0;
  std::array<double, 3> Direction{};
  double SpreadAngle = 0.0; // cut-off in degrees
  std::array<double, 3> Position{};

  bool operator==(const T3DLightBlock&) const = default;
};

// The design itself (1208 bytes).
struct T3DTextSettingsRecord {
  static constexpr std::size_t Size = 1208;

  std::string Text;
  std::string FontName;
  uint8_t FontStyle = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
  std::array<uint8_t, 3> Filler513{};
  int32_t Charset = 0;
  double Depth = 0.0;
  std::array<double, 3> TextPosition{};
  std::array<double, 3> TextRotation{}; // degrees
  std::array<double, 3> CameraPosition{};
  std::array<double, 3> CameraRotation{}; // degrees
  double ViewAngle = 0.0;                 // degrees
  std::array<T3DLightBlock, 3> Lights{};
  double MaterialEnabled = 0.0;
  double MaterialEmission = 0.0;  // colour
  double MaterialShininess = 0.0; // 0..128
  double TextureEnabled = 0.0;
  std::string TexturePath;                 // empty: no texture file
  std::array<double, 3> TextureRotation{}; // degrees; X is written back only
  double TextureScaleX = 0.0;
  double TextureScaleY = 0.0;
  double BackgroundColor = 0.0;
  int32_t ViewWidth = 0; // 0: no size stored
  int32_t ViewHeight = 0;
  // Outer bounds of the image-size dialog's selection frame; width -1: none stored, and
  // then the other three are ignored.
  int32_t SelectionLeft = 0;
  int32_t SelectionTop = 0;
  int32_t SelectionWidth = 0;
  int32_t SelectionHeight = 0;

  // What the builder puts into a new design (on top of an all-zero record).
  static T3DTextSettingsRecord Defaults();
  bool HasSelection() const { return SelectionWidth != -1; }

  bool operator==(const T3DTextSettingsRecord&) const = default;
};

// Window placement and options of the designer; lives in the builder's main window only.
struct T3DTextOptionsRecord {
  static constexpr std::size_t Size = 320;

  std::array<uint8_t, 8> Unused0{};
  uint8_t ShowAxes = 0;
  std::array<uint8_t, 3> Filler9{};
  int32_t ImageSize = 0; // bytes of the BMP image of the last confirmed design
  int32_t Quality = 0;   // 0 lines, 1 flat shading, 2 smooth shading
  int32_t WindowLeft = 0;
  int32_t WindowTop = 0;
  int32_t WindowWidth = 0;
  int32_t WindowHeight = 0;
  uint8_t WindowMaximized = 0;
  std::array<uint8_t, 3> Filler37{};
  int32_t LastSelectionLeft = 0;
  int32_t LastSelectionTop = 0;
  int32_t LastSelectionWidth = 0; // -1: none
  int32_t LastSelectionHeight = 0;
  std::array<uint8_t, 4> Unused56{};
  int32_t DigitColor = 0;
  std::string TextureFolder;

  static constexpr int32_t DefaultWindowWidth = 600;
  static constexpr int32_t DefaultWindowHeight = 448;
  // The builder's defaults, with the designer window centred on the given desktop.
  static T3DTextOptionsRecord Defaults(int32_t desktopLeft, int32_t desktopTop,
                                       int32_t desktopWidth, int32_t desktopHeight);

  bool operator==(const T3DTextOptionsRecord&) const = default;
};

using T3DTextSettingsBytes = std::array<uint8_t, T3DTextSettingsRecord::Size>;
using T3DTextOptionsBytes = std::array<uint8_t, T3DTextOptionsRecord::Size>;

T3DTextSettingsBytes WriteSettingsRecord(const T3DTextSettingsRecord& record);
T3DTextSettingsRecord ReadSettingsRecord(const T3DTextSettingsBytes& bytes);
T3DTextOptionsBytes WriteOptionsRecord(const T3DTextOptionsRecord& record);
T3DTextOptionsRecord ReadOptionsRecord(const T3DTextOptionsBytes& bytes);

// A flag stored as a double.
inline bool Text3DFlag(double value)
{
  return value >= 1.0;
}
inline double Text3DFlagValue(bool on)
{
  return on ? 1.0 : 0.0;
}

} // namespace vm
