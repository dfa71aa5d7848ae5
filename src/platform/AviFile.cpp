/*
 * Implements a handle-based AVI API over a reader, a writer and a video codec. Callers hold plain
 * numbers; each call looks its number up in tables kept by one shared state object and then works
 * on the file, stream or frame decoder behind it. References run from frame decoder or compressed
 * stream to plain stream to file, so a file being written is finished when the last of them is
 * released. Saving is built from the same calls: frames are decoded, passed to a compressed stream
 * and written to its target, while other streams are copied as samples. Handles must be released
 * for a written file to be completed.
 */
#include "platform/AviFile.h"

#include "platform/AviCodec.h"
#include "platform/AviReader.h"
#include "platform/AviWriter.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vm {

namespace {

// Handles are numbers from one counter, looked up in one table per kind, so a stale or
// mistaken handle is refused instead of followed.
struct TFileObject {
  // Exactly one of Reader and Writer is set once AVIFileOpen has succeeded, and the other
  // functions tell read files from written ones by testing which it is.
  std::unique_ptr<TAviReader> Reader;
  std::unique_ptr<TAviWriter> Writer;
  // Counts the handle given out by AVIFileOpen plus one for each plain stream handle on the file.
  uint32_t Refs = 1;
  // Read at the last release: when set, the writer is destroyed without Finish being called.
  bool Discard = false;
};

// Either a plain stream, with File and Index set, or a compressed one, with Target, Encoder and
// Options set and File left 0. Functions that need the file go through Resolve, which hides the
// difference.
struct TStreamObject {
  PAVIFILE File = 0; // holds a reference on the file (0 for a compressed stream)
  int Index = 0;
  // Counts the handle itself, compressed streams that write through this one, and open frame
  // decoders reading from it.
  uint32_t Refs = 1;
  // A compressed stream writes through Target, which it holds a reference on.
  PAVISTREAM Target = 0;
  // Null for a plain stream; AVIStreamSetFormat and AVIStreamWrite use this to choose between
  // passing data on unchanged and encoding it.
  std::unique_ptr<TAviVideoEncoder> Encoder;
  TAVICompressOptions Options;
};

// Holds a reference on Stream, which in turn keeps the file and its reader alive for as long as
// the decoder exists.
struct TGetFrameObject {
  PAVISTREAM Stream = 0;
  std::unique_ptr<TAviVideoDecoder> Decoder;
  std::vector<uint8_t> Bitmap;
  // Bytes of the last decoded bitmap before padding, so it can be smaller than Bitmap.size(); 0
  // after a failed decode.
  std::size_t Size = 0;
};

struct TLibraryState {
  std::unordered_map<std::intptr_t, TFileObject> Files;
  std::unordered_map<std::intptr_t, TStreamObject> Streams;
  std::unordered_map<std::intptr_t, TGetFrameObject> Frames;
  // Starts at 1 because 0 means no handle. Files, streams and frame decoders all draw from it, so
  // a number found in one table is not found in another.
  std::intptr_t Next = 1;
  int Sessions = 0;
  bool BackendFailure = false;
  IAviSaveOptionsHandler* SaveOptionsHandler = nullptr;
};

// Built on first use, so it does not depend on the initialisation order of other static objects.
TLibraryState& L()
{
  static TLibraryState state;
  return state;
}

// The pointer stays good while other entries are added, since unordered_map does not move its
// elements, but dies when this entry is erased.
TFileObject* FindFile(PAVIFILE h)
{
  auto it = L().Files.find(h);
  return it == L().Files.end() ? nullptr : &it->second;
}
TStreamObject* FindStream(PAVISTREAM h)
{
  auto it = L().Streams.find(h);
  return it == L().Streams.end() ? nullptr : &it->second;
}

// The file and stream a plain stream handle stands for (compressed streams: their target).
struct TResolved {
  TFileObject* File = nullptr;
  TStreamObject* Stream = nullptr;
  int Index = 0;
};
// Stream stays the object of the handle passed in, while File and Index come from the target when
// there is one. Callers therefore find the encoder on Stream and the place to write in File and
// Index. One step is enough, because AVIMakeCompressedStream refuses a source that itself has a
// target. An unknown handle leaves the pointers null, so both must be checked.
TResolved Resolve(PAVISTREAM h)
{
  TResolved r;
  r.Stream = FindStream(h);
  TStreamObject* base = r.Stream;
  if (base && base->Target)
    base = FindStream(base->Target);
  if (base) {
    r.File = FindFile(base->File);
    r.Index = base->Index;
  }
  return r;
}

// Each call gives a separate handle with its own count, even for the same index, and takes one
// reference on the file that AVIStreamRelease gives back.
PAVISTREAM NewStream(PAVIFILE file, int index)
{
  const std::intptr_t h = L().Next++;
  TStreamObject s;
  s.File = file;
  s.Index = index;
  L().Streams.emplace(h, std::move(s));
  if (TFileObject* f = FindFile(file))
    ++f->Refs;
  return h;
}

} // namespace

// The lowest byte comes first, the order in which the code lies in a little-endian file:
// 0x46464952 gives "RIFF".
std::string FourCCToString(FOURCC f)
{
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<char>((f >> (8 * i)) & 0xFF);
  return s;
}

void AVIFileInit() { ++L().Sessions; }

// Surplus calls leave the count at 0. Open handles are not closed here.
void AVIFileExit()
{
  if (L().Sessions > 0)
    --L().Sessions;
}

// The object enters the table only after the reader or writer has opened, so a failure leaves no
// entry behind and *file at 0.
int32_t AVIFileOpen(PAVIFILE* file, const std::string& path, unsigned mode)
{
  if (!file)
    return AVIERR_BADPARAM;
  *file = 0;
  TFileObject obj;
  // Any of the writing modes leads here, but without OF_CREATE the call is refused.
  if (mode & (OF_CREATE | OF_WRITE | OF_READWRITE)) {
    if (!(mode & OF_CREATE))
      return AVIERR_UNSUPPORTED; // existing files are not edited in place
    obj.Writer = std::make_unique<TAviWriter>(path);
    if (!obj.Writer->Ok())
      return AVIERR_FILEOPEN;
  } else {
    auto source = OpenAviFileSource(path);
    if (!source)
      return AVIERR_FILEOPEN;
    obj.Reader = std::make_unique<TAviReader>();
    const int32_t r = obj.Reader->Open(std::move(source));
    if (r != AVIERR_OK)
      return r;
  }
  const std::intptr_t h = L().Next++;
  L().Files.emplace(h, std::move(obj));
  *file = h;
  return AVIERR_OK;
}

// number counts only the streams that match type, while the handle stores the position among all
// streams. With audio, video, video in the file, asking for video number 1 gives index 2. A type
// of 0 matches every stream, and a negative number finds none.
int32_t AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, FOURCC type, int32_t number)
{
  if (!stream)
    return AVIERR_BADPARAM;
  *stream = 0;
  TFileObject* f = FindFile(file);
  if (!f)
    return AVIERR_BADHANDLE;
  const int count = f->Reader ? static_cast<int>(f->Reader->Streams().size())
                              : f->Writer->StreamCount();
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    const FOURCC t = f->Reader ? f->Reader->Streams()[static_cast<std::size_t>(i)].Info.Type
                               : f->Writer->Info(i).Type;
    if (type != 0 && t != type)
      continue;
    if (seen++ == number) {
      *stream = NewStream(file, i);
      return AVIERR_OK;
    }
  }
  return AVIERR_NODATA;
}

// Returns the references left. Releasing the file handle before its streams is allowed: with one
// stream open the count goes from 2 to 1, and the later stream release brings it to 0 and finishes
// the file.
uint32_t AVIFileRelease(PAVIFILE file)
{
  TFileObject* f = FindFile(file);
  if (!f)
    return 0;
  if (--f->Refs > 0)
    return f->Refs;
  if (f->Writer && !f->Discard)
    f->Writer->Finish();
  L().Files.erase(file);
  return 0;
}

int32_t AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const TAVIStreamInfo& info)
{
  if (!stream)
    return AVIERR_BADPARAM;
  *stream = 0;
  TFileObject* f = FindFile(file);
  if (!f)
    return AVIERR_BADHANDLE;
  if (!f->Writer)
    return AVIERR_READONLY;
  int index = 0;
  const int32_t r = f->Writer->AddStream(info, index);
  if (r != AVIERR_OK)
    return r;
  *stream = NewStream(file, index);
  return AVIERR_OK;
}

// Nothing is dropped yet; the flag takes effect when the last reference goes.
int32_t AVIFileDiscard(PAVIFILE file)
{
  TFileObject* f = FindFile(file);
  if (!f)
    return AVIERR_BADHANDLE;
  if (!f->Writer)
    return AVIERR_READONLY;
  f->Discard = true;
  return AVIERR_OK;
}

int32_t AVIFileWriteData(PAVIFILE file, FOURCC chunkId, const void* data, int32_t size)
{
  TFileObject* f = FindFile(file);
  if (!f)
    return AVIERR_BADHANDLE;
  if (!f->Writer)
    return AVIERR_READONLY;
  if (size < 0)
    return AVIERR_BADPARAM;
  return f->Writer->WriteData(chunkId, static_cast<const uint8_t*>(data),
                              static_cast<std::size_t>(size));
}

// With no buffer, *size receives the chunk's length. Otherwise *size is the room on entry and the
// bytes read on return; a chunk of 100 bytes read with *size at 40 gives the first 40 and still
// returns AVIERR_OK, so callers who need it whole ask for the length first.
int32_t AVIFileReadData(PAVIFILE file, FOURCC chunkId, void* data, int32_t* size)
{
  TFileObject* f = FindFile(file);
  if (!f)
    return AVIERR_BADHANDLE;
  if (!size || *size < 0)
    return AVIERR_BADPARAM;
  TAviChunkRef chunk;
  if (!f->Reader || !f->Reader->FindDataChunk(chunkId, chunk))
    return AVIERR_NODATA;
  if (!data) {
    *size = static_cast<int32_t>(std::min<uint32_t>(chunk.Size, INT32_MAX));
    return AVIERR_OK;
  }
  const uint32_t n = std::min<uint32_t>(chunk.Size, static_cast<uint32_t>(*size));
  if (!f->Reader->ReadAt(chunk.Offset, data, n))
    return AVIERR_FILEREAD;
  *size = static_cast<int32_t>(n);
  return AVIERR_OK;
}

// On a compressed stream the caller describes its uncompressed bitmaps, and the file gets the
// format the encoder produces instead. pos has no effect.
int32_t AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size)
{
  TResolved r = Resolve(stream);
  if (!r.Stream || !r.File)
    return AVIERR_BADHANDLE;
  if (!r.File->Writer)
    return AVIERR_READONLY;
  if (!format || size <= 0)
    return AVIERR_BADPARAM;
  if (!r.Stream->Encoder)
    return r.File->Writer->SetFormat(r.Index, static_cast<const uint8_t*>(format),
                                     static_cast<std::size_t>(size));
  // The frame rate handed to the encoder is the one the target stream was created with.
  const TAVIStreamInfo& info = r.File->Writer->Info(r.Index);
  const int32_t e = r.Stream->Encoder->SetInputFormat(r.Stream->Options,
                                                      static_cast<const uint8_t*>(format),
                                                      static_cast<std::size_t>(size), info.Rate,
                                                      info.Scale);
  if (e != AVIERR_OK)
    return e;
  // Can be asked for only after SetInputFormat has succeeded, since the output format depends on
  // the input.
  const auto& out = r.Stream->Encoder->OutputFormat();
  return r.File->Writer->SetFormat(r.Index, out.data(), out.size());
}

// The output counts are cleared first, so they read 0 on an early error. bytesWritten reports the
// size of the chunk as stored, which for a compressed stream is the encoded size and not the
// caller's.
int32_t AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer,
                       int32_t size, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten)
{
  if (samplesWritten)
    *samplesWritten = 0;
  if (bytesWritten)
    *bytesWritten = 0;
  TResolved r = Resolve(stream);
  if (!r.Stream || !r.File)
    return AVIERR_BADHANDLE;
  if (!r.File->Writer)
    return AVIERR_READONLY;
  if (size < 0 || (size > 0 && !buffer))
    return AVIERR_BADPARAM;
  const auto* data = static_cast<const uint8_t*>(buffer);
  std::size_t n = static_cast<std::size_t>(size);
  if (r.Stream->Encoder) {
    bool key = false;
    const uint8_t* chunk = nullptr;
    std::size_t chunkSize = 0;
    const int32_t e = r.Stream->Encoder->Encode(data, n, chunk, chunkSize, key);
    if (e != AVIERR_OK)
      return e;
    data = chunk;
    n = chunkSize;
    // The encoder decides what is a key frame, so its answer replaces the caller's bit; the other
    // flags pass through.
    flags = key ? (flags | AVIIF_KEYFRAME) : (flags & ~AVIIF_KEYFRAME);
    // One call encodes one bitmap, whatever count the caller gave.
    samples = 1;
  }
  const int32_t e = r.File->Writer->Write(r.Index, start, samples, data, n, flags, samplesWritten);
  if (e == AVIERR_OK && bytesWritten)
    *bytesWritten = static_cast<int32_t>(n);
  return e;
}

uint32_t AVIStreamRelease(PAVISTREAM stream)
{
  TStreamObject* s = FindStream(stream);
  if (!s)
    return 0;
  if (--s->Refs > 0)
    return s->Refs;
  // Copied out because erasing the entry destroys the object s points to.
  const PAVIFILE file = s->File;
  const PAVISTREAM target = s->Target;
  L().Streams.erase(stream);
  // A compressed stream has a target and no file of its own; the release of the target passes on
  // to the file if that was its last reference.
  if (target)
    AVIStreamRelease(target);
  if (file)
    AVIFileRelease(file);
  return 0;
}

// On a compressed stream this gives the target's format, which is the encoder's output. Unlike
// AVIFileReadData, a buffer that is too small gets the part that fits and an error is returned.
int32_t AVIStreamReadFormat(PAVISTREAM stream, int32_t pos, void* buffer, int32_t* size)
{
  TResolved r = Resolve(stream);
  if (!r.Stream || !r.File)
    return AVIERR_BADHANDLE;
  if (!size)
    return AVIERR_BADPARAM;
  const std::vector<uint8_t>& format =
      r.File->Reader ? r.File->Reader->Streams()[static_cast<std::size_t>(r.Index)].Format
                     : r.File->Writer->Format(r.Index);
  if (!buffer) {
    *size = static_cast<int32_t>(format.size());
    return AVIERR_OK;
  }
  // A negative size counts as no room.
  const std::size_t n = std::min<std::size_t>(format.size(), static_cast<std::size_t>(std::max(*size, 0)));
  std::copy_n(format.begin(), n, static_cast<uint8_t*>(buffer));
  *size = static_cast<int32_t>(n);
  return n < format.size() ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
}

int32_t AVIStreamInfo(PAVISTREAM stream, TAVIStreamInfo* info)
{
  TResolved r = Resolve(stream);
  if (!r.Stream || !r.File)
    return AVIERR_BADHANDLE;
  if (!info)
    return AVIERR_BADPARAM;
  if (r.File->Reader) {
    *info = r.File->Reader->Streams()[static_cast<std::size_t>(r.Index)].Info;
  } else {
    *info = r.File->Writer->Info(r.Index);
    // For a file being written, the length is what has been written so far.
    info->Length = r.File->Writer->Written(r.Index);
  }
  return AVIERR_OK;
}

// Reads whole samples starting at start, counted from the stream's own first sample. Without a
// buffer nothing is read from the file and the counts tell how much a read would give, which
// CopySamples uses to size its buffer.
int32_t AVIStreamRead(PAVISTREAM stream, int32_t start, int32_t samples, void* buffer,
                      int32_t size, int32_t* bytes, int32_t* samplesRead)
{
  if (bytes)
    *bytes = 0;
  if (samplesRead)
    *samplesRead = 0;
  TResolved r = Resolve(stream);
  if (!r.Stream || !r.File)
    return AVIERR_BADHANDLE;
  if (!r.File->Reader)
    return AVIERR_UNSUPPORTED;
  TAviReader& reader = *r.File->Reader;
  const TAviStreamData& s = reader.Streams()[static_cast<std::size_t>(r.Index)];
  // Worked out in 64 bits so that a start far from the stream's first sample cannot wrap around.
  const int64_t rel = int64_t(start) - s.Info.Start;
  if (rel < 0 || rel >= s.Info.Length)
    return AVIERR_NODATA;
  if (size < 0 || (buffer && size == 0))
    return AVIERR_BUFFERTOOSMALL;
  // Samples of varying size: each is one chunk, so a call returns exactly one, whole or not at
  // all, whatever number was asked for.
  if (s.Info.SampleSize == 0 || s.ByteStarts.empty()) {
    const TAviChunkRef& c = s.Chunks[static_cast<std::size_t>(rel)];
    if (buffer) {
      if (static_cast<uint32_t>(size) < c.Size)
        return AVIERR_BUFFERTOOSMALL;
      if (!reader.ReadAt(c.Offset, buffer, c.Size))
        return AVIERR_FILEREAD;
    }
    if (bytes)
      *bytes = static_cast<int32_t>(c.Size);
    if (samplesRead)
      *samplesRead = 1;
    return AVIERR_OK;
  }
  const uint64_t ss = s.Info.SampleSize;
  // Zero or a negative number of samples means all that remain.
  uint64_t count = samples <= 0 ? s.Info.Length - rel : std::min<uint64_t>(samples, s.Info.Length - rel);
  // Rounds down to whole samples: 50 bytes of room for 4-byte samples allow 12, or 48 bytes.
  if (buffer)
    count = std::min<uint64_t>(count, static_cast<uint64_t>(size) / ss);
  if (count == 0)
    return AVIERR_BUFFERTOOSMALL;
  // Keeps the byte count within the int32_t it is returned in.
  count = std::min<uint64_t>(count, INT32_MAX / ss);
  if (buffer) {
    uint64_t at = uint64_t(rel) * ss;
    uint64_t left = count * ss;
    auto* out = static_cast<uint8_t*>(buffer);
    // Finds the last chunk starting at or before the wanted byte. With chunks starting at 0, 30
    // and 80 and a read at byte 40, upper_bound lands on 80 and stepping back gives chunk 1.
    std::size_t k = static_cast<std::size_t>(
        std::upper_bound(s.ByteStarts.begin(), s.ByteStarts.end(), at) - s.ByteStarts.begin() - 1);
    // A run of samples may cross chunks. Continuing that example with 48 bytes to read, chunk 1
    // gives 40 from its offset 10, and chunk 2 the other 8 from its beginning.
    while (left > 0 && k < s.Chunks.size()) {
      const TAviChunkRef& c = s.Chunks[k];
      const uint64_t inChunk = at - s.ByteStarts[k];
      const uint64_t n = std::min<uint64_t>(left, c.Size - inChunk);
      if (n > 0 && !reader.ReadAt(c.Offset + inChunk, out, static_cast<std::size_t>(n)))
        return AVIERR_FILEREAD;
      out += n;
      at += n;
      left -= n;
      ++k;
    }
  }
  if (bytes)
    *bytes = static_cast<int32_t>(count * ss);
  if (samplesRead)
    *samplesRead = static_cast<int32_t>(count);
  return AVIERR_OK;
}

// Returns -1 when the handle is bad.
int32_t AVIStreamStart(PAVISTREAM stream)
{
  TAVIStreamInfo info;
  return AVIStreamInfo(stream, &info) == AVIERR_OK ? static_cast<int32_t>(info.Start) : -1;
}

int32_t AVIStreamLength(PAVISTREAM stream)
{
  TAVIStreamInfo info;
  return AVIStreamInfo(stream, &info) == AVIERR_OK ? static_cast<int32_t>(info.Length) : -1;
}

// Returns 0 on any failure. A wanted format must point to at least 40 readable bytes, and of its
// fields only the bit count is taken into account; it has to be 24.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const void* wantedFormat)
{
  TResolved r = Resolve(stream);
  if (!r.Stream || !r.File || !r.File->Reader)
    return 0;
  int want = 0;
  if (wantedFormat) {
    TDibHeader h;
    if (!ReadDibHeader(static_cast<const uint8_t*>(wantedFormat), 40, h) || h.BitCount != 24)
      return 0;
    want = 24;
  }
  TGetFrameObject g;
  g.Stream = stream;
  g.Decoder = std::make_unique<TAviVideoDecoder>();
  if (g.Decoder->Open(*r.File->Reader, static_cast<std::size_t>(r.Index), want) != AVIERR_OK)
    return 0;
  // Taken only once the decoder has opened, so the failure paths above have nothing to undo.
  ++r.Stream->Refs;
  const std::intptr_t h = L().Next++;
  L().Frames.emplace(h, std::move(g));
  return h;
}

int32_t AVIStreamGetFrameClose(PGETFRAME getFrame)
{
  auto it = L().Frames.find(getFrame);
  if (it == L().Frames.end())
    return AVIERR_BADHANDLE;
  const PAVISTREAM stream = it->second.Stream;
  // The decoder goes first, because releasing the stream may destroy the file and the reader the
  // decoder was opened on.
  L().Frames.erase(it);
  AVIStreamRelease(stream);
  return AVIERR_OK;
}

// The pointer leads into the decoder object's own buffer, so it holds until the next call on this
// handle or until the handle is closed.
const uint8_t* AVIStreamGetFrame(PGETFRAME getFrame, int32_t pos)
{
  auto it = L().Frames.find(getFrame);
  if (it == L().Frames.end())
    return nullptr;
  TGetFrameObject& g = it->second;
  // Cleared before decoding so that a failure does not leave the previous frame's size to be
  // reported.
  g.Size = 0;
  const int32_t start = AVIStreamStart(g.Stream);
  try {
    // Positions count from the stream's start and the decoder's index from 0: with a start of 5,
    // position 7 is index 2.
    if (start < 0 || !g.Decoder->Decode(static_cast<int32_t>(int64_t(pos) - start), g.Bitmap))
      return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr; // past the picture budget of the file being read
  }
  // Recorded before the padding below, so AVIStreamGetFrameSize gives the real end of the bitmap
  // while the buffer has at least AviMinFrameBuffer bytes.
  g.Size = g.Bitmap.size();
  if (g.Bitmap.size() < AviMinFrameBuffer)
    g.Bitmap.resize(AviMinFrameBuffer, 0);
  return g.Bitmap.data();
}

std::size_t AVIStreamGetFrameSize(PGETFRAME getFrame)
{
  auto it = L().Frames.find(getFrame);
  return it == L().Frames.end() ? 0 : it->second.Size;
}

// The source must be a plain video stream of a file being written. The new handle keeps it alive,
// so the caller may release the source first.
int32_t AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const TAVICompressOptions* options)
{
  if (!compressed || !options)
    return AVIERR_BADPARAM;
  *compressed = 0;
  TResolved r = Resolve(source);
  if (!r.Stream || !r.File || r.Stream->Target)
    return AVIERR_BADHANDLE;
  if (!r.File->Writer)
    return AVIERR_READONLY;
  TAVIStreamInfo& info = r.File->Writer->Info(r.Index);
  if (info.Type != streamtypeVIDEO)
    return AVIERR_UNSUPPORTED;
  if (!TAviVideoEncoder::Supports(options->Handler))
    return AVIERR_NOCOMPRESSOR;
  // info refers to the writer's own record, so this names the codec in the target stream itself.
  info.Handler = options->Handler;
  TStreamObject s;
  s.Target = source;
  s.Encoder = std::make_unique<TAviVideoEncoder>();
  s.Options = *options;
  ++r.Stream->Refs;
  const std::intptr_t h = L().Next++;
  L().Streams.emplace(h, std::move(s));
  *compressed = h;
  return AVIERR_OK;
}

namespace {

// Decodes each frame to a bitmap and writes it at the same position it had in the source, stopping
// at the first error. dst is a compressed stream, which encodes what it is given.
int32_t CopyVideo(PAVISTREAM src, PAVISTREAM dst, const TAVIStreamInfo& info)
{
  const PGETFRAME g = AVIStreamGetFrameOpen(src, nullptr);
  if (!g)
    return AVIERR_BADFORMAT;
  int32_t e = AVIERR_OK;
  for (uint32_t k = 0; k < info.Length && e == AVIERR_OK; ++k) {
    const int32_t pos = static_cast<int32_t>(info.Start + k);
    const uint8_t* dib = AVIStreamGetFrame(g, pos);
    TDibHeader h;
    if (!dib || !ReadDibHeader(dib, AVIStreamGetFrameSize(g), h)) {
      e = AVIERR_FILEREAD;
      break;
    }
    // The pixel rows follow the header and a table of 4-byte colours. An 8-bit bitmap with a
    // 40-byte header and 256 colours has its rows at 40 + 4 * 256 = 1064.
    const std::size_t head = h.Size + 4 * DibColourCount(h);
    const std::size_t total = AVIStreamGetFrameSize(g);
    // Must come before the write, as it prepares the encoder. It is repeated for each frame
    // because the palette may change between frames.
    e = AVIStreamSetFormat(dst, 0, dib, static_cast<int32_t>(head));
    if (e == AVIERR_OK)
      e = AVIStreamWrite(dst, pos, 1, dib + head, static_cast<int32_t>(total - head),
                         AVIIF_KEYFRAME, nullptr, nullptr);
  }
  AVIStreamGetFrameClose(g);
  return e;
}

// Copies the stored samples without decoding them. The format goes first, then blocks of samples
// at their source positions.
int32_t CopySamples(PAVISTREAM src, PAVISTREAM dst, const TAVIStreamInfo& info)
{
  int32_t size = 0;
  if (AVIStreamReadFormat(src, 0, nullptr, &size) != AVIERR_OK || size <= 0)
    return AVIERR_BADFORMAT;
  std::vector<uint8_t> format(static_cast<std::size_t>(size));
  int32_t e = AVIStreamReadFormat(src, 0, format.data(), &size);
  if (e == AVIERR_OK)
    e = AVIStreamSetFormat(dst, 0, format.data(), size);
  std::vector<uint8_t> buf;
  uint32_t k = 0;
  while (e == AVIERR_OK && k < info.Length) {
    const int32_t pos = static_cast<int32_t>(info.Start + k);
    int32_t bytes = 0, got = 0;
    // Asks for the size of the next block without reading it. With fixed-size samples a block has
    // up to 65536, so 100000 samples go as 65536 and 34464; with varying sizes it is a single
    // sample.
    e = AVIStreamRead(src, pos, 1 << 16, nullptr, 0, &bytes, &got);
    if (e != AVIERR_OK || got <= 0)
      break;
    buf.resize(static_cast<std::size_t>(bytes));
    e = AVIStreamRead(src, pos, got, buf.data(), bytes, &bytes, &got);
    if (e == AVIERR_OK)
      e = AVIStreamWrite(dst, pos, got, buf.data(), bytes, AVIIF_KEYFRAME, nullptr, nullptr);
    // Advances by what was read, which may be less than was asked for.
    k += static_cast<uint32_t>(got);
  }
  return e;
}

} // namespace

// Writes all the streams, one after another, into a new file. Both options and its entries may be
// null; a video stream without an entry uses default options. The first error ends the loop and
// the file is dropped.
int32_t AVISaveV(const std::string& path, int32_t streamCount, const PAVISTREAM* streams,
                 TAVICompressOptions* const* options)
{
  if (streamCount <= 0 || !streams)
    return AVIERR_BADPARAM;
  PAVIFILE out = 0;
  int32_t e = AVIFileOpen(&out, path, OF_CREATE | OF_WRITE);
  for (int32_t i = 0; i < streamCount && e == AVIERR_OK; ++i) {
    TAVIStreamInfo info;
    e = AVIStreamInfo(streams[i], &info);
    if (e != AVIERR_OK)
      break;
    TAVIStreamInfo outInfo = info;
    // The length describes the source, so the new stream begins at 0. The handler is likewise
    // cleared, to be set by AVIMakeCompressedStream for video.
    outInfo.Length = 0;
    outInfo.Handler = 0;
    PAVISTREAM dst = 0, target = 0;
    e = AVIFileCreateStream(out, &dst, outInfo);
    const TAVICompressOptions* o = options ? options[i] : nullptr;
    if (e == AVIERR_OK && info.Type == streamtypeVIDEO) {
      TAVICompressOptions plain;
      e = AVIMakeCompressedStream(&target, dst, o ? o : &plain);
      if (e == AVIERR_OK)
        e = CopyVideo(streams[i], target, info);
    } else if (e == AVIERR_OK) {
      e = CopySamples(streams[i], dst, info);
    }
    // Handles still 0 are ignored by the release, so this also serves iterations that failed
    // partway. Both must be released here so that only the reference from AVIFileOpen is left
    // below.
    AVIStreamRelease(target);
    AVIStreamRelease(dst);
  }
  // Still 0 when the file could not be opened, in which case there is nothing to clean up.
  if (out) {
    TFileObject* f = FindFile(out);
    if (e != AVIERR_OK && f) {
      f->Writer.reset(); // drops the new file; nothing is written at the path
      L().Files.erase(out);
    } else if (f) {
      // Called directly instead of through AVIFileRelease, which returns a reference count, so
      // that a failure to finish the file reaches the caller.
      const int32_t done = f->Writer->Finish();
      L().Files.erase(out);
      e = done;
    }
  }
  return e;
}

// Asks about one stream, the first video one, and changes that stream's options alone. Without a
// video stream the first entry is used and the request carries no stream details. False means the
// handler declined.
bool AVISaveOptions(std::intptr_t window, unsigned flags, int32_t streamCount,
                    const PAVISTREAM* streams, TAVICompressOptions* const* options)
{
  if (streamCount <= 0 || !streams || !options || !options[0])
    return false;
  TAviSaveOptionsRequest request;
  request.Window = window;
  request.Encoders = AviAvailableEncoders();
  int asked = 0;
  for (int32_t i = 0; i < streamCount; ++i) {
    TAVIStreamInfo info;
    if (AVIStreamInfo(streams[i], &info) == AVIERR_OK && info.Type == streamtypeVIDEO) {
      request.Stream = info;
      asked = i;
      break;
    }
  }
  TAVICompressOptions& o = *options[asked];
  IAviSaveOptionsHandler* handler = L().SaveOptionsHandler;
  // With no handler set, the options are accepted as they stand.
  if (handler && !handler->Ask(request, o))
    return false;
  o.Type = streamtypeVIDEO;
  o.Flags |= AVICOMPRESSF_VALID;
  return true;
}

// The pointer is kept but not owned, so the handler must outlive its use here or be replaced by
// null first.
void SetAviSaveOptionsHandler(IAviSaveOptionsHandler* handler) { L().SaveOptionsHandler = handler; }
IAviSaveOptionsHandler* GetAviSaveOptionsHandler() { return L().SaveOptionsHandler; }

// The request is recorded even when the answer is a cancel, in which case the options stay
// untouched.
bool TRecordingAviSaveOptions::Ask(const TAviSaveOptionsRequest& request, TAVICompressOptions& options)
{
  Requests.push_back(request);
  if (Cancel)
    return false;
  options = Answer;
  return true;
}

// Affects later calls of LoadAviLibrary; a table already handed out keeps working.
void SetAviBackendFailure(bool fail) { L().BackendFailure = fail; }

const TAviLibrary* LoadAviLibrary()
{
  // Filled by position, so the order here must match the order of the members of TAviLibrary.
  static const TAviLibrary table = {
      &AVIFileInit,           &AVIFileExit,        &AVIFileOpen,
      &AVIFileGetStream,      &AVIFileRelease,     &AVIFileCreateStream,
      &AVIStreamSetFormat,    &AVIStreamWrite,     &AVIStreamRelease,
      &AVIStreamReadFormat,   &AVIStreamInfo,      &AVIStreamRead,
      &AVIStreamStart,        &AVIStreamLength,    &AVIStreamGetFrameOpen,
      &AVIStreamGetFrameClose, &AVIStreamGetFrame, &AVIFileWriteData,
      &AVIFileReadData,       &AVISaveV,           &AVIMakeCompressedStream,
      &AVISaveOptions};
  // The codec library is linked in; it counts as missing only when it does not answer.
  if (L().BackendFailure || avcodec_version() == 0)
    return nullptr;
  return &table;
}

} // namespace vm
