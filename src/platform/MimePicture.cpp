/*
 * Turns clipboard or drag data into a bitmap, or into a list of local file names. ReadMimePicture
 * takes the first source that fits, in the order BMP bytes, another encoded image, ready image,
 * and does not try a later one if that fails. The reads run inside Guarded, which supplies a
 * memory budget and turns exceptions into result codes.
 */
#include "platform/MimePicture.h"

#include "platform/Graphics.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <exception>
#include <new>

namespace vm {

namespace {

// Runs one read of outside bytes inside its own picture budget.
template <class F> TMimePictureResult Guarded(std::string& error, F&& read)
{
  try {
    TPictureBudgetScope budget;
    return read();
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to come first or a spent
    // budget would be reported as Unreadable.
    return TMimePictureResult::TooLarge;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return TMimePictureResult::Unreadable;
}

TMimePictureResult FromBmp(const QByteArray& bytes, TBitmap& picture, std::string& error)
{
  return Guarded(error, [&] {
    TReadOnlyMemoryStream stream(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    picture.LoadFromStream(stream);
    // Thrown rather than returned, so that Guarded fills in error.
    if (picture.Empty())
      throw EInvalidGraphic("The picture on the clipboard is empty.");
    return TMimePictureResult::Read;
  });
}

// A format the platform decodes: the header gives the size, which is checked before a
// pixel is made.
TMimePictureResult FromEncoded(const QByteArray& bytes, TBitmap& picture, std::string& error)
{
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid()) {
    error = "The picture on the clipboard cannot be read.";
    return TMimePictureResult::Unreadable;
  }
  if (!PictureSizeAllowed(size.width(), size.height()))
    return TMimePictureResult::TooLarge;
  return Guarded(error, [&] {
    // Four bytes per pixel are charged before decoding, so a picture past the budget is refused
    // before its pixels are made: 8192 x 8192 just meets the pixel limit and charges 268,435,456
    // bytes.
    ChargePictureBytes(int64_t{size.width()} * size.height() * 4);
    const QImage image = reader.read();
    // Checked again because the decoded image is what gets copied, and its size need not match the
    // header's.
    if (image.isNull() || !PictureSizeAllowed(image.width(), image.height()))
      throw EInvalidGraphic("The picture on the clipboard cannot be read.");
    picture.FromImage(image);
    return TMimePictureResult::Read;
  });
}

bool Readable(const QString& mimeType)
{
  static const QList<QByteArray> types = QImageReader::supportedMimeTypes();
  return types.contains(mimeType.toLatin1());
}

} // namespace

TMimePictureResult ReadMimePicture(const QMimeData& data, TBitmap& picture, std::string& error)
{
  error.clear();
  if (data.hasFormat(QStringLiteral("image/bmp")))
    return FromBmp(data.data(QStringLiteral("image/bmp")), picture, error);
  for (const QString& format : data.formats())
    if (format.startsWith(QStringLiteral("image/")) && Readable(format))
      return FromEncoded(data.data(format), picture, error);
  // A picture this program put there itself is decoded already.
  if (!data.hasImage())
    return TMimePictureResult::None;
  const QImage image = qvariant_cast<QImage>(data.imageData());
  if (image.isNull())
    return TMimePictureResult::None;
  if (!PictureSizeAllowed(image.width(), image.height()))
    return TMimePictureResult::TooLarge;
  return Guarded(error, [&] {
    picture.FromImage(image);
    return TMimePictureResult::Read;
  });
}

std::vector<std::string> DroppedFileNames(const QMimeData& data)
{
  std::vector<std::string> names;
  if (!data.hasUrls())
    return names;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      names.push_back(url.toLocalFile().toStdString());
  return names;
}

} // namespace vm
