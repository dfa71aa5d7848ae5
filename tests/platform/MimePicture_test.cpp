#include "platform/MimePicture.h"

#include "TestSupport.h"
#include "platform/Graphics.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vm;
using vmtest::Hex;

namespace {

// A 24-bit BMP of 2 x 1 pixels worked out from the format: the 14-byte file header, the
// 40-byte information header, one row of two pixels (blue, then red) padded to 8 bytes.
const char* const TwoPixelBmp = "42 4D  3E 00 00 00  00 00 00 00  36 00 00 00"
                                "28 00 00 00  02 00 00 00  01 00 00 00  01 00  18 00"
                                "00 00 00 00  08 00 00 00  00 00 00 00  00 00 00 00"
                                "00 00 00 00  00 00 00 00"
                                "FF 00 00  00 00 FF  00 00";

QByteArray Bytes(const std::vector<uint8_t>& v)
{
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

QByteArray Encoded(const QImage& image, const char* format)
{
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out;
}

// A PNG claiming 70,000 x 70,000 pixels of 24-bit colour: signature, header chunk, one data
// chunk of eight zero bytes and the end chunk, each chunk with its CRC.
const char* const HugePng =
    "89 50 4E 47 0D 0A 1A 0A  00 00 00 0D  49 48 44 52"
    "00 01 11 70  00 01 11 70  08 02 00 00 00  B0 5C A3 9C"
    "00 00 00 0B  49 44 41 54  78 9C 63 60 80 00 00 00 08 00 01  B7 58 73 95"
    "00 00 00 00  49 45 4E 44  AE 42 60 82";

} // namespace

// What another program offers on the clipboard, in each way it may: the picture comes in
// within the limits, or the reader says why not, without decoding pixels it refuses.
TEST(MimePicture, ClipboardPicturesAreReadWithTheirSizeChecked)
{
  QImage red(3, 2, QImage::Format_RGB32);
  red.fill(Qt::red);
  struct TCase {
    const char* What;
    const char* Format; // nullptr: a picture put there by this program
    QByteArray Data;
    TMimePictureResult Result;
    int Width, Height;
  } cases[] = {
      {"bitmap", "image/bmp", Bytes(Hex(TwoPixelBmp)), TMimePictureResult::Read, 2, 1},
      {"cut bitmap", "image/bmp", Bytes(Hex(TwoPixelBmp)).left(30), TMimePictureResult::Unreadable},
      {"png", "image/png", Encoded(red, "PNG"), TMimePictureResult::Read, 3, 2},
      {"png past the limit", "image/png", Bytes(Hex(HugePng)), TMimePictureResult::TooLarge},
      {"not a png", "image/png", QByteArray("not a picture at all"),
       TMimePictureResult::Unreadable},
      {"text only", "text/plain", QByteArray("hello"), TMimePictureResult::None},
      {"our own picture", nullptr, {}, TMimePictureResult::Read, 3, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QMimeData data;
    if (c.Format)
      data.setData(QString::fromLatin1(c.Format), c.Data);
    else
      data.setImageData(red);
    TBitmap picture;
    std::string error;
    EXPECT_EQ(ReadMimePicture(data, picture, error), c.Result);
    EXPECT_EQ(error.empty(), c.Result != TMimePictureResult::Unreadable);
    if (c.Result == TMimePictureResult::Read) {
      EXPECT_EQ(picture.Width(), c.Width);
      EXPECT_EQ(picture.Height(), c.Height);
    }
  }
  // The bitmap's pixels, as the file gives them: blue, then red.
  QMimeData data;
  data.setData(QStringLiteral("image/bmp"), Bytes(Hex(TwoPixelBmp)));
  TBitmap picture;
  std::string error;
  ASSERT_EQ(ReadMimePicture(data, picture, error), TMimePictureResult::Read);
  EXPECT_EQ(picture.Pixel(0, 0) & 0xFFFFFF, RGB(0, 0, 255));
  EXPECT_EQ(picture.Pixel(1, 0) & 0xFFFFFF, RGB(255, 0, 0));
}

TEST(MimePicture, ADropNamesItsLocalFilesInOrder)
{
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/pictures/b.bmp")),
                QUrl(QStringLiteral("https://example.invalid/a.gif")),
                QUrl::fromLocalFile(QStringLiteral("/pictures/a b.jpg"))});
  EXPECT_EQ(DroppedFileNames(data),
            (std::vector<std::string>{"/pictures/b.bmp", "/pictures/a b.jpg"}));
  EXPECT_TRUE(DroppedFileNames(QMimeData()).empty());
}
