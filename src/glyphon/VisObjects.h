#pragma once

#include "glyphon/TextGeometry.h"

#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <string>

namespace vm {

using TVec3 = std::array<double, 3>;

// The designer's 3D objects: plain values that the renderer draws. Their fixed settings are the
// designer's; the records overwrite what they carry.

struct TVisCamera {
  TVec3 Position{0.0, 0.0, 10.0};
  TVec3 Rotation{}; // degrees
  double ViewAngle = 45.0;
  double NearClip = 0.01;
  double FarClip = 1000.0;
};

enum class TLightKind { Omni = 0, Direct = 1, Spot = 2 };

struct TVisLight {
  bool Enabled = true;
  TLightKind Kind = TLightKind::Omni;
  QColor Ambient = Qt::black;
  QColor Diffuse = Qt::white;
  QColor Specular = Qt::white;
  double SpreadAngle = 180.0;
  TVec3 Direction{0.0, 0.0, -1.0};
  TVec3 Position{1.0, 1.0, 1.0};
};

struct TVisMaterial {
  bool Enabled = false;
  QColor Ambient{51, 51, 51};
  QColor Diffuse{204, 204, 204};
  QColor Specular = Qt::white;
  QColor Emission = Qt::white;
  double Shininess = 180.0; // the renderer takes at most 128
};

struct TVisTexture {
  bool Enabled = false;
  QImage Picture;             // empty: nothing to lay on the text
  uint64_t PictureSerial = 0; // changes with every new picture
  std::string FileName;
  TVec3 Rotation{}; // degrees
  double ScaleX = 1.0, ScaleY = 1.0;

  void SetPicture(const QImage& picture);
};

// The built-in 128 x 128 texture picture with 256 colours.
QImage DefaultTexturePicture();

enum class TQuality { Lines = 0, Flat = 1, Smooth = 2 };

struct TVisText {
  std::string Text;
  std::string FontName = "Arial";
  bool Bold = false, Italic = false;
  double Depth = 0.15;
  double OutlineTolerance = 0.0;
  TVec3 Position{};
  TVec3 Rotation{}; // degrees
  TVec3 Scale{1.0, 1.0, 1.0};
  bool Textured = true;
  bool CacheOn = true; // the display list is reused while the geometry is unchanged

  // The outlines for the current text, font and tolerance (built when they changed).
  const TTextMesh& Mesh();
  // Forces the next render to rebuild the outlines and the display list.
  void Rebuild() { ++GeometrySerial; }
  // Changes whenever the outlines would: text, font, style, tolerance or a forced rebuild.
  std::string GeometryKey() const;

private:
  TTextMesh CachedMesh;
  std::string MeshKey;
  uint64_t GeometrySerial = 1;
};

struct TVisViewSettings {
  QColor Background = Qt::black;
  QColor Ambient = Qt::black;
  bool Lighting = true, TwoSided = true, CullBackFaces = true, Transparency = true;
  bool ShowAxes = true;
  double AxesLength = 12.0;
  QColor AxisX = Qt::red, AxisY = Qt::green, AxisZ = Qt::blue;
  TQuality Quality = TQuality::Smooth;
};

struct TVisScene {
  TVisViewSettings View;
  TVisCamera Camera;
  std::array<TVisLight, 3> Lights;
  TVisMaterial Material;
  TVisTexture Texture;
  TVisText Text;
};

// View units per em of the text: "Simple string" in Arial at x -2.3 then runs to about x 2.3,
// in the middle of the default view (camera at z 6, view angle 45).
constexpr double TextUnitsPerEm = 0.75;

} // namespace vm
