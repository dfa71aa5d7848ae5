/*
 * Supplies the computed parts of the 3D scene values: a drawn default texture, a serial that tells
 * one texture picture from the next, and a text mesh cached under a key of all its inputs.
 */
#include "glyphon/VisObjects.h"

#include <QPainter>
#include <cmath>

namespace vm {

void TVisTexture::SetPicture(const QImage& picture)
{
  Picture = picture;
  ++PictureSerial;
}

QImage DefaultTexturePicture()
{
  // A marble of warm and cool bands, reduced to a 256-colour palette.
  QImage picture(128, 128, QImage::Format_Indexed8);
  QVector<QRgb> colors(256);
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    colors[i] = qRgb(static_cast<int>(90 + 150 * t), static_cast<int>(70 + 120 * t * t),
                     static_cast<int>(160 - 110 * t));
  }
  picture.setColorTable(colors);
  for (int y = 0; y < 128; ++y) {
    uchar* line = picture.scanLine(y);
    for (int x = 0; x < 128; ++x) {
      // Both angles make whole turns over 128 pixels, so the pattern meets itself at the edges
      // when tiled.
      const double a = 2 * M_PI * x / 128.0, b = 2 * M_PI * y / 128.0;
      const double v =
          std::sin(a * 2 + 3 * std::sin(b)) * 0.5 + std::cos(b * 3 + std::sin(a)) * 0.5;
      line[x] = static_cast<uchar>(std::clamp(static_cast<int>((v + 1.0) * 127.5), 0, 255));
    }
  }
  return picture;
}

std::string TVisText::GeometryKey() const
{
  // The separators keep neighbouring fields apart, so that text "ab" with font "c" differs from
  // "a" with "bc".
  return Text + '\x01' + FontName + '\x01' + (Bold ? "b" : "") + (Italic ? "i" : "") + '\x01' +
         std::to_string(OutlineTolerance) + '\x01' + std::to_string(GeometrySerial);
}

const TTextMesh& TVisText::Mesh()
{
  const std::string key = GeometryKey();
  // MeshKey starts empty and a key never is, so the first call builds.
  if (key != MeshKey) {
    CachedMesh = BuildTextMesh(Text, FontName, Bold, Italic, OutlineTolerance);
    MeshKey = key;
  }
  return CachedMesh;
}

} // namespace vm
