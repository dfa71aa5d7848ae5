#pragma once

// What the clipboard and dropped files hand the builder, read with the same checks as a
// picture file: a clipboard picture (a device-independent bitmap through our own BMP reader,
// another picture format with its size checked before it is decoded) and the local files of a
// drop. The clipboard and the drop are outside bytes, as a file is.

#include <string>
#include <vector>

class QMimeData;

namespace vm {

class TBitmap;

enum class TMimePictureResult {
  None,       // no picture offered
  Read,       // the picture is in the bitmap
  TooLarge,   // past the picture limit or the budget; nothing was decoded beyond the header
  Unreadable, // offered, but its bytes are no picture we read; error says why
};

// The picture of data: "image/bmp" first, then another "image/..." format the platform reads,
// then a picture put there by this program. Never raises.
TMimePictureResult ReadMimePicture(const QMimeData& data, TBitmap& picture, std::string& error);

// The local files a drop names, in its order; other addresses are left out.
std::vector<std::string> DroppedFileNames(const QMimeData& data);

} // namespace vm
