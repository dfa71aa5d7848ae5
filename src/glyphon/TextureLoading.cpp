/*
 * Loads texture pictures from files and fits them to sides that are powers of two. A file that
 * cannot be used shows up as an empty image, not as an exception.
 */
#include "glyphon/TextureLoading.h"

#include "controls/OpenGraphicDialog.h"
#include "platform/Graphics.h"

#include <QFileInfo>

namespace vm {

QImage LoadTexturePicture(const std::string& fileName)
{
  const QString ext = QFileInfo(QString::fromStdString(fileName)).suffix().toUpper();
  if (ext != "BMP" && ext != "GIF" && ext != "JPG" && ext != "AVI")
    return {};
  try {
    TBitmap picture;
    int32_t imageCount = 0;
    uint8_t pixelFormat = 0;
    if (!LoadPreviewPicture(fileName, picture, imageCount, pixelFormat) || picture.Empty())
      return {};
    return picture.ToImage();
  } catch (const std::exception&) {
    // An unreadable texture is an empty one, without a message.
    return {};
  }
}

int PowerOfTwoBelow(int n)
{
  if (n <= 0)
    return 0;
  // Comparing with n / 2 keeps p from passing n or overflowing: for n = 100, p goes from 32 to 64
  // and stops there, as 64 is above 50.
  int p = 1;
  while (p <= n / 2)
    p *= 2;
  return p;
}

QImage ShrinkTexture(const QImage& picture, QString& label)
{
  const int w = picture.width(), h = picture.height();
  const int w2 = PowerOfTwoBelow(w), h2 = PowerOfTwoBelow(h);
  // An empty picture leaves here too, because 0 maps to 0.
  if (w2 == w && h2 == h) {
    label.clear();
    return picture;
  }
  label = QString("Image %1x%2 pixels has been shrunk to the %3x%4 pixels image.")
              .arg(w)
              .arg(h)
              .arg(w2)
              .arg(h2);
  if (w2 == 0 || h2 == 0)
    return {};
  return picture.scaled(w2, h2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace vm
