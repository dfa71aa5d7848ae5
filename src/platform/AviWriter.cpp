/*
 * Builds an AVI in a temporary file, which replaces the target only once it is complete. Streams
 * and their formats come first; Write then sends each sample through Spool, which appends a chunk
 * at once and keeps an index entry in memory. The first chunk fixes where the movie data begins,
 * from the header size at that moment. Finish rebuilds the headers with the final counts, shifts
 * the movie data if their size changed, and adds the index. A failed chunk write sets Failed for
 * good, while a rejected argument leaves the writer usable.
 */
#include "platform/AviWriter.h"

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/SaveBeside.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vm {

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
// RIFF sizes are 32-bit; leave room for the headers and the index.
constexpr uint64_t kMaxMovie = 0xFFFFFFFFull - (64ull << 20);

// The size field counts only the data, while the zero byte after odd data keeps the next chunk on
// an even offset: 5 data bytes give size 5 and take 14 bytes in all.
void PutChunk(std::vector<uint8_t>& o, FOURCC id, const std::vector<uint8_t>& data)
{
  AppendLE32(o, id);
  AppendLE32(o, static_cast<uint32_t>(data.size()));
  o.insert(o.end(), data.begin(), data.end());
  if (data.size() & 1)
    o.push_back(0);
}
// The list size includes the four bytes of its type. No padding is needed, as the bodies passed in
// consist of whole chunks and lists and so have even length.
void PutList(std::vector<uint8_t>& o, FOURCC type, const std::vector<uint8_t>& body)
{
  AppendLE32(o, MakeFourCC('L', 'I', 'S', 'T'));
  AppendLE32(o, static_cast<uint32_t>(body.size() + 4));
  AppendLE32(o, type);
  o.insert(o.end(), body.begin(), body.end());
}

} // namespace

// An EWriteError does not leave the constructor; it shows as Ok() being false, and later calls
// return AVIERR_FILEWRITE.
TAviWriter::TAviWriter(std::string path) : Path(std::move(path))
{
  try {
    // Beside the file it replaces, so that the rename stays on one file system.
    Path = ResolveSaveTarget(Path);
    Temp = CreateFileBeside(Path);
    Fd = ::open(Temp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  } catch (const EWriteError&) {
    Temp.clear();
  }
  if (Fd < 0)
    Drop();
}

TAviWriter::~TAviWriter()
{
  Drop();
}

// Can run repeatedly: descriptor and name are cleared once used, so after a successful Finish the
// destructor finds nothing to close or delete.
void TAviWriter::Drop()
{
  Failed = true;
  if (Fd >= 0)
    ::close(Fd);
  Fd = -1;
  if (!Temp.empty())
    ::unlink(Temp.c_str());
  Temp.clear();
}

bool TAviWriter::PutAt(uint64_t at, const uint8_t* data, std::size_t size)
{
  // pwrite may store fewer bytes than asked, so the loop goes on from where it stopped. A result
  // of 0 counts as failure, or the loop might never end.
  while (size > 0) {
    const ssize_t n = ::pwrite(Fd, data, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    at += static_cast<uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Moves the movie chunks to start at the given offset (the headers grew or shrank after the
// first sample: a stream or a data chunk added late). Overlapping ranges are copied from the
// end that does not overwrite what is still to be read.
bool TAviWriter::MoveMovie(uint64_t to)
{
  std::vector<uint8_t> buf(static_cast<std::size_t>(std::min<uint64_t>(MovieSize, 1u << 20)));
  uint64_t done = 0;
  while (done < MovieSize) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<uint64_t>(MovieSize - done, buf.size()));
    // Moving up, blocks are taken from the tail: 2.5 MiB is copied from offsets 1.5 MiB, 0.5 MiB
    // and 0. Moving down, they are taken from the front.
    const uint64_t from = to > MovieStart ? MovieSize - done - n : done;
    if (::pread(Fd, buf.data(), n, static_cast<off_t>(MovieStart + from)) !=
            static_cast<ssize_t>(n) ||
        !PutAt(to + from, buf.data(), n))
      return false;
    done += n;
  }
  MovieStart = to;
  return true;
}

int32_t TAviWriter::AddStream(const TAVIStreamInfo& info, int& index)
{
  if (Failed)
    return AVIERR_FILEWRITE;
  // ChunkId has two decimal digits for the stream number; this limit keeps the highest at 98.
  if (Streams.size() >= 99)
    return AVIERR_UNSUPPORTED;
  TStream s;
  s.Info = info;
  Streams.push_back(std::move(s));
  index = static_cast<int>(Streams.size()) - 1;
  return AVIERR_OK;
}

int32_t TAviWriter::SetFormat(int stream, const uint8_t* format, std::size_t size)
{
  if (stream < 0 || stream >= StreamCount())
    return AVIERR_BADHANDLE;
  if (!format || size == 0 || size > (1u << 20))
    return AVIERR_BADPARAM;
  auto& s = Streams[static_cast<std::size_t>(stream)];
  s.Format.assign(format, format + size);
  return AVIERR_OK;
}

FOURCC TAviWriter::ChunkId(int stream) const
{
  const auto& s = Streams[static_cast<std::size_t>(stream)];
  const char a = static_cast<char>('0' + stream / 10), b = static_cast<char>('0' + stream % 10);
  if (s.Info.Type == streamtypeAUDIO)
    return MakeFourCC(a, b, 'w', 'b');
  // Bytes 16 to 19 of a BITMAPINFOHEADER hold the compression, and zero means plain RGB. Such a
  // stream gets "db" chunks, others "dc"; stream 12 with raw frames gives "12db". The format must
  // therefore be set before the first chunk is named.
  const bool raw = s.Format.size() >= 20 && s.Format[16] == 0 && s.Format[17] == 0 &&
                   s.Format[18] == 0 && s.Format[19] == 0;
  return raw ? MakeFourCC(a, b, 'd', 'b') : MakeFourCC(a, b, 'd', 'c');
}

bool TAviWriter::Spool(FOURCC id, const uint8_t* data, std::size_t size, uint32_t flags)
{
  // Testing size by itself first keeps the sum from wrapping. The 9 covers the chunk header and a
  // possible pad byte, and 16 bytes are counted for each index entry including this one.
  if (Failed || size > kMaxMovie || MovieSize + size + 9 + 16 * (Index.size() + 1) > kMaxMovie) {
    Failed = true;
    return false;
  }
  // The headers as they stand now leave their room; they are written when the file closes.
  if (MovieStart == 0)
    MovieStart = MovieStartFor(BuildHeader());
  uint8_t h[8];
  for (int i = 0; i < 4; ++i) {
    h[i] = static_cast<uint8_t>(id >> (8 * i));
    h[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  const uint8_t pad = 0;
  const uint64_t at = MovieStart + MovieSize;
  if (!PutAt(at, h, 8) || (size && !PutAt(at + 8, data, size)) ||
      ((size & 1) && !PutAt(at + 8 + size, &pad, 1))) {
    Failed = true;
    return false;
  }
  // The offset is relative to the first movie chunk, so entries stay valid when MoveMovie shifts
  // the data.
  Index.push_back({id, flags, MovieSize, static_cast<uint32_t>(size)});
  MovieSize += 8 + size + (size & 1);
  return true;
}

int32_t TAviWriter::Write(int stream, int32_t start, int32_t samples, const uint8_t* data,
                          std::size_t size, uint32_t flags, int32_t* samplesWritten)
{
  if (samplesWritten)
    *samplesWritten = 0;
  if (stream < 0 || stream >= StreamCount())
    return AVIERR_BADHANDLE;
  if (Failed)
    return AVIERR_FILEWRITE;
  auto& s = Streams[static_cast<std::size_t>(stream)];
  if (s.Format.empty())
    return AVIERR_BADFORMAT;
  if (size > 0 && !data)
    return AVIERR_BADPARAM;
  // Positions are absolute: with Info.Start 0 and 10 samples written, start 13 first adds empty
  // chunks for 10, 11 and 12. Changing Info.Start through Info() after writing would shift this
  // reckoning.
  const uint64_t end = uint64_t(s.Info.Start) + s.Written;
  const uint64_t pos = start < 0 ? end : static_cast<uint64_t>(start);
  if (pos < end)
    return AVIERR_UNSUPPORTED; // samples already written are not replaced
  if (pos > end) {
    // Frames skipped by the caller become empty chunks, which players show as repeats.
    if (s.Info.SampleSize != 0 || pos - end > (1u << 20))
      return AVIERR_UNSUPPORTED;
    for (uint64_t k = end; k < pos; ++k) {
      if (!Spool(ChunkId(stream), nullptr, 0, 0))
        return AVIERR_FILEWRITE;
      // Counted one by one, so the totals match the chunks already in the file if a later one
      // fails.
      ++s.Written;
      ++s.Chunks;
    }
  }
  if (!Spool(ChunkId(stream), data, size, flags & AVIIF_KEYFRAME))
    return AVIERR_FILEWRITE;
  // With a fixed sample size only whole samples count: 4410 bytes at 4 bytes each make 1102. The
  // gap chunks are not part of the number reported to the caller.
  uint32_t n = 1;
  if (s.Info.SampleSize != 0)
    n = static_cast<uint32_t>(size / s.Info.SampleSize);
  else if (samples > 1)
    n = static_cast<uint32_t>(samples);
  s.Written += n;
  ++s.Chunks;
  s.MaxChunk = std::max<uint32_t>(s.MaxChunk, static_cast<uint32_t>(size));
  if (samplesWritten)
    *samplesWritten = static_cast<int32_t>(n);
  return AVIERR_OK;
}

int32_t TAviWriter::WriteData(FOURCC id, const uint8_t* data, std::size_t size)
{
  if (Failed)
    return AVIERR_FILEWRITE;
  if ((size > 0 && !data) || size > (16u << 20))
    return AVIERR_BADPARAM;
  std::vector<uint8_t> bytes(data, data + size);
  // A repeated id replaces the earlier data but keeps its place in the file. As these bytes belong
  // to the headers, adding or resizing them after the first sample makes Finish move the movie
  // data.
  for (auto& e : Extra)
    if (e.first == id) {
      e.second = std::move(bytes);
      return AVIERR_OK;
    }
  Extra.emplace_back(id, std::move(bytes));
  return AVIERR_OK;
}

// Used by Spool to reserve room and by Finish for the real headers. Counters occupy fixed-width
// fields, so growing totals do not change the length; streams, formats, names and extra chunks do.
std::vector<uint8_t> TAviWriter::BuildHeader() const
{
  const TStream* video = nullptr;
  for (const auto& s : Streams)
    if (s.Info.Type == streamtypeVIDEO) {
      video = &s;
      break;
    }
  uint32_t maxChunk = 0;
  double bytesPerSec = 0;
  for (const auto& s : Streams) {
    maxChunk = std::max(maxChunk, s.MaxChunk);
    if (s.Info.Scale != 0 && s.Written != 0) {
      const double seconds = double(s.Written) * s.Info.Scale / std::max<uint32_t>(s.Info.Rate, 1);
      // An upper estimate that treats each chunk as the largest: 250 chunks of at most 4000 bytes
      // over 10 seconds give 100000 bytes per second.
      if (seconds > 0)
        bytesPerSec += double(s.MaxChunk) * s.Chunks / seconds;
    }
  }
  std::vector<uint8_t> avih;
  uint32_t usPerFrame = 0;
  // Scale 1 and Rate 25 give 40000 microseconds per frame.
  if (video && video->Info.Rate != 0)
    usPerFrame = static_cast<uint32_t>(
        std::llround(1e6 * double(video->Info.Scale) / double(video->Info.Rate)));
  AppendLE32(avih, usPerFrame);
  // Capped before the cast, because converting a double beyond the range of uint32_t is undefined.
  AppendLE32(avih, static_cast<uint32_t>(std::min(bytesPerSec, 4e9)));
  AppendLE32(avih, 0);
  AppendLE32(avih, AVIF_HASINDEX);
  AppendLE32(avih, video ? video->Written : 0);
  AppendLE32(avih, 0);
  AppendLE32(avih, static_cast<uint32_t>(Streams.size()));
  AppendLE32(avih, maxChunk);
  AppendLE32(avih, video ? static_cast<uint32_t>(video->Info.Frame.Right - video->Info.Frame.Left) : 0);
  AppendLE32(avih, video ? static_cast<uint32_t>(video->Info.Frame.Bottom - video->Info.Frame.Top) : 0);
  for (int i = 0; i < 4; ++i)
    AppendLE32(avih, 0);

  std::vector<uint8_t> hdrl;
  PutChunk(hdrl, MakeFourCC('a', 'v', 'i', 'h'), avih);
  for (const auto& s : Streams) {
    const TAVIStreamInfo& i = s.Info;
    std::vector<uint8_t> strh;
    AppendLE32(strh, i.Type);
    AppendLE32(strh, i.Handler);
    AppendLE32(strh, i.Flags);
    AppendLE16(strh, i.Priority);
    AppendLE16(strh, i.Language);
    AppendLE32(strh, i.InitialFrames);
    AppendLE32(strh, i.Scale);
    AppendLE32(strh, i.Rate);
    AppendLE32(strh, i.Start);
    AppendLE32(strh, s.Written);
    // The caller's suggestion is raised when a larger chunk was written, so a reader's buffer of
    // this size holds any chunk of the stream.
    AppendLE32(strh, std::max(i.SuggestedBufferSize, s.MaxChunk));
    AppendLE32(strh, i.Quality);
    AppendLE32(strh, i.SampleSize);
    AppendLE16(strh, static_cast<uint16_t>(i.Frame.Left));
    AppendLE16(strh, static_cast<uint16_t>(i.Frame.Top));
    AppendLE16(strh, static_cast<uint16_t>(i.Frame.Right));
    AppendLE16(strh, static_cast<uint16_t>(i.Frame.Bottom));
    std::vector<uint8_t> strl;
    PutChunk(strl, MakeFourCC('s', 't', 'r', 'h'), strh);
    PutChunk(strl, MakeFourCC('s', 't', 'r', 'f'), s.Format);
    if (!i.Name.empty()) {
      std::vector<uint8_t> name(i.Name.begin(), i.Name.end());
      name.push_back(0);
      PutChunk(strl, MakeFourCC('s', 't', 'r', 'n'), name);
    }
    PutList(hdrl, MakeFourCC('s', 't', 'r', 'l'), strl);
  }
  std::vector<uint8_t> out;
  PutList(out, MakeFourCC('h', 'd', 'r', 'l'), hdrl);
  for (const auto& [id, bytes] : Extra)
    PutChunk(out, id, bytes);
  return out;
}

// Works once: Failed is set after success too, so Ok() turns false and a second call returns
// AVIERR_FILEWRITE.
int32_t TAviWriter::Finish()
{
  if (Failed || Fd < 0) {
    Drop();
    return AVIERR_FILEWRITE;
  }
  const std::vector<uint8_t> head = BuildHeader();
  const uint64_t start = MovieStartFor(head);
  std::vector<uint8_t> top;
  top.reserve(start);
  AppendLE32(top, MakeFourCC('R', 'I', 'F', 'F'));
  // The whole file less the 8 bytes of "RIFF" and this field: start 2000, 5000 movie bytes and 10
  // index entries make a file of 7168 bytes and a value of 7160.
  AppendLE32(top, static_cast<uint32_t>(start - 8 + MovieSize + 8 + 16 * Index.size()));
  AppendLE32(top, MakeFourCC('A', 'V', 'I', ' '));
  top.insert(top.end(), head.begin(), head.end());
  AppendLE32(top, MakeFourCC('L', 'I', 'S', 'T'));
  AppendLE32(top, static_cast<uint32_t>(4 + MovieSize));
  AppendLE32(top, MakeFourCC('m', 'o', 'v', 'i'));
  std::vector<uint8_t> idx1;
  idx1.reserve(8 + 16 * Index.size());
  AppendLE32(idx1, MakeFourCC('i', 'd', 'x', '1'));
  AppendLE32(idx1, static_cast<uint32_t>(16 * Index.size()));
  for (const auto& e : Index) {
    AppendLE32(idx1, e.Id);
    AppendLE32(idx1, e.Flags);
    AppendLE32(idx1, static_cast<uint32_t>(4 + e.Offset)); // from the "movi" list type
    AppendLE32(idx1, e.Size);
  }

  // The move must come before the headers are written, since longer headers would overwrite the
  // first chunks. A MovieStart of 0 means no chunk was written.
  bool ok = MovieStart == 0 || MovieStart == start || MoveMovie(start);
  // Truncating removes what may remain past the index after the movie data moved down.
  ok = ok && PutAt(0, top.data(), top.size()) &&
       PutAt(start + MovieSize, idx1.data(), idx1.size()) &&
       ::ftruncate(Fd, static_cast<off_t>(start + MovieSize + idx1.size())) == 0;
  // The new file has the usual permissions already (made as a new file under the umask).
  ok = (::close(Fd) == 0) && ok;
  // Cleared even if close failed, so that Drop does not close a number that may by then belong to
  // another file.
  Fd = -1;
  // Runs only after a successful close, which can still report a write error. Temp stays set until
  // the rename succeeds, so Drop can delete the file otherwise.
  ok = ok && std::rename(Temp.c_str(), Path.c_str()) == 0;
  if (!ok) {
    Drop();
    return AVIERR_FILEWRITE;
  }
  Temp.clear();
  Failed = true; // written: nothing more goes into it
  return AVIERR_OK;
}

} // namespace vm
