#pragma once

// The AVI file library the scene engine calls: the 22 entry points of the system's AVIFile
// library as C++ functions with the same calling contract. Files, streams and get-frame
// objects are passed around as integer handles (0 = none); results are 0 (AVIERR_OK) or one of
// the AVIERR_ codes below.
//
// Reading understands RIFF AVI files (with an "idx1" index, OpenDML "indx"/"ix##" indexes, or
// none) and RIFF WAVE files (one audio stream, as the library presents them). Video frames come
// back as packed device-independent bitmaps: a 40-byte header, the colour table (8 bits or
// fewer), then bottom-up rows padded to 4 bytes. Writing is our own RIFF AVI writer; video is
// compressed by libavcodec through a compressed stream (AVIMakeCompressedStream).

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

using PAVIFILE = std::intptr_t;
using PAVISTREAM = std::intptr_t;
using PGETFRAME = std::intptr_t;
using FOURCC = uint32_t;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d)
{
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
std::string FourCCToString(FOURCC f);

constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');

// Results.
constexpr int32_t AVIERR_OK = 0;
constexpr int32_t AviError(int n) { return static_cast<int32_t>(0x80044000u + static_cast<uint32_t>(n)); }
constexpr int32_t AVIERR_UNSUPPORTED = AviError(101);
constexpr int32_t AVIERR_BADFORMAT = AviError(102);
constexpr int32_t AVIERR_MEMORY = AviError(103);
constexpr int32_t AVIERR_INTERNAL = AviError(104);
constexpr int32_t AVIERR_BADFLAGS = AviError(105);
constexpr int32_t AVIERR_BADPARAM = AviError(106);
constexpr int32_t AVIERR_BADSIZE = AviError(107);
constexpr int32_t AVIERR_BADHANDLE = AviError(108);
constexpr int32_t AVIERR_FILEREAD = AviError(109);
constexpr int32_t AVIERR_FILEWRITE = AviError(110);
constexpr int32_t AVIERR_FILEOPEN = AviError(111);
constexpr int32_t AVIERR_COMPRESSOR = AviError(112);
constexpr int32_t AVIERR_NOCOMPRESSOR = AviError(113);
constexpr int32_t AVIERR_READONLY = AviError(114);
constexpr int32_t AVIERR_NODATA = AviError(115);
constexpr int32_t AVIERR_BUFFERTOOSMALL = AviError(116);
constexpr int32_t AVIERR_CANTCOMPRESS = AviError(117);
constexpr int32_t AVIERR_USERABORT = AviError(198);
constexpr int32_t AVIERR_ERROR = AviError(199);

// Open modes (combinable): read is 0; OF_CREATE | OF_WRITE makes a new file.
enum : unsigned {
  OF_READ = 0x0000,
  OF_WRITE = 0x0001,
  OF_READWRITE = 0x0002,
  OF_SHARE_DENY_NONE = 0x0040,
  OF_CREATE = 0x1000,
};

// Sample flags of AVIStreamWrite.
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

struct TAviRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The stream information record.
struct TAVIStreamInfo {
  FOURCC Type = 0; // streamtypeVIDEO, streamtypeAUDIO
  FOURCC Handler = 0;
  uint32_t Flags = 0;
  uint32_t Caps = 0;
  uint16_t Priority = 0;
  uint16_t Language = 0;
  uint32_t Scale = 0; // samples per second = Rate / Scale
  uint32_t Rate = 0;
  uint32_t Start = 0;  // first sample
  uint32_t Length = 0; // samples (frames for video)
  uint32_t InitialFrames = 0;
  uint32_t SuggestedBufferSize = 0;
  uint32_t Quality = 0xFFFFFFFF;
  uint32_t SampleSize = 0; // 0: samples of varying size (video)
  TAviRect Frame;
  uint32_t EditCount = 0;
  uint32_t FormatChangeCount = 0;
  std::string Name;
};

// The compression options record that AVISaveOptions fills and AVIMakeCompressedStream uses.
// Handler names the encoder (see AviAvailableEncoders); 0 or "DIB " keeps full frames.
constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x4;
constexpr uint32_t AVICOMPRESSF_VALID = 0x8;
struct TAVICompressOptions {
  FOURCC Type = 0;
  FOURCC Handler = 0;
  uint32_t KeyFrameEvery = 0; // used with AVICOMPRESSF_KEYFRAMES; 0 or 1 = every frame a key frame
  uint32_t Quality = 0;       // 0..10000; ignored by encoders without a quality setting
  uint32_t BytesPerSecond = 0;
  uint32_t Flags = 0;
  uint32_t InterleaveEvery = 0;
};

// Library session (counted; harmless to nest).
void AVIFileInit();
void AVIFileExit();

int32_t AVIFileOpen(PAVIFILE* file, const std::string& path, unsigned mode);
// Streams are numbered from 0 among those of the type (0 = any type).
int32_t AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, FOURCC type, int32_t number);
// Drops a reference; the last one of a written file writes it out. Returns the references left.
uint32_t AVIFileRelease(PAVIFILE file);
int32_t AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const TAVIStreamInfo& info);
// Marks a file being written so that its last release writes nothing: a failed or cancelled
// write leaves no partial file, and the file it would have replaced stays as it was.
int32_t AVIFileDiscard(PAVIFILE file);
int32_t AVIFileWriteData(PAVIFILE file, FOURCC chunkId, const void* data, int32_t size);
// size: in, the buffer's size; out, the bytes copied (or the chunk's size when data is null).
int32_t AVIFileReadData(PAVIFILE file, FOURCC chunkId, void* data, int32_t* size);

int32_t AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size);
int32_t AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer,
                       int32_t size, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten);
uint32_t AVIStreamRelease(PAVISTREAM stream);
// With a null buffer *size becomes the format's size.
int32_t AVIStreamReadFormat(PAVISTREAM stream, int32_t pos, void* buffer, int32_t* size);
int32_t AVIStreamInfo(PAVISTREAM stream, TAVIStreamInfo* info);
// With a null buffer the sizes needed come back.
int32_t AVIStreamRead(PAVISTREAM stream, int32_t start, int32_t samples, void* buffer,
                      int32_t size, int32_t* bytes, int32_t* samplesRead);
int32_t AVIStreamStart(PAVISTREAM stream);  // -1 on a bad handle
int32_t AVIStreamLength(PAVISTREAM stream); // -1 on a bad handle

// wantedFormat: null for the natural format (8 bits or fewer keep their palette, 16-bit stays
// 16-bit, everything else becomes 24-bit), or a 40-byte header asking for 24 or 32 bits.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const void* wantedFormat);
int32_t AVIStreamGetFrameClose(PGETFRAME getFrame);
// The packed bitmap of frame pos (absolute, from the stream's start), valid until the next call
// on this object; null on failure. The buffer always holds at least AviMinFrameBuffer bytes
// (zeros after the bitmap), so a caller may copy a fixed-size head of it.
const uint8_t* AVIStreamGetFrame(PGETFRAME getFrame, int32_t pos);
constexpr std::size_t AviMinFrameBuffer = 1068;
// Byte size of the packed bitmap that the last AVIStreamGetFrame returned (0 after a failure).
std::size_t AVIStreamGetFrameSize(PGETFRAME getFrame);

// Makes a stream that compresses what is written to it into the writable stream source.
int32_t AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const TAVICompressOptions* options);
// Writes the streams into a new file, compressing those whose options name an encoder.
int32_t AVISaveV(const std::string& path, int32_t streamCount, const PAVISTREAM* streams,
                 TAVICompressOptions* const* options);
// Asks for compression options (the window handle is the owner, 0 = none). True when
// confirmed, false when the user cancelled. Without an installed handler the options are kept.
bool AVISaveOptions(std::intptr_t window, unsigned flags, int32_t streamCount,
                    const PAVISTREAM* streams, TAVICompressOptions* const* options);

// ---- The binding: what a caller looks up before using the library ----

// One pointer per entry point; a program binds them once and treats a null table as "library
// not available".
struct TAviLibrary {
  decltype(&AVIFileInit) FileInit;
  decltype(&AVIFileExit) FileExit;
  decltype(&AVIFileOpen) FileOpen;
  decltype(&AVIFileGetStream) FileGetStream;
  decltype(&AVIFileRelease) FileRelease;
  decltype(&AVIFileCreateStream) FileCreateStream;
  decltype(&AVIStreamSetFormat) StreamSetFormat;
  decltype(&AVIStreamWrite) StreamWrite;
  decltype(&AVIStreamRelease) StreamRelease;
  decltype(&AVIStreamReadFormat) StreamReadFormat;
  decltype(&AVIStreamInfo) StreamInfo;
  decltype(&AVIStreamRead) StreamRead;
  decltype(&AVIStreamStart) StreamStart;
  decltype(&AVIStreamLength) StreamLength;
  decltype(&AVIStreamGetFrameOpen) StreamGetFrameOpen;
  decltype(&AVIStreamGetFrameClose) StreamGetFrameClose;
  decltype(&AVIStreamGetFrame) StreamGetFrame;
  decltype(&AVIFileWriteData) FileWriteData;
  decltype(&AVIFileReadData) FileReadData;
  decltype(&AVISaveV) SaveV;
  decltype(&AVIMakeCompressedStream) MakeCompressedStream;
  decltype(&AVISaveOptions) SaveOptions;
};

// The library's entry points, or null when its codec backend could not be initialised.
const TAviLibrary* LoadAviLibrary();
// Makes LoadAviLibrary fail (true) or work again (false), for the unavailable path.
void SetAviBackendFailure(bool fail);

// ---- Encoders and the compression options dialog ----

struct TAviEncoderInfo {
  FOURCC Handler = 0;
  std::string Name;        // shown in the dialog
  bool HasQuality = false; // the quality setting means something to it
  bool HasKeyFrames = false;
};
// Encoders usable in AVI that the installed codec library provides, uncompressed first.
std::vector<TAviEncoderInfo> AviAvailableEncoders();

struct TAviSaveOptionsRequest {
  std::intptr_t Window = 0;
  TAVIStreamInfo Stream; // the first video stream offered
  std::vector<TAviEncoderInfo> Encoders;
};

// Shows the compression options dialog. Programs install the widget implementation
// (platform/widgets/QtAviSaveOptions.h); tests install a TRecordingAviSaveOptions.
class IAviSaveOptionsHandler {
public:
  virtual ~IAviSaveOptionsHandler() = default;
  // Edits options in place; false = cancelled.
  virtual bool Ask(const TAviSaveOptionsRequest& request, TAVICompressOptions& options) = 0;
};
void SetAviSaveOptionsHandler(IAviSaveOptionsHandler* handler);
IAviSaveOptionsHandler* GetAviSaveOptionsHandler();

// Records every request and answers with Answer, or cancels when Cancel is set.
class TRecordingAviSaveOptions : public IAviSaveOptionsHandler {
public:
  bool Ask(const TAviSaveOptionsRequest& request, TAVICompressOptions& options) override;
  std::vector<TAviSaveOptionsRequest> Requests;
  TAVICompressOptions Answer;
  bool Cancel = false;
};

} // namespace vm
