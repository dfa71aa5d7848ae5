// A picture on the clipboard as the builder reads it for Paste (the sprite editor's frame, the
// export window's image): the first byte picks the format another program offers, the rest is
// what it offers. Whatever comes, the reader gives a picture within the limits or says why not.
#include "FuzzApplication.h"
#include "platform/Graphics.h"
#include "platform/MimePicture.h"
#include "platform/PictureBudget.h"

#include <QByteArray>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vmfuzz::FuzzApplication();
  static const char* const formats[] = {
      "image/bmp", "image/png", "image/jpeg", "image/gif", "image/x-portable-pixmap", "text/plain"};
  constexpr std::size_t formatCount = sizeof formats / sizeof formats[0];
  if (size == 0)
    return 0;
  QMimeData mime;
  mime.setData(
      QString::fromLatin1(formats[data[0] % formatCount]),
      QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  vm::TBitmap picture;
  std::string error;
  const vm::TMimePictureResult result = vm::ReadMimePicture(mime, picture, error);
  if (result == vm::TMimePictureResult::Read &&
      (picture.Empty() || !vm::PictureSizeAllowed(picture.Width(), picture.Height())))
    std::abort();
  if (result == vm::TMimePictureResult::Unreadable && error.empty())
    std::abort();
  return 0;
}
