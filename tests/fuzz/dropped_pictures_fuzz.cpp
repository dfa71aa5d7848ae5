// Picture files dropped on the sprite editor, as the builder reads them: the drop names a
// local file, whose frames are added to a sprite and drawn once. The first byte picks the
// file's extension (and whether the frames keep their source), the rest is the file. Nothing
// may crash or pass the limits; what cannot be read raises the reader's error.
#include "FuzzApplication.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/MimePicture.h"
#include "platform/PictureBudget.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vmfuzz::FuzzApplication();
  if (size == 0)
    return 0;
  static const char* const extensions[] = {".bmp", ".gif", ".jpg", ".avi", ".BMP", ".png"};
  constexpr std::size_t extensionCount = sizeof extensions / sizeof extensions[0];
  const char* extension = extensions[data[0] % extensionCount];
  const bool keepSource = (data[0] & 0x80) != 0;

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("dropped") + QString::fromLatin1(extension));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return 0;
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  }
  QMimeData drop;
  drop.setUrls({QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://example.invalid/x.bmp"))});

  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  int32_t index = 0;
  vm::TSprite* sprite = scene.AddSprite(index);
  for (const std::string& dropped : vm::DroppedFileNames(drop)) {
    try {
      sprite->AddFramesFromFile(dropped, 0, keepSource, -1, -1, vm::clWhite);
    } catch (const std::exception&) {
      continue;
    }
  }
  vm::TBitmap target(64, 64, vm::pf32bit);
  for (const auto& frame : sprite->Frames()) {
    if ((frame->Width != 0 || frame->Height != 0) &&
        !vm::PictureSizeAllowed(frame->Width, frame->Height))
      std::abort();
    frame->DrawTo(target, 0, 0, 1.0, 1.0, 64, 64);
  }
  return 0;
}
