#pragma once

// The scene stream's container: the header (packed flag, version name, preview picture, the
// older LZH coder's settings) around the scene body, which is stored plain or as an
// LzhBlockSequence. The body itself belongs to the scene; it plugs in as a callback, so the
// container knows nothing of sprites:
//
//   TSceneWriteOptions o{.Compress = 1, .BlockSize = 65000, .MakePreview = ..., .OwnerWindow = w};
//   SceneWriteVersion = 8; // optional, for an older format
//   TSceneWriteResult r = WriteSceneContainer(stream, o, [&](TStream& s) { WriteBody(s); });
//   TSceneReadResult q = ReadSceneContainer(stream, PreviewOnly, [&](TStream& s) { ReadBody(s); });
//
// The body callbacks see the version through SceneWriteVersion / SceneReadVersion, raise on
// errors and may leave early when CancelRequested is set (a body writer leaves by raising
// TSceneJobCancelled: a progress report on its way out may clear the flag); both jobs clear
// CancelRequested when they start, and a cancelled job ends as failed. Failures show the
// message boxes of the scene's load and save and come back as Failed; nothing raises out of
// the two calls (a failed write leaves its stream partly written: SaveSceneFile below never
// keeps such a file). Both put the version globals back to the current version whatever
// happened.
//
// Stream layout (all integers little-endian):
//   byte packed (0/1); ShortString version name;
//   version > 14: ShortString "Preview JPEG Image.", int32 n, n JPEG bytes (n = 0: none);
//   version >= 5: int32 ring size, int32 look-ahead size of the older coder;
//   body: plain, or int32 block count N = size div B + 1 and N times (int32 L, L bytes of an
//   LzhBlock; L = 0 for an empty block), coded by the older coder with the header's settings
//   below version 8 (4096 and 60 below version 5) and by the newer coder from version 8.
// Version 14 keeps its preview (int32 n, n bytes, no marker) inside the body, after the
// border and outline fields: the body writer and reader handle it with EncodeScenePreview /
// DecodeScenePreview and the sized-bytes routines of SceneRecords.h.

#include "platform/Graphics.h"
#include "platform/Messages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TStream;

// Index = format version; entry 0 is unused.
extern const std::array<const char*, 17> SceneVersionNames;
// The format version of a version name; 0 when it names none.
int32_t SceneVersionOf(const std::string& name);

constexpr const char* PreviewMarker = "Preview JPEG Image.";
// Both sides hold one block in buffers of this size: no packed block, and no block's unpacked
// bytes, may be larger.
constexpr int32_t SceneBufferSize = 130000;

// Raised by a body writer the user called off: the job ends as failed, without an error box.
struct TSceneJobCancelled {};

using TSceneBodyWriter = std::function<void(TStream& body)>;
using TSceneBodyReader = std::function<void(TStream& body)>;

struct TSceneWriteOptions {
  uint8_t Compress = 0;
  // Bytes of body per packed block: 1 .. SceneBufferSize.
  int32_t BlockSize = 65000;
  // The JPEG bytes of the preview (version > 14); unset: no preview (length 0).
  std::function<std::vector<uint8_t>()> MakePreview;
  // Receives WM_JOBPROGRESS (block, N) after every packed block, (1, 1) on failure or cancel.
  HWND OwnerWindow = nullptr;
};

struct TSceneWriteResult {
  bool Failed = false;
  std::string VersionName; // the name written
  int32_t BodySize = 0;
};

struct TSceneReadResult {
  bool Failed = false;
  // The reading stopped after the preview because previewOnly was asked and one was found.
  bool StoppedAfterPreview = false;
  // The preview picture when the stream has a preview block with a picture.
  std::unique_ptr<TBitmap> PreviewBitmap;
  // From the version name: its version (0 when it names none) and the name when it matched.
  // Unset when the reading stopped after the preview.
  int32_t FileVersion = 0;
  std::string VersionName;
};

TSceneWriteResult WriteSceneContainer(TStream& out, const TSceneWriteOptions& options,
                                      const TSceneBodyWriter& writeBody);
TSceneReadResult ReadSceneContainer(TStream& in, bool previewOnly,
                                    const TSceneBodyReader& readBody);

// A scene file is the scene stream followed by the checksum trailer. Saving writes both to a
// temporary file beside fileName and puts it in place only when all went well, so a failed or
// cancelled save leaves no partial file and an existing file as it was.
TSceneWriteResult SaveSceneFile(const std::string& fileName, const TSceneWriteOptions& options,
                                const TSceneBodyWriter& writeBody);
// Checks the trailer first (a damaged file shows the corruption box and is not read), then
// reads the stream before the trailer.
TSceneReadResult LoadSceneFile(const std::string& fileName, bool previewOnly,
                               const TSceneBodyReader& readBody);

// The preview picture: the scene drawn at step 1 (drawn), reduced with SmoothResize to fit
// 400 x 400 when it is larger, as JPEG bytes of quality 90. The drawn bitmap may be converted
// to 24 bits on the way.
std::vector<uint8_t> EncodeScenePreview(TBitmap& drawn);
// The size a picture of width x height is reduced to.
void ScenePreviewSize(int width, int height, int& outWidth, int& outHeight);
// Decodes preview bytes; raises on bad picture data.
std::unique_ptr<TBitmap> DecodeScenePreview(const std::vector<uint8_t>& jpegBytes);

} // namespace vm
