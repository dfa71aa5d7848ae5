#pragma once

// Reading frames out of AVI files and writing AVI files with one compressed video stream, one
// WAV audio stream and a "DISP" display-text chunk, over the AVI file library
// (platform/AviFile.h). The library is bound once at start; TAVIObject is the reader and the
// writer. Library handles (file, stream, get-frame object) travel between the calls as plain
// integers, 0 meaning none.
//
// A write: CreateFile, CreateVideoStream, WriteFrame for index 0, 1, 2, ..., ReleaseStream,
// AddWaveAudio (optional), WriteDisplayText (optional), CloseFile.
// A read: OpenFile, OpenVideoStream, GetFrameBitmap for FirstFrame .. FirstFrame + FrameCount - 1,
// CloseVideoStream, CloseFile.

#include "platform/AviCodec.h"
#include "platform/AviFile.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/StringList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// ---- Library binding ----

// Set by BindAVILibrary when the library's entry points could be looked up.
extern uint8_t AVILibraryAvailable;
// Looks the library up; run once when the program starts (and harmless to run again).
void BindAVILibrary();
// The bound entry points; null while the library is not available.
const TAviLibrary* AVILibrary();

// ---- Device-independent bitmaps ----

// The 40-byte BITMAPINFOHEADER fields.
using TDibInfoHeader = TDibHeader;
// The header as the 40 little-endian bytes the library takes.
std::array<uint8_t, 40> DibHeaderBytes(const TDibInfoHeader& h);

// Fills the header from the bitmap: its own depth when colours is 0 (16 and 32 bits become
// 24), else 1 bit for 2 colours, 4 for 16, 8 for 256.
void DibHeaderFromBitmap(const TBitmap& bitmap, TDibInfoHeader& header, int colors);
// Header size (40, plus the colour table below 24 bits) and the size of the pixel bits.
void DibSizesOfBitmap(const TBitmap& bitmap, int32_t& headerSize, int32_t& imageSize, int colors);
// The header with its colour table into headerBuffer (headerSize bytes) and the bottom-up rows
// into bits (imageSize bytes). A given palette is the colour table that pictures are mapped to
// when the depth is 8 bits or fewer. True when rows were copied.
bool DibBitsOfBitmap(const TBitmap& bitmap, const std::vector<TColor>* palette,
                     std::vector<uint8_t>& headerBuffer, int colors, std::vector<uint8_t>& bits);

// A packed device-independent bitmap (header, colour table, bottom-up rows) as a bitmap in the
// header's own depth; raises EInvalidGraphic when the bytes do not hold one.
void DibToBitmap(const uint8_t* dib, std::size_t size, TBitmap& out);

// ---- The reader and writer ----

// The 16 bytes of a WAVEFORMAT record with its bits-per-sample word.
struct TWaveFormat {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
};

class TAVIObject {
public:
  // Raises the framework's base exception when the library is not available.
  TAVIObject();
  virtual ~TAVIObject();
  TAVIObject(const TAVIObject&) = delete;
  TAVIObject& operator=(const TAVIObject&) = delete;

  // Writing.
  PAVIFILE CreateFile(const std::string& path, int32_t framesPerSecond);
  PAVISTREAM CreateVideoStream(PAVIFILE file, const TBitmap& firstBitmap);
  bool WriteFrame(PAVIFILE file, PAVISTREAM stream, uint32_t flags, int32_t index,
                  const TBitmap& bitmap);
  bool AddWaveAudio(PAVIFILE file, const std::string& wavPath, int32_t startFrame);
  void WriteDisplayText(PAVIFILE file, const std::string& text);
  void ReleaseStream(PAVISTREAM stream);
  // A file whose writing failed, was cancelled in the compression dialog or stopped through
  // CancelRequested is dropped, and the file it was to replace stays.
  void CloseFile(PAVIFILE file);
  // Seconds of the last WAV added; 0 when its block align or rate is 0.
  double GetWaveDuration() const;

  // Reading.
  PAVIFILE OpenFile(const std::string& path);
  PAVISTREAM OpenVideoStream(PAVIFILE file);
  PAVISTREAM OpenAudioStream(PAVIFILE file);
  // Frame n (counted as the stream counts, from FirstFrame); never raises. A failure sets
  // FrameError and returns the bitmap as far as it got (2 x 2 when nothing was fetched).
  std::unique_ptr<TBitmap> GetFrameBitmap(int32_t n);
  const TStringList& ReadDisplayText(PAVIFILE file);
  void CloseVideoStream(PAVISTREAM stream);

  int32_t FramesPerSecond = 0;
  int32_t FrameCount = 0;
  int32_t FirstFrame = 0;
  PGETFRAME FrameReader = 0;
  std::array<uint8_t, AviMinFrameBuffer> FrameHeader{};
  int32_t AudioStreamCount = 0;
  TAVICompressOptions CompressOptions;
  TWaveFormat WaveFormat;
  int32_t WaveDataSize = 0;
  TStringList DisplayText;
  uint8_t FrameError = 0;
  // The information record of the stream opened last.
  TAVIStreamInfo StreamInfo;

protected:
  // The file this object is writing, and whether a write into it failed or was cancelled:
  // closing such a file (or any while CancelRequested is set) leaves nothing behind.
  PAVIFILE WritingFile = 0;
  bool WriteFailed = false;
  // The last frame written, as header and rows; kept so that frames reuse the buffers.
  std::vector<uint8_t> FrameFormat, FrameBits;

  // The first stream of the type; fills StreamInfo, FrameCount, FirstFrame and
  // FramesPerSecond from it. 0 when there is none.
  PAVISTREAM FindStream(PAVIFILE file, FOURCC type);
  // Fetches frame n into FrameHeader and out (in the frame's depth); false on any failure.
  bool FetchFrame(int32_t n, TBitmap& out);

  const TAviLibrary& Lib;
};

} // namespace vm
