#pragma once

#include "TestSupport.h"

// Helpers of the AVI access and AVI picture tests: AVI files written through TAVIObject,
// WAV files put together by hand, and AVIs of other codecs made by the ffmpeg program.

#include "engine/codecs/AviAccess.h"
#include "platform/SolidBitmap_support.h"

#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

std::string PathIn(const QTemporaryDir& dir, const std::string& name);

// Answers the compression options dialog with uncompressed frames while it lives.
class TRawCompression {
public:
  TRawCompression();
  ~TRawCompression();
  vm::TRecordingAviSaveOptions Dialog;

private:
  vm::IAviSaveOptionsHandler* Previous;
};

// A colour distinct for every k below 32.
vm::TColor FrameColor(int k);
using vm::SolidBitmap;

// Writes one solid frame per colour (uncompressed), with an optional WAV added at audioStart
// and an optional display text.
void WriteAvi(const std::string& path, const std::vector<vm::TColor>& frames, int fps,
              const std::string& wavPath = {}, int audioStart = 0, const std::string& disp = {});

struct TWavShape {
  bool FmtExtra = false;   // an 18-byte "fmt " chunk with its size word
  bool ListBefore = false; // a "LIST" chunk between "fmt " and "data"
  bool OddBefore = false;  // a 3-byte chunk (and its pad byte) before "data"
  bool NoData = false;
};
// A mono 16-bit PCM WAV whose sample i is i * 7.
Bytes MakeWav(int rate, int samples, const TWavShape& shape = {});

// Runs ffmpeg with the arguments; true when it succeeded.
bool RunFfmpeg(const QStringList& args);

} // namespace vmtest
