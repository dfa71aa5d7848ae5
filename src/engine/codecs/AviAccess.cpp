/*
 * Reads and writes AVI files through a table of library functions, and converts between TBitmap
 * and device-independent bitmaps. To write, CreateFile comes first because it sets the frame rate
 * that CreateVideoStream and AddWaveAudio use; WriteFrame then adds the pictures and CloseFile
 * ends the session. To read, OpenFile and OpenVideoStream prepare a frame reader, GetFrameBitmap
 * fetches pictures, and CloseVideoStream and CloseFile release what was opened. A failed write
 * sets WriteFailed, which makes CloseFile discard the file instead of finishing it. FileInit and
 * FileExit calls are kept in pairs.
 */
#include "engine/codecs/AviAccess.h"

#include "platform/ByteOrder.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

const TAviLibrary* BoundLibrary = nullptr;
int LibraryUseCount = 0;

constexpr FOURCC ChunkDISP = MakeFourCC('D', 'I', 'S', 'P');
constexpr int32_t MaxDisplayText = 32000;
// Stream numbers 0 to 99 are tried, and one that cannot be opened is skipped rather than taken as
// the end.
constexpr int MaxStreamNumber = 100;

// A count of 2, 16 or 256 asks for 1, 4 or 8 bits; another value, such as the 0 the writing code
// passes, keeps the bitmap's own depth.
int BitsForColors(const TBitmap& bitmap, int colors)
{
  switch (colors) {
  case 2:
    return 1;
  case 16:
    return 4;
  case 256:
    return 8;
  default:
    return BitsPerPixel(bitmap.PixelFormat()); // one plane
  }
}

TPixelFormat FormatOfBits(int bits)
{
  switch (bits) {
  case 1:
    return pf1bit;
  case 4:
    return pf4bit;
  case 8:
    return pf8bit;
  default:
    return pf24bit;
  }
}

// Rates come as a fraction; the frame rate is its rounded value. Both are 32-bit unsigned, so
// the quotient can pass what a signed 32-bit rate holds.
int32_t RateOf(const TAVIStreamInfo& info)
{
  // A zero scale would divide by zero, so such a stream counts as 20 frames per second.
  if (info.Scale == 0)
    return 20;
  // 30000 / 1001 is about 29.97 and gives 30. The limit is applied before the cast because
  // converting a double beyond the int32_t range is undefined.
  const double rate = std::nearbyint(static_cast<double>(info.Rate) / info.Scale);
  return static_cast<int32_t>(std::min(rate, static_cast<double>(INT32_MAX)));
}

// An existing file may only be replaced when it is a plain file we can write; the writer puts
// the new file in its place only once it is complete.
bool CanReplace(const std::string& path)
{
  struct stat st {};
  // A path that does not exist can be created; other errors, such as a folder that may not be
  // searched, refuse it.
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT;
  if (S_ISDIR(st.st_mode))
    return false;
  // The open only tests write access: without O_CREAT and O_TRUNC the file's contents stay as they
  // are, and O_NONBLOCK keeps a pipe without a reader from blocking the call.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

} // namespace

// This constant initialisation takes place before the startup binding below runs, so it cannot
// reset the binding's result.
uint8_t AVILibraryAvailable = 0;

// Fills BoundLibrary and sets AVILibraryAvailable. A failed attempt leaves the use count at 0, so
// a later call tries to load the library again.
void BindAVILibrary()
{
  // A second binding keeps the library that is already bound.
  if (LibraryUseCount > 0) {
    AVILibraryAvailable = 1;
    ++LibraryUseCount;
    return;
  }
  AVILibraryAvailable = 0;
  const TAviLibrary* lib = LoadAviLibrary();
  // Without these eight nothing can be read or written; the rest fail at their call.
  if (!lib || !lib->FileInit || !lib->FileExit || !lib->FileOpen || !lib->FileCreateStream ||
      !lib->StreamSetFormat || !lib->StreamWrite || !lib->StreamRelease || !lib->FileRelease)
    return;
  BoundLibrary = lib;
  AVILibraryAvailable = 1;
  ++LibraryUseCount;
}

const TAviLibrary* AVILibrary()
{
  return AVILibraryAvailable ? BoundLibrary : nullptr;
}

namespace {
// The binding runs when the program starts.
const bool LibraryBound = (BindAVILibrary(), true);
} // namespace

// ---- Device-independent bitmaps

std::array<uint8_t, 40> DibHeaderBytes(const TDibInfoHeader& h)
{
  // The result has exactly 40 bytes: longer output is cut and shorter output is followed by zeros.
  std::vector<uint8_t> bytes;
  AppendDibHeader(bytes, h);
  std::array<uint8_t, 40> b{};
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), b.size()), b.begin());
  return b;
}

void DibHeaderFromBitmap(const TBitmap& bitmap, TDibInfoHeader& header, int colors)
{
  header = TDibInfoHeader{};
  header.Width = bitmap.Width();
  header.Height = bitmap.Height();
  int bits = BitsForColors(bitmap, colors);
  // 16 and 32 bit pictures are written as 24 bit, the depth FormatOfBits also gives for them.
  if (bits == 16 || bits == 32)
    bits = 24;
  header.BitCount = static_cast<uint16_t>(bits);
  // Rows are padded to whole 4-byte groups: 10 pixels at 24 bits are 240 bits, so (240 + 31) / 32
  // * 4 gives 32 bytes. The 64-bit product keeps wide pictures from overflowing.
  const int64_t stride = (int64_t(header.Width) * bits + 31) / 32 * 4;
  header.SizeImage = static_cast<uint32_t>(header.Height * stride);
  // A palette size of 0 means, in this header format, the full palette for the depth.
  header.ClrUsed = bits <= 8 ? static_cast<uint32_t>(colors) : 0;
}

void DibSizesOfBitmap(const TBitmap& bitmap, int32_t& headerSize, int32_t& imageSize, int colors)
{
  TDibInfoHeader h;
  DibHeaderFromBitmap(bitmap, h, colors);
  // Below 24 bits a full palette of 4-byte entries follows the header: at 8 bits that is 40 + 4 *
  // 256 = 1064 bytes.
  headerSize = h.BitCount == 24 ? 40 : 40 + 4 * (1 << h.BitCount);
  imageSize = static_cast<int32_t>(h.SizeImage);
}

bool DibBitsOfBitmap(const TBitmap& bitmap, const std::vector<TColor>* palette,
                     std::vector<uint8_t>& headerBuffer, int colors, std::vector<uint8_t>& bits)
{
  TDibInfoHeader h;
  DibHeaderFromBitmap(bitmap, h, colors);
  int32_t headerSize = 0, imageSize = 0;
  DibSizesOfBitmap(bitmap, headerSize, imageSize, colors);
  // Zero filling leaves the fourth byte of each palette entry at 0, and entries that the bitmap's
  // palette does not reach stay black.
  headerBuffer.assign(static_cast<std::size_t>(headerSize), 0);
  const auto head = DibHeaderBytes(h);
  std::copy(head.begin(), head.end(), headerBuffer.begin());
  // An empty bitmap still gets a header and zeroed bits, and false tells the caller that there is
  // no picture.
  if (bitmap.Empty()) {
    bits.assign(static_cast<std::size_t>(imageSize), 0);
    return false;
  }
  // Every byte is written below; a buffer kept from the last frame is reused as it is.
  bits.resize(static_cast<std::size_t>(imageSize));

  // The rows in the header's depth; below 24 bits mapped to the given palette when there is one.
  // A bitmap in that depth already is read as it is.
  const TPixelFormat target = FormatOfBits(h.BitCount);
  const bool remap = h.BitCount <= 8 && palette;
  std::optional<TBitmap> converted;
  if (remap || bitmap.PixelFormat() != target) {
    converted.emplace(bitmap);
    if (remap) {
      // Old palette indices mean nothing in the new palette, so the pixels pass through true
      // colours before they are reduced again.
      converted->SetPixelFormat(pf24bit);
      converted->SetPalette(*palette);
    }
    converted->SetPixelFormat(target);
  }
  const TBitmap& copy = converted ? *converted : bitmap;
  if (h.BitCount <= 8) {
    const auto& pal = copy.Palette();
    const std::size_t entries = std::size_t{1} << h.BitCount;
    for (std::size_t i = 0; i < entries && i < pal.size(); ++i) {
      // Entries follow the 40-byte header in the order blue, green, red.
      uint8_t* e = &headerBuffer[40 + 4 * i];
      e[0] = GetBValue(pal[i]);
      e[1] = GetGValue(pal[i]);
      e[2] = GetRValue(pal[i]);
    }
  }
  const int height = copy.Height();
  const std::size_t stride = static_cast<std::size_t>(imageSize) / static_cast<std::size_t>(height);
  // The smaller of the two row lengths is copied, so neither the source row nor the target row is
  // overrun.
  const std::size_t rowBytes =
      std::min<std::size_t>(stride, static_cast<std::size_t>(copy.BytesPerLine()));
  for (int y = 0; y < height; ++y) {
    // The rows are stored bottom-up: with a height of 3, row 0 goes to place 2 and row 2 to place
    // 0.
    uint8_t* row = &bits[stride * static_cast<std::size_t>(height - 1 - y)];
    std::memcpy(row, copy.ScanLine(y), rowBytes);
    // The padding has to be cleared because the reused buffer may still hold bytes of the last
    // frame.
    std::memset(row + rowBytes, 0, stride - rowBytes);
  }
  return height > 0;
}

void DibToBitmap(const uint8_t* dib, std::size_t size, TBitmap& out)
{
  if (!dib || size < 40)
    throw EInvalidGraphic("Invalid bitmap image: header missing");
  // The fields are read at their fixed offsets in the 40-byte bitmap header: depth at 14,
  // compression at 16, colours used at 32.
  const uint32_t hdrSize = GetLE32(dib);
  const uint16_t bits = GetLE16(dib + 14);
  const uint32_t compression = GetLE32(dib + 16);
  uint64_t colors = GetLE32(dib + 32);
  if (colors == 0 && bits <= 8)
    colors = uint64_t{1} << bits;
  // 64-bit arithmetic keeps a huge colour count from wrapping round and passing the size check
  // below. An 8 bit picture that gives no count has its pixels at 40 + 4 * 256 = 1064.
  uint64_t offBits = uint64_t{hdrSize} + 4 * colors;
  // A header longer than 40 bytes already contains the masks, so only the short one has them added
  // behind it.
  if (compression == 3 && hdrSize == 40)
    offBits += 12; // the three colour masks
  if (hdrSize < 40 || offBits > size)
    throw EInvalidGraphic("Invalid bitmap image: header does not fit");
  // The library's bitmap becomes a BMP file image, which the bitmap reads and checks.
  std::vector<uint8_t> file(14 + size);
  file[0] = 'B';
  file[1] = 'M';
  PutLE32(&file[2], static_cast<uint32_t>(file.size()));
  // Pixel offsets in a BMP file count from the file's start, so the 14-byte file header is added:
  // 1064 becomes 1078.
  PutLE32(&file[10], static_cast<uint32_t>(14 + offBits));
  std::memcpy(&file[14], dib, size);
  TMemoryStream stream(std::move(file));
  out.LoadFromStream(stream);
}

// ---- TAVIObject

namespace {
// Runs in the constructor, so a TAVIObject cannot exist without a bound library and its methods
// use Lib without asking again.
const TAviLibrary& RequireLibrary()
{
  const TAviLibrary* lib = AVILibrary();
  if (!lib)
    throw Exception("The Windows AVI library has not found. Please check the file avifil32.dll.");
  return *lib;
}
} // namespace

TAVIObject::TAVIObject() : Lib(RequireLibrary()) {}

// Only the frame reader is closed here; streams and files have to be released by whoever opened
// them.
TAVIObject::~TAVIObject()
{
  if (FrameReader)
    Lib.StreamGetFrameClose(FrameReader);
}

PAVIFILE TAVIObject::CreateFile(const std::string& path, int32_t framesPerSecond)
{
  if (!CanReplace(path))
    throw Exception("Cannot write to the file. Probably file is busy.");
  Lib.FileInit();
  PAVIFILE file = 0;
  // A failed open gives 0 instead of raising, and its FileExit balances the FileInit above.
  // CloseFile ignores that 0, so the session is not ended twice.
  if (Lib.FileOpen(&file, path, OF_CREATE | OF_WRITE) != AVIERR_OK || !file) {
    Lib.FileExit();
    file = 0;
  }
  WritingFile = file;
  WriteFailed = false;
  FramesPerSecond = framesPerSecond;
  return file;
}

PAVISTREAM TAVIObject::CreateVideoStream(PAVIFILE file, const TBitmap& firstBitmap)
{
  int32_t headerSize = 0, imageSize = 0;
  DibSizesOfBitmap(firstBitmap, headerSize, imageSize, 0);
  TAVIStreamInfo info;
  info.Type = streamtypeVIDEO;
  info.Handler = 0;
  // Rate / Scale is the frame rate, so with a scale of 1 the whole number of frames per second is
  // the rate itself.
  info.Scale = 1;
  info.Rate = static_cast<uint32_t>(FramesPerSecond);
  info.Quality = 0;
  info.SuggestedBufferSize = static_cast<uint32_t>(imageSize);
  info.Frame = TAviRect{0, 0, firstBitmap.Width(), firstBitmap.Height()};
  PAVISTREAM plain = 0;
  if (Lib.FileCreateStream(file, &plain, info) != AVIERR_OK || !plain)
    return 0;

  CompressOptions = TAVICompressOptions{};
  // The options dialog takes one pointer for each stream; the choice lands in CompressOptions,
  // which the compressed stream is then made from.
  TAVICompressOptions* options[1] = {&CompressOptions};
  if (!Lib.SaveOptions(0, 0, 1, &plain, options)) {
    Lib.StreamRelease(plain);
    // Marks the file before raising, so that CloseFile discards it after a cancelled dialog.
    WriteFailed = true;
    throw Exception("Video Compression was canceled.");
  }
  PAVISTREAM compressed = 0;
  const int32_t r = Lib.MakeCompressedStream(&compressed, plain, &CompressOptions);
  Lib.StreamRelease(plain); // the compressed stream keeps what it needs
  // The 0 of a failure can be passed on: WriteFrame returns false for it and ReleaseStream ignores
  // it.
  return r == AVIERR_OK ? compressed : 0;
}

bool TAVIObject::WriteFrame(PAVIFILE file, PAVISTREAM stream, uint32_t flags, int32_t index,
                            const TBitmap& bitmap)
{
  if (!file || !stream)
    return false;
  // FrameFormat and FrameBits are members, so their memory is reused from frame to frame.
  DibBitsOfBitmap(bitmap, nullptr, FrameFormat, 0, FrameBits);
  if (Lib.StreamSetFormat(stream, 0, FrameFormat.data(),
                          static_cast<int32_t>(FrameFormat.size())) == AVIERR_OK) {
    if (Lib.StreamWrite(stream, index, 1, FrameBits.data(), static_cast<int32_t>(FrameBits.size()),
                        flags, nullptr, nullptr) != AVIERR_OK) {
      WriteFailed = true;
      throw Exception("An error occured during writing to AVI file.");
    }
  }
  return true;
}

bool TAVIObject::AddWaveAudio(PAVIFILE file, const std::string& wavPath, int32_t startFrame)
{
  if (wavPath.empty())
    return false;

  // The WAV's stream information, through the library.
  TAVIStreamInfo info;
  {
    // A separate object is needed because FindStream overwrites StreamInfo, FrameCount and
    // FramesPerSecond, and this object's frame rate is used below to place the sound. A WAV the
    // library cannot open raises here instead of returning false.
    TAVIObject wav;
    const PAVIFILE wavFile = wav.OpenFile(wavPath);
    const PAVISTREAM audio = wav.OpenAudioStream(wavFile);
    info = wav.StreamInfo;
    wav.ReleaseStream(audio);
    wav.CloseFile(wavFile);
    if (!audio)
      return false;
  }

  // The format and the samples, from the file itself.
  std::vector<uint8_t> data;
  try {
    TFileStream in(wavPath, fmOpenRead | fmShareDenyNone);
    const int64_t size = in.Size();
    uint8_t head[20];
    // These 20 bytes are the RIFF header and the head of the first chunk, which has to be the
    // format chunk; files with another chunk first are refused.
    if (size < 20 || in.Read(head, 20) != 20)
      return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0 ||
        std::memcmp(head + 12, "fmt ", 4) != 0)
      return false;
    const int64_t formatLength = GetLE32(head + 16);
    // The 16 bytes read below must be there. Longer formats are accepted, and their extra bytes
    // are skipped when the chunk walk starts.
    if (formatLength < 16 || 20 + formatLength > size)
      return false;
    uint8_t f[16];
    in.ReadBuffer(f, 16);
    WaveFormat.FormatTag = GetLE16(f);
    WaveFormat.Channels = GetLE16(f + 2);
    WaveFormat.SamplesPerSec = GetLE32(f + 4);
    WaveFormat.AvgBytesPerSec = GetLE32(f + 8);
    WaveFormat.BlockAlign = GetLE16(f + 12);
    WaveFormat.BitsPerSample = GetLE16(f + 14);
    // Chunks of odd length are followed by a pad byte.
    int64_t pos = 20 + formatLength + (formatLength & 1);
    bool found = false;
    // Each step needs room for an 8-byte chunk header. A 26-byte chunk at 36 is skipped to 36 + 8
    // + 26 = 70; one of 25 bytes leads to 70 as well, through its pad byte.
    while (pos + 8 <= size) {
      uint8_t ch[8];
      in.SetPosition(pos);
      in.ReadBuffer(ch, 8);
      const int64_t length = GetLE32(ch + 4);
      if (std::memcmp(ch, "data", 4) == 0) {
        // A recording cut short gives what it holds.
        const int64_t n = std::min(length, size - (pos + 8));
        // WaveDataSize and the length given to StreamWrite are 32-bit signed, so more data than
        // that is refused.
        if (n > INT32_MAX)
          return false;
        data = in.ReadBytes(n);
        WaveDataSize = static_cast<int32_t>(n);
        found = true;
        break;
      }
      pos += 8 + length + (length & 1);
    }
    if (!found)
      return false;
  } catch (const EFOpenError&) {
    return false;
  } catch (const EReadError&) {
    return false;
  }

  // Turns the start frame into a position in samples: frame 50 at 25 frames per second and 44100
  // Hz starts at 50 * 44100 / 25 = 88200. Without a frame rate the sound starts at 0.
  const int64_t start =
      FramesPerSecond > 0
          ? static_cast<int64_t>(std::nearbyint(
                static_cast<double>(int64_t{startFrame} * int64_t{WaveFormat.SamplesPerSec}) /
                FramesPerSecond))
          : 0;
  if (start < 0 || start > INT32_MAX)
    return false;
  info.Start = static_cast<uint32_t>(start);
  PAVISTREAM audio = 0;
  if (Lib.FileCreateStream(file, &audio, info) != AVIERR_OK || !audio)
    return false;
  // The format is built anew from the 16 common bytes, without the extra bytes a longer format
  // chunk may have.
  uint8_t format[16];
  PutLE16(format, WaveFormat.FormatTag);
  PutLE16(format + 2, WaveFormat.Channels);
  PutLE32(format + 4, WaveFormat.SamplesPerSec);
  PutLE32(format + 8, WaveFormat.AvgBytesPerSec);
  PutLE16(format + 12, WaveFormat.BlockAlign);
  PutLE16(format + 14, WaveFormat.BitsPerSample);
  if (Lib.StreamSetFormat(audio, 0, format, 16) != AVIERR_OK) {
    Lib.StreamRelease(audio);
    return false;
  }
  if (Lib.StreamWrite(audio, static_cast<int32_t>(start), 1, data.data(),
                      static_cast<int32_t>(data.size()), AVIIF_KEYFRAME, nullptr,
                      nullptr) != AVIERR_OK) {
    Lib.StreamRelease(audio);
    // Unlike the false returns above, which leave the AVI file usable without this sound, a failed
    // sample write makes CloseFile discard the whole file.
    WriteFailed = true;
    throw Exception("Could not write \"" + wavPath + "\" file.");
  }
  Lib.StreamRelease(audio);
  return true;
}

void TAVIObject::WriteDisplayText(PAVIFILE file, const std::string& text)
{
  const std::string bytes = Utf8ToCp1252(text);
  // These four bytes are all below 32, so ReadDisplayText skips them and begins with the text.
  std::vector<uint8_t> chunk = {1, 0, 0, 0};
  chunk.insert(chunk.end(), bytes.begin(), bytes.end());
  Lib.FileWriteData(file, ChunkDISP, chunk.data(), static_cast<int32_t>(chunk.size()));
}

void TAVIObject::ReleaseStream(PAVISTREAM stream)
{
  if (stream)
    Lib.StreamRelease(stream);
}

void TAVIObject::CloseFile(PAVIFILE file)
{
  // A file that was never opened opened no session either.
  if (!file)
    return;
  // Only the file being written can be discarded; closing one opened for reading is not affected
  // by a cancel. The discard has to come before FileRelease, which lets go of the file.
  if (file == WritingFile) {
    if (WriteFailed || CancelRequested)
      AVIFileDiscard(file);
    WritingFile = 0;
  }
  Lib.FileRelease(file);
  Lib.FileExit();
}

double TAVIObject::GetWaveDuration() const
{
  if (WaveFormat.BlockAlign == 0 || WaveFormat.SamplesPerSec == 0)
    return 0.0;
  // Bytes / block size / rate gives seconds: 176400 bytes in blocks of 4 at 44100 Hz last 1
  // second. The cast keeps the divisions from dropping fractions.
  return static_cast<double>(WaveDataSize) / WaveFormat.BlockAlign / WaveFormat.SamplesPerSec;
}

PAVIFILE TAVIObject::OpenFile(const std::string& path)
{
  AudioStreamCount = 0;
  Lib.FileInit();
  PAVIFILE file = 0;
  if (Lib.FileOpen(&file, path, OF_SHARE_DENY_NONE) != AVIERR_OK || !file) {
    Lib.FileExit();
    throw Exception("Cannot open the file \"" + path + "\". Probably file is busy.");
  }
  // Every stream is opened just to count the audio ones and released again at once.
  for (int i = 0; i < MaxStreamNumber; ++i) {
    PAVISTREAM s = 0;
    if (Lib.FileGetStream(file, &s, 0, i) != AVIERR_OK || !s)
      continue;
    TAVIStreamInfo info;
    if (Lib.StreamInfo(s, &info) == AVIERR_OK && info.Type == streamtypeAUDIO)
      ++AudioStreamCount;
    Lib.StreamRelease(s);
  }
  return file;
}

// Returns the first stream of the type, which the caller must release, and copies its length,
// start and rate into this object. When none is found, the fields keep their earlier values.
PAVISTREAM TAVIObject::FindStream(PAVIFILE file, FOURCC type)
{
  for (int i = 0; i < MaxStreamNumber; ++i) {
    PAVISTREAM s = 0;
    if (Lib.FileGetStream(file, &s, 0, i) != AVIERR_OK || !s)
      continue;
    TAVIStreamInfo info;
    if (Lib.StreamInfo(s, &info) != AVIERR_OK || info.Type != type) {
      Lib.StreamRelease(s);
      continue;
    }
    StreamInfo = info;
    // The stream holds Length samples (frames for video) from Start on.
    FrameCount = static_cast<int32_t>(info.Length);
    FirstFrame = static_cast<int32_t>(info.Start);
    FramesPerSecond = RateOf(info);
    return s;
  }
  return 0;
}

PAVISTREAM TAVIObject::OpenVideoStream(PAVIFILE file)
{
  PAVISTREAM s = FindStream(file, streamtypeVIDEO);
  if (!s)
    return 0;
  // Just one reader is held at a time, so an earlier one is closed before it is replaced.
  if (FrameReader)
    Lib.StreamGetFrameClose(FrameReader);
  FrameReader = Lib.StreamGetFrameOpen(s, nullptr);
  return s;
}

PAVISTREAM TAVIObject::OpenAudioStream(PAVIFILE file)
{
  PAVISTREAM s = FindStream(file, streamtypeAUDIO);
  if (s)
    ++AudioStreamCount;
  return s;
}

bool TAVIObject::FetchFrame(int32_t n, TBitmap& out)
{
  if (!FrameReader)
    return false;
  const uint8_t* dib = Lib.StreamGetFrame(FrameReader, n);
  if (!dib)
    return false;
  // The header is kept because GetFrameBitmap takes the frame's original depth from it after the
  // conversion.
  std::memcpy(FrameHeader.data(), dib, FrameHeader.size());
  try {
    DibToBitmap(dib, AVIStreamGetFrameSize(FrameReader), out);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::unique_ptr<TBitmap> TAVIObject::GetFrameBitmap(int32_t n)
{
  // The caller gets a bitmap even on failure: this 2 by 2 one, with FrameError set to 1.
  auto result = std::make_unique<TBitmap>(2, 2);
  FrameError = 0;
  try {
    TBitmap frame;
    if (!FetchFrame(n, frame)) {
      FrameError = 1;
      return result;
    }
    TPixelFormat pf;
    // The depth stands at offset 14 of the header. 8 bit frames come out as 15 bit ones, which
    // need no palette.
    switch (GetLE16(FrameHeader.data() + 14)) {
    case 1:
      pf = pf1bit;
      break;
    case 4:
      pf = pf4bit;
      break;
    case 8:
    case 15:
      pf = pf15bit;
      break;
    case 16:
      pf = pf16bit;
      break;
    case 32:
      pf = pf32bit;
      break;
    default:
      pf = pf24bit;
      break;
    }
    frame.SetPixelFormat(pf);
    *result = frame;
  } catch (const std::exception&) {
    FrameError = 1;
  }
  return result;
}

// The list returned is a member, so the next call overwrites it. It is empty when the chunk or the
// library function is not there.
const TStringList& TAVIObject::ReadDisplayText(PAVIFILE file)
{
  DisplayText.Clear();
  std::vector<uint8_t> buffer(MaxDisplayText);
  // Holds the buffer's room on the way in and bounds the loops below on the way out.
  int32_t size = MaxDisplayText;
  if (!Lib.FileReadData || Lib.FileReadData(file, ChunkDISP, buffer.data(), &size) != AVIERR_OK)
    return DisplayText;
  int index = 0;
  while (index < size && buffer[static_cast<std::size_t>(index)] < 32)
    ++index;
  while (index < size) {
    // The call has to advance index, which is what ends the loop.
    DisplayText.Add(ReadBufferLine(buffer.data(), index, size));
  }
  return DisplayText;
}

void TAVIObject::CloseVideoStream(PAVISTREAM stream)
{
  // The reader was opened on the stream and is closed before it. Setting it to 0 keeps the
  // destructor from closing it a second time.
  if (FrameReader)
    Lib.StreamGetFrameClose(FrameReader);
  FrameReader = 0;
  if (stream)
    Lib.StreamRelease(stream);
}

} // namespace vm
