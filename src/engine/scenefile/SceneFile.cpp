#include "engine/scenefile/SceneFile.h"

#include "engine/codecs/Cancel.h"
#include "engine/codecs/JpgImg.h"
#include "engine/codecs/LzhBlocks.h"
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"
#include "engine/imaging/Resample.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "engine/utils/Checksum.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vm {

const std::array<const char*, 17> SceneVersionNames = {
    "",
    "Vistamor Scene v.1.10",
    "Vistamor Scene v.1.20",
    "Vistamor Scene v.1.21",
    "Vistamor Scene v.1.30",
    "Vistamor Scene v.1.31",
    "Vistamor Scene v.1.42",
    "Vistamor Scene v.2.2",
    "Vistamor Scene v.2.21",
    "Vistamor Scene v.3.10",
    "Vistamor Scene v.3.1",
    "Vistamor Scene v.3.11",
    "Vistamor Scene v.3.12",
    "Vistamor Scene v.5.0",
    "Vistamor Scene v.5.1",
    "Vistamor Scene v.5.11",
    "Vistamor Scene v.5.2",
};

int32_t SceneVersionOf(const std::string& name)
{
  int32_t found = 0;
  for (int32_t v = 1; v <= CurrentSceneVersion; ++v)
    if (name == SceneVersionNames[static_cast<std::size_t>(v)])
      found = v;
  return found;
}

namespace {

const char* const WriteErrorText = "An error occured during writing to the file.";
const char* const ReadErrorText = "Cannot read data from file.";
constexpr int32_t OldDefaultRing = 4096;
constexpr int32_t OldDefaultLookAhead = 60;

// Puts the version globals back to the current version when a job ends, however it ends.
struct TVersionReset {
  ~TVersionReset()
  {
    SceneWriteVersion = CurrentSceneVersion;
    SceneReadVersion = CurrentSceneVersion;
  }
};

// Keeps the older coder's settings and restores them when a job ends.
struct TCoderSettingsKeeper {
  int32_t Ring = StringBufferSize;
  int32_t LookAhead = LookAheadBufferSize;
  ~TCoderSettingsKeeper()
  {
    StringBufferSize = Ring;
    LookAheadBufferSize = LookAhead;
  }
};

void CheckCancel()
{
  if (CancelRequested)
    throw TSceneJobCancelled{};
}

TLzhBlockCoder BlockCoder(int32_t version)
{
  // Below version 8 the older coder with the current settings (the caller has put in the ones
  // of the stream).
  if (version < 8)
    return {TLzhCoder::Settable, StringBufferSize, LookAheadBufferSize};
  return {};
}

void WriteBlocks(TStream& out, const TMemoryStream& body, int32_t blockSize, int32_t version,
                 HWND owner)
{
  if (blockSize < 1 || blockSize > SceneBufferSize)
    throw EWriteError("Block size out of range");
  const int64_t size = static_cast<int64_t>(body.Bytes().size());
  const int64_t count = size / blockSize + 1;
  if (count > INT32_MAX)
    throw EWriteError("Body too large");
  if (version < 8)
    LzhOldApplySettings(); // raises on settings outside the coder's limits
  out.WriteInt32(static_cast<int32_t>(count));
  int64_t offset = 0;
  // A block must fit the reader's buffer; the coders raise when it would not.
  PackLzhBlocks(
      count, blockSize, SceneBufferSize, BlockCoder(version),
      [&](uint8_t* buffer, int32_t room) {
        const auto length = static_cast<int32_t>(std::min<int64_t>(room, size - offset));
        if (length > 0) // an empty body has no memory to copy from
          std::memcpy(buffer, body.Memory() + offset, static_cast<std::size_t>(length));
        offset += length;
        return length;
      },
      [&](int64_t index, const uint8_t* packed, int32_t length) {
        CheckCancel(); // the older coder leaves a cut-off block when it is called off
        out.WriteInt32(length);
        out.WriteBuffer(packed, length);
        SendMessage(owner, WM_JOBPROGRESS, static_cast<intptr_t>(index + 1),
                    static_cast<intptr_t>(count));
        CheckCancel();
      });
}

// What the packed blocks from the stream's position announce together, read from their headers
// alone; the position is kept. A block too large for the buffer fails here, before any parse.
int64_t AnnouncedBodySize(TStream& in)
{
  const int64_t start = in.Position();
  const int32_t count = in.ReadInt32();
  CheckRecordCount(in, count, 4);
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = in.ReadInt32();
    CheckRecordCount(in, length, 1);
    if (length >= 4) {
      const uint32_t announced = in.ReadUInt32();
      if (announced > static_cast<uint32_t>(SceneBufferSize))
        throw EReadError("Packed block larger than the buffer");
      total += announced;
      in.Seek(length - 4, TSeekOrigin::soCurrent);
    } else {
      in.Seek(length, TSeekOrigin::soCurrent);
    }
  }
  in.SetPosition(start);
  return total;
}

// The unpacked body as a stream that only moves forward: each block is unpacked when the
// parse reaches it, so a packed load never holds the whole unpacked body. Its size is what the
// blocks announce, which is what they produce (else unpacking raises).
class TBlockBodyStream : public TStream {
public:
  TBlockBodyStream(TStream& in, int32_t version, int32_t ring, int32_t lookAhead)
  {
    {
      TCoderSettingsKeeper settingsKeeper;
      StringBufferSize = ring;
      LookAheadBufferSize = lookAhead;
      if (version < 8)
        LzhOldApplySettings();
      Coder = BlockCoder(version);
    }
    Total = AnnouncedBodySize(in);
    const int32_t count = in.ReadInt32();
    CheckRecordCount(in, count, 4);
    Blocks = std::make_unique<TLzhBlockReader>(
        count, SceneBufferSize, Coder, [&in](uint8_t* buffer, int32_t room) {
          const int32_t length = in.ReadInt32();
          CheckRecordCount(in, length, 1);
          if (length != 0 && (length < 4 || length > room))
            throw EReadError("Packed block size out of range");
          in.ReadBuffer(buffer, length);
          return length;
        });
    // The first block is unpacked before the parse starts, so that a damaged one fails the
    // load with nothing read.
    NextBlock();
  }

  int64_t Read(void* buffer, int64_t count) override
  {
    auto* to = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count && Pos == Reached) {
      if (At == Length) {
        if (!NextBlock())
          break;
        continue;
      }
      const int64_t n = std::min<int64_t>(count - done, Length - At);
      if (to)
        std::memcpy(to + done, Data + At, static_cast<std::size_t>(n));
      At += static_cast<int32_t>(n);
      done += n;
      Pos += n;
      Reached = Pos;
    }
    return done;
  }

  int64_t Write(const void*, int64_t) override { return 0; }

  int64_t Seek(int64_t offset, TSeekOrigin origin) override
  {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? Pos
                                                            : Total;
    const int64_t target = std::max<int64_t>(0, base + offset);
    if (target < Reached)
      throw EReadError("Cannot go back in a packed body");
    if (target > Pos)
      Read(nullptr, target - Pos);
    // Past the end the position moves on, and reads there find nothing.
    Pos = target;
    return Pos;
  }

  int64_t Size() override { return Total; }
  void SetSize(int64_t) override { throw EWriteError("Stream write error"); }

  // Unpacks what the parse left, so that a damaged block anywhere still fails the load.
  void Drain()
  {
    while (NextBlock()) {
    }
  }

private:
  bool NextBlock()
  {
    CheckCancel();
    At = 0;
    Length = 0;
    return Blocks->Next(Data, Length);
  }

  TLzhBlockCoder Coder;
  std::unique_ptr<TLzhBlockReader> Blocks;
  int64_t Total = 0;
  int64_t Pos = 0;
  int64_t Reached = 0; // how far the blocks have been read
  const uint8_t* Data = nullptr;
  int32_t Length = 0;
  int32_t At = 0;
};

// The trailer of Checksum.h over bytes in memory.
bool ChecksumTrailerOf(const std::vector<uint8_t>& data, uint32_t& trailer)
{
  const std::size_t blocks = (data.size() + ChecksumBlockSize - 1) / ChecksumBlockSize;
  if (blocks > static_cast<std::size_t>(MaxChecksumBlocks))
    return false;
  std::vector<uint8_t> sums(blocks * 4);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t offset = b * ChecksumBlockSize;
    const auto n =
        static_cast<uint16_t>(std::min<std::size_t>(ChecksumBlockSize, data.size() - offset));
    const uint32_t s = BlockChecksum(data.data() + offset, n);
    for (int k = 0; k < 4; ++k)
      sums[b * 4 + k] = static_cast<uint8_t>(s >> (8 * k));
  }
  // The array is at most 64,004 bytes, within the 16-bit length of one block checksum.
  trailer = BlockChecksum(sums.data(), static_cast<uint16_t>(sums.size()));
  return true;
}

} // namespace

// ---- Writing ------------------------------------------------------------------------------

TSceneWriteResult WriteSceneContainer(TStream& out, const TSceneWriteOptions& options,
                                      const TSceneBodyWriter& writeBody)
{
  TVersionReset versionReset;
  TCoderSettingsKeeper settingsKeeper;
  TSceneWriteResult result;
  CancelRequested = 0;
  bool cancelled = false;
  try {
    if (SceneWriteVersion < 1)
      throw EWriteError("No such scene format version");
    SceneWriteVersion = std::min(SceneWriteVersion, CurrentSceneVersion);
    const int32_t v = SceneWriteVersion;

    out.WriteByte(options.Compress ? 1 : 0);
    result.VersionName = SceneVersionNames[static_cast<std::size_t>(v)];
    out.WriteShortString(result.VersionName);
    if (v > 14) {
      out.WriteShortString(PreviewMarker);
      WriteSizedBytes(out, options.MakePreview ? options.MakePreview() : std::vector<uint8_t>{});
    }
    if (v < 5) {
      // These versions store no settings: their blocks always use the first coder's sizes.
      StringBufferSize = OldDefaultRing;
      LookAheadBufferSize = OldDefaultLookAhead;
    } else {
      out.WriteInt32(StringBufferSize);
      out.WriteInt32(LookAheadBufferSize);
    }

    if (!options.Compress) {
      const int64_t start = out.Position();
      writeBody(out);
      result.BodySize = static_cast<int32_t>(std::min<int64_t>(out.Position() - start, INT32_MAX));
      CheckCancel();
    } else {
      TMemoryStream body;
      writeBody(body);
      result.BodySize = static_cast<int32_t>(std::min<int64_t>(body.Size(), INT32_MAX));
      CheckCancel();
      WriteBlocks(out, body, options.BlockSize, v, options.OwnerWindow);
    }
  } catch (const TSceneJobCancelled&) {
    cancelled = true;
  } catch (...) {
    ShowErrorBox(WriteErrorText);
    SendMessage(options.OwnerWindow, WM_JOBPROGRESS, 1, 1);
    CancelRequested = 1;
    result.Failed = true;
  }
  if (cancelled) {
    SendMessage(options.OwnerWindow, WM_JOBPROGRESS, 1, 1);
    result.Failed = true;
  }
  return result;
}

// ---- Reading ------------------------------------------------------------------------------

TSceneReadResult ReadSceneContainer(TStream& in, bool previewOnly, const TSceneBodyReader& readBody)
{
  TVersionReset versionReset;
  // Every picture the scene decodes, its GIF sources' included, shares one budget; past it
  // the read fails like any other damaged file.
  TPictureBudgetScope pictureBudget;
  TSceneReadResult result;
  CancelRequested = 0;
  try {
    const uint8_t compressed = in.ReadByte();
    const std::string name = in.ReadShortString();

    // The preview block has no flag of its own: it is there when the marker follows the name.
    const int64_t markerPos = in.Position();
    bool marked = false;
    const std::size_t markerLength = std::strlen(PreviewMarker);
    if (in.Remaining() >= static_cast<int64_t>(markerLength) + 1) {
      const std::vector<uint8_t> probe = in.ReadBytes(static_cast<int64_t>(markerLength) + 1);
      marked = probe[0] == markerLength &&
               std::memcmp(probe.data() + 1, PreviewMarker, markerLength) == 0;
    }
    if (marked) {
      const std::vector<uint8_t> jpeg = ReadSizedBytes(in);
      if (!jpeg.empty())
        result.PreviewBitmap = DecodeScenePreview(jpeg);
      if (previewOnly) {
        result.StoppedAfterPreview = true;
        return result;
      }
    } else {
      in.SetPosition(markerPos);
    }

    const int32_t v = SceneVersionOf(name);
    SceneReadVersion = v;
    result.FileVersion = v;
    if (v == 0) {
      ShowErrorBox("Data file has been created with " + name + "\r" +
                   "Please upgrade your copy of Vistamor.");
      throw Exception("Old version is detected.");
    }
    result.VersionName = name;

    int32_t ring = OldDefaultRing;
    int32_t lookAhead = OldDefaultLookAhead;
    if (v > 4) {
      ring = in.ReadInt32();
      lookAhead = in.ReadInt32();
    }

    if (compressed) {
      TBlockBodyStream body(in, v, ring, lookAhead);
      readBody(body);
      body.Drain();
    } else {
      readBody(in);
    }
    CheckCancel();
  } catch (const TSceneJobCancelled&) {
    result.Failed = true;
  } catch (...) {
    ShowErrorBox(ReadErrorText);
    result.Failed = true;
  }
  return result;
}

// ---- Scene files --------------------------------------------------------------------------

TSceneWriteResult SaveSceneFile(const std::string& fileName, const TSceneWriteOptions& options,
                                const TSceneBodyWriter& writeBody)
{
  TMemoryStream stream;
  TSceneWriteResult result = WriteSceneContainer(stream, options, writeBody);
  if (result.Failed)
    return result;
  try {
    std::vector<uint8_t> bytes = stream.TakeBytes();
    uint32_t trailer = 0;
    if (!ChecksumTrailerOf(bytes, trailer))
      throw EWriteError("File too large for its checksum");
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<uint8_t>(trailer >> (8 * k)));
    WriteWholeFileAtomic(fileName, bytes.data(), static_cast<int64_t>(bytes.size()));
  } catch (...) {
    ShowErrorBox(WriteErrorText);
    result.Failed = true;
  }
  return result;
}

TSceneReadResult LoadSceneFile(const std::string& fileName, bool previewOnly,
                               const TSceneBodyReader& readBody)
{
  TSceneReadResult result;
  if (!CheckFileChecksum(fileName, 1)) {
    result.Failed = true;
    return result;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(fileName);
  } catch (const Exception&) {
    bytes.clear();
  }
  if (bytes.size() < 4) { // changed since the check
    ShowErrorBox(ReadErrorText);
    result.Failed = true;
    return result;
  }
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()) - 4);
  return ReadSceneContainer(stream, previewOnly, readBody);
}

// ---- Preview ------------------------------------------------------------------------------

void ScenePreviewSize(int width, int height, int& outWidth, int& outHeight)
{
  constexpr int Limit = 400;
  outWidth = width;
  outHeight = height;
  if (width <= Limit && height <= Limit)
    return;
  const int larger = std::max(width, height);
  const auto scaled = [&](int side) {
    // A very thin picture keeps at least one pixel across.
    return std::max(1,
                    static_cast<int>(std::nearbyint(static_cast<double>(side) * Limit / larger)));
  };
  outWidth = width == larger ? Limit : scaled(width);
  outHeight = height == larger ? Limit : scaled(height);
}

std::vector<uint8_t> EncodeScenePreview(TBitmap& drawn)
{
  TJPEGImage jpeg;
  int w = 0, h = 0;
  ScenePreviewSize(drawn.Width(), drawn.Height(), w, h);
  if (w != drawn.Width() || h != drawn.Height()) {
    jpeg.Picture.SetPixelFormat(pf24bit);
    jpeg.Picture.SetSize(w, h);
    SmoothResize(drawn, jpeg.Picture);
  } else {
    jpeg.Picture = drawn;
  }
  jpeg.SetQuality(90);
  TMemoryStream out;
  jpeg.SaveToStream(&out);
  return out.TakeBytes();
}

std::unique_ptr<TBitmap> DecodeScenePreview(const std::vector<uint8_t>& jpegBytes)
{
  TJPEGImage jpeg;
  TMemoryStream data(jpegBytes);
  jpeg.LoadFromStream(&data);
  if (jpeg.Picture.Empty())
    throw EReadError("Empty preview picture");
  return std::make_unique<TBitmap>(jpeg.Picture);
}

} // namespace vm
