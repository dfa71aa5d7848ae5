/*
 * Turns a RIFF AVI or WAVE byte source into a list of streams, each with its header fields, format
 * bytes and a table of chunk positions; sample data stays in the source until ReadChunk fetches
 * it. Open drives the work: it walks the top-level chunks, fills the tables from the OpenDML
 * indexes, else from idx1, else by scanning the movie lists, and lets FinishStreams settle the
 * lengths. StreamList and SuperIndexes grow in step, so entry i of both describes the same stream.
 * Bytes come from memory or from a file, and file sources share a limited pool of descriptors
 * behind one mutex.
 */
#include "platform/AviReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

// MakeFourCC puts the first character in the lowest byte, so these compare directly with GetLE32
// of the file's bytes: "RIFF" is 0x46464952.
constexpr FOURCC kRIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC kLIST = MakeFourCC('L', 'I', 'S', 'T');
constexpr FOURCC kAVI = MakeFourCC('A', 'V', 'I', ' ');
constexpr FOURCC kAVIX = MakeFourCC('A', 'V', 'I', 'X');
constexpr FOURCC kWAVE = MakeFourCC('W', 'A', 'V', 'E');
constexpr FOURCC kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr FOURCC kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr FOURCC kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr FOURCC kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr FOURCC kStrn = MakeFourCC('s', 't', 'r', 'n');
constexpr FOURCC kIndx = MakeFourCC('i', 'n', 'd', 'x');
constexpr FOURCC kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr FOURCC kIdx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr FOURCC kJunk = MakeFourCC('J', 'U', 'N', 'K');
constexpr FOURCC kFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr FOURCC kData = MakeFourCC('d', 'a', 't', 'a');

// Format chunks larger than this are not headers of any real stream.
constexpr uint32_t kMaxHeaderChunk = 1u << 20;

// A file source holds its descriptor only while it is among the most recently read: a scene
// can keep thousands of AVI files open for reading, far more than a process may have
// descriptors. The others reopen their file when next read, and only when it is still the
// same file.
constexpr std::size_t kMaxOpenFileSources = 32;

class TFileSource;

// Recent holds exactly the file sources whose Fd is open. Lock guards the list and each source's
// Fd, because opening or reading one source may close another's descriptor.
struct TOpenFileSources {
  std::mutex Lock;
  std::list<TFileSource*> Recent; // least recently read first
};

// Built on first use, which C++ makes thread-safe, so a source created during static
// initialisation also finds a ready pool.
TOpenFileSources& OpenFileSources()
{
  static TOpenFileSources sources;
  return sources;
}

class TFileSource : public TAviByteSource {
public:
  // Takes ownership of fd, which must be open. The size, device and inode taken here are what
  // Reopen later compares against.
  TFileSource(std::string path, int fd, const struct stat& st)
      : Path(std::move(path)), Fd(fd), Len(static_cast<uint64_t>(st.st_size)), Device(st.st_dev),
        Inode(st.st_ino)
  {
    TOpenFileSources& open = OpenFileSources();
    const std::lock_guard<std::mutex> guard(open.Lock);
    // Making room before adding keeps the list within kMaxOpenFileSources: with 32 sources listed,
    // the one read longest ago loses its descriptor.
    MakeRoom(open);
    open.Recent.push_back(this);
  }
  ~TFileSource() override
  {
    TOpenFileSources& open = OpenFileSources();
    const std::lock_guard<std::mutex> guard(open.Lock);
    // A source closed by MakeRoom has Fd -1 and is no longer in the list, so there is nothing to
    // undo. An open one must leave the list, or MakeRoom would later follow a dangling pointer.
    if (Fd >= 0) {
      open.Recent.remove(this);
      ::close(Fd);
    }
  }
  // A copy would share the descriptor and close it twice.
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;

  uint64_t Size() const override { return Len; }
  bool ReadAt(uint64_t offset, void* buffer, std::size_t count) override
  {
    // Compared by subtraction because offset + count could wrap. With Len 100 and offset 90, a
    // count of 20 exceeds the 10 bytes left and fails.
    if (offset > Len || count > Len - offset)
      return false;
    TOpenFileSources& open = OpenFileSources();
    // Held through the whole read: otherwise another thread's MakeRoom could close this descriptor
    // between two pread calls. The mutex is not recursive, so MakeRoom and Reopen must not lock it
    // themselves.
    const std::lock_guard<std::mutex> guard(open.Lock);
    if (Fd >= 0) {
      open.Recent.remove(this);
    } else if (!Reopen(open)) {
      return false;
    }
    // Having been removed above, or just reopened, the source goes to the back of the list as the
    // most recently read.
    open.Recent.push_back(this);
    auto* p = static_cast<uint8_t*>(buffer);
    // pread may deliver fewer bytes than asked, so the loop continues until all have come. An end
    // of file or an error fails the call, and the buffer may then be partly filled.
    while (count > 0) {
      const ssize_t n = ::pread(Fd, p, count, static_cast<off_t>(offset));
      if (n <= 0)
        return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

private:
  // Closes the least recently read sources until one more may open. Called under the lock.
  static void MakeRoom(TOpenFileSources& open)
  {
    while (open.Recent.size() >= kMaxOpenFileSources) {
      TFileSource* oldest = open.Recent.front();
      open.Recent.pop_front();
      ::close(oldest->Fd);
      // The -1 tells ReadAt to reopen the file and the destructor not to close a number that may
      // by then belong to another file.
      oldest->Fd = -1;
    }
  }

  // Called under the lock with Fd at -1. On success Fd is open but not yet listed; ReadAt adds it
  // to Recent.
  bool Reopen(TOpenFileSources& open)
  {
    // O_NONBLOCK keeps the open from hanging, with the lock held, if a FIFO has taken the path's
    // place; the S_ISREG test then rejects it.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
      return false;
    struct stat st {};
    // Chunk offsets parsed earlier mean nothing in another file, so a different device, inode or
    // size fails the read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != Device ||
        st.st_ino != Inode || static_cast<uint64_t>(st.st_size) != Len) {
      ::close(fd);
      return false;
    }
    // Done only after the file is accepted, so a failed reopen costs no other source its
    // descriptor.
    MakeRoom(open);
    Fd = fd;
    return true;
  }

  std::string Path;
  // -1 while the source is closed to make room for others.
  int Fd;
  uint64_t Len;
  dev_t Device;
  ino_t Inode;
};

// Borrows the bytes without copying them: the caller's buffer must outlive the source.
class TMemorySource : public TAviByteSource {
public:
  TMemorySource(const uint8_t* data, std::size_t size) : Data(data), Len(size) {}
  uint64_t Size() const override { return Len; }
  bool ReadAt(uint64_t offset, void* buffer, std::size_t count) override
  {
    if (offset > Len || count > Len - offset)
      return false;
    // An empty source may have a null pointer, which memcpy does not allow even for zero bytes.
    if (count > 0)
      std::memcpy(buffer, Data + offset, count);
    return true;
  }

private:
  const uint8_t* Data;
  uint64_t Len;
};

// Stream number of a movie chunk id ("01wb" -> 1), -1 for ids that carry no samples.
int StreamOfChunk(FOURCC id)
{
  const char a = static_cast<char>(id & 0xFF), b = static_cast<char>((id >> 8) & 0xFF);
  const char c = static_cast<char>((id >> 16) & 0xFF), d = static_cast<char>(id >> 24);
  // Ids must start with two decimal digits, so the result is 0 to 99. "ix00", "rec " and "JUNK"
  // fail here.
  if (a < '0' || a > '9' || b < '0' || b > '9')
    return -1;
  if (c == 'p' && d == 'c') // palette change, not a sample
    return -1;
  return (a - '0') * 10 + (b - '0');
}

} // namespace

// Returns null when the path cannot be opened or is not a regular file; a pipe or directory has no
// size and offsets to read by.
std::unique_ptr<TAviByteSource> OpenAviFileSource(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TFileSource>(path, fd, st);
}

std::unique_ptr<TAviByteSource> MakeAviMemorySource(const uint8_t* data, std::size_t size)
{
  return std::make_unique<TMemorySource>(data, size);
}

bool TAviReader::ReadAt(uint64_t offset, void* buffer, std::size_t count)
{
  return Source && Source->ReadAt(offset, buffer, count);
}

// Leaves v unchanged when the read fails.
bool TAviReader::ReadU32(uint64_t offset, uint32_t& v)
{
  uint8_t b[4];
  if (!ReadAt(offset, b, 4))
    return false;
  v = GetLE32(b);
  return true;
}

bool TAviReader::ReadChunk(const TAviChunkRef& chunk, std::vector<uint8_t>& out)
{
  // Checked before the resize, so a chunk reference with a wrong size cannot cause an allocation
  // larger than the file.
  if (chunk.Offset > FileSize || chunk.Size > FileSize - chunk.Offset)
    return false;
  out.resize(chunk.Size);
  return ReadAt(chunk.Offset, out.data(), chunk.Size);
}

// With duplicate ids the first one in file order wins. When none matches, chunk keeps its old
// value.
bool TAviReader::FindDataChunk(FOURCC id, TAviChunkRef& chunk) const
{
  for (const auto& [cid, ref] : DataChunks)
    if (cid == id) {
      chunk = ref;
      return true;
    }
  return false;
}

// Expects a fresh reader, since the stream, movie and data chunk lists are appended to and not
// cleared. Damage inside the header list fails the open, while an unreadable chunk after it just
// ends the walk with what was found.
int32_t TAviReader::Open(std::unique_ptr<TAviByteSource> source)
{
  Source = std::move(source);
  if (!Source)
    return AVIERR_FILEOPEN;
  FileSize = Source->Size();
  uint8_t h[12];
  if (!ReadAt(0, h, 12) || GetLE32(h) != kRIFF)
    return AVIERR_BADFORMAT;
  const uint64_t riffSize = GetLE32(h + 4);
  // A file cut short keeps what is there; the chunks inside are checked one by one.
  const uint64_t riffEnd = std::min<uint64_t>(8 + riffSize, FileSize);
  if (GetLE32(h + 8) == kWAVE)
    return OpenWave(riffEnd);
  if (GetLE32(h + 8) != kAVI)
    return AVIERR_BADFORMAT;

  bool haveHeader = false;
  uint64_t moviBase = 0; // where the first "movi" list type lies: the base of idx1 offsets
  // The first chunk follows the 12 bytes of "RIFF", size and form type.
  uint64_t pos = 12;
  while (pos + 8 <= riffEnd) {
    uint8_t ch[12];
    if (!ReadAt(pos, ch, 8))
      break;
    const FOURCC id = GetLE32(ch);
    const uint64_t size = GetLE32(ch + 4);
    const uint64_t dataStart = pos + 8, dataEnd = dataStart + size;
    if (id == kLIST && size >= 4) {
      uint32_t type = 0;
      if (!ReadU32(dataStart, type))
        break;
      if (type == kHdrl && !haveHeader) {
        if (dataEnd > FileSize)
          return AVIERR_BADFORMAT;
        const int32_t r = ParseHeaderList(dataStart + 4, dataEnd);
        if (r != AVIERR_OK)
          return r;
        haveHeader = true;
      } else if (type == kMovi) {
        // The base is the list type itself, not the first chunk. For a list at 2000 the type lies
        // at 2008 and the first chunk at 2012, which idx1 records as offset 4.
        if (MovieLists.empty())
          moviBase = dataStart;
        MovieLists.emplace_back(dataStart + 4, std::min(dataEnd, FileSize));
      }
    } else if (id == kIdx1) {
      if (dataEnd <= FileSize) {
        HaveIdx1 = true;
        Idx1Offset = dataStart;
        Idx1Size = static_cast<uint32_t>(size);
      }
    } else if (id != kJunk && id != kLIST && dataEnd <= FileSize) {
      // Whole chunks of other kinds are kept by position for FindDataChunk. The kLIST test
      // excludes lists too short to hold a type.
      DataChunks.push_back({id, TAviChunkRef{dataStart, static_cast<uint32_t>(size), true}});
    }
    // RIFF pads chunks to even length: a chunk at 100 with 5 data bytes is followed by one at 114.
    pos = dataEnd + (size & 1);
  }
  if (!haveHeader)
    return AVIERR_BADFORMAT;

  // OpenDML files go on in "AVIX" RIFF chunks after the first one.
  uint64_t next = 8 + riffSize + (riffSize & 1);
  while (next + 12 <= FileSize) {
    uint8_t rh[12];
    if (!ReadAt(next, rh, 12) || GetLE32(rh) != kRIFF || GetLE32(rh + 8) != kAVIX)
      break;
    const uint64_t size = GetLE32(rh + 4);
    const uint64_t end = std::min<uint64_t>(next + 8 + size, FileSize);
    uint64_t p = next + 12;
    // Twelve bytes are needed here, not eight, because the list type is read together with the
    // chunk header.
    while (p + 12 <= end) {
      uint8_t ch[12];
      if (!ReadAt(p, ch, 12))
        break;
      const uint64_t csize = GetLE32(ch + 4);
      if (GetLE32(ch) == kLIST && csize >= 4 && GetLE32(ch + 8) == kMovi)
        MovieLists.emplace_back(p + 12, std::min(p + 8 + csize, end));
      p += 8 + csize + (csize & 1);
    }
    next += 8 + size + (size & 1);
  }

  // Set only when an OpenDML index yielded chunks, so a damaged one still lets idx1 be tried.
  bool anyIndexed = false;
  for (std::size_t i = 0; i < StreamList.size(); ++i)
    if (!SuperIndexes[i].empty()) {
      ReadSuperIndex(StreamList[i], SuperIndexes[i]);
      anyIndexed = anyIndexed || !StreamList[i].Chunks.empty();
    }
  // ReadIdx1 appends to the same tables, so running it after a successful OpenDML index would list
  // chunks twice.
  if (!anyIndexed && HaveIdx1)
    ReadIdx1(moviBase, Idx1Size);
  std::size_t total = 0;
  for (const auto& s : StreamList)
    total += s.Chunks.size();
  // The scan visits every chunk header in the movie lists, so it is the last resort when no index
  // gave a single chunk.
  if (total == 0)
    for (const auto& [start, end] : MovieLists)
      ScanMovie(start, end, 0);
  FinishStreams();
  return AVIERR_OK;
}

// The range starts after the list type. A chunk that overruns it is an error here, whereas Open
// tolerates a cut-off end outside the header.
int32_t TAviReader::ParseHeaderList(uint64_t start, uint64_t end)
{
  uint64_t pos = start;
  while (pos + 8 <= end) {
    uint8_t ch[12];
    if (!ReadAt(pos, ch, 8))
      return AVIERR_FILEREAD;
    const uint64_t size = GetLE32(ch + 4);
    const uint64_t dataEnd = pos + 8 + size;
    if (dataEnd > end)
      return AVIERR_BADFORMAT;
    if (GetLE32(ch) == kLIST && size >= 4) {
      uint32_t type = 0;
      if (!ReadU32(pos + 8, type))
        return AVIERR_FILEREAD;
      // A stream's place among the "strl" lists is the number its chunk ids carry, so order
      // matters. Streams beyond AviMaxStreams are ignored without an error.
      if (type == kStrl && static_cast<int>(StreamList.size()) < AviMaxStreams) {
        const int32_t r = ParseStreamList(pos + 12, dataEnd);
        if (r != AVIERR_OK)
          return r;
      }
    }
    pos = dataEnd + (size & 1);
  }
  return AVIERR_OK;
}

// Collects one stream in a local record and adds it only once the whole list has parsed and held a
// "strh".
int32_t TAviReader::ParseStreamList(uint64_t start, uint64_t end)
{
  TAviStreamData s;
  std::vector<uint8_t> indx;
  bool haveHeader = false;
  uint64_t pos = start;
  while (pos + 8 <= end) {
    uint8_t ch[8];
    if (!ReadAt(pos, ch, 8))
      return AVIERR_FILEREAD;
    const FOURCC id = GetLE32(ch);
    const uint32_t size = GetLE32(ch + 4);
    if (pos + 8 + size > end)
      return AVIERR_BADFORMAT;
    const bool wanted = id == kStrh || id == kStrf || id == kStrn || id == kIndx;
    std::vector<uint8_t> data;
    if (wanted) {
      // An "indx" chunk may rightly be large, so it is exempt; the check against end already
      // bounds it.
      if (size > kMaxHeaderChunk && id != kIndx)
        return AVIERR_BADFORMAT;
      data.resize(size);
      if (!ReadAt(pos + 8, data.data(), size))
        return AVIERR_FILEREAD;
    }
    if (id == kStrh) {
      // The fields up to SampleSize take 48 bytes; the frame rectangle after them is optional.
      if (size < 48)
        return AVIERR_BADFORMAT;
      const uint8_t* p = data.data();
      TAVIStreamInfo& i = s.Info;
      i.Type = GetLE32(p);
      i.Handler = GetLE32(p + 4);
      i.Flags = GetLE32(p + 8);
      i.Priority = GetLE16(p + 12);
      i.Language = GetLE16(p + 14);
      i.InitialFrames = GetLE32(p + 16);
      i.Scale = GetLE32(p + 20);
      i.Rate = GetLE32(p + 24);
      i.Start = GetLE32(p + 28);
      // Provisional: FinishStreams replaces it with a length worked out from the chunks.
      i.Length = GetLE32(p + 32);
      i.SuggestedBufferSize = GetLE32(p + 36);
      i.Quality = GetLE32(p + 40);
      i.SampleSize = GetLE32(p + 44);
      if (size >= 56) {
        // The 16-bit cast keeps the sign, so 0xFFFF becomes -1 and not 65535.
        i.Frame.Left = static_cast<int16_t>(GetLE16(p + 48));
        i.Frame.Top = static_cast<int16_t>(GetLE16(p + 50));
        i.Frame.Right = static_cast<int16_t>(GetLE16(p + 52));
        i.Frame.Bottom = static_cast<int16_t>(GetLE16(p + 54));
      }
      haveHeader = true;
    } else if (id == kStrf) {
      s.Format = std::move(data);
    } else if (id == kStrn) {
      s.Info.Name.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t(0)));
    } else if (id == kIndx) {
      indx = std::move(data);
    }
    pos += 8 + size + (size & 1);
  }
  if (!haveHeader)
    return AVIERR_BADFORMAT;
  if (s.Info.Type == streamtypeVIDEO && s.Format.size() >= 16 &&
      (s.Info.Frame.Right <= s.Info.Frame.Left || s.Info.Frame.Bottom <= s.Info.Frame.Top)) {
    // Writers often leave the frame rectangle empty; the format has the size.
    const int32_t w = static_cast<int32_t>(GetLE32(s.Format.data() + 4));
    // Top-down bitmaps have a negative height: 640 by -480 gives a 640 by 480 frame. INT32_MIN is
    // excluded below because std::abs cannot represent its positive value.
    const int32_t h = static_cast<int32_t>(GetLE32(s.Format.data() + 8));
    if (w > 0 && w <= AviMaxDimension && h != INT32_MIN && std::abs(h) <= AviMaxDimension)
      s.Info.Frame = {0, 0, w, std::abs(h)};
  }
  StreamList.push_back(std::move(s));
  // Pushed even when empty to keep the two lists parallel; Open takes an empty entry as no OpenDML
  // index.
  SuperIndexes.push_back(std::move(indx));
  return AVIERR_OK;
}

// Follows an OpenDML index of indexes and feeds each index chunk to ReadStandardIndex. A bad entry
// ends the walk, and chunks gathered before it remain.
void TAviReader::ReadSuperIndex(TAviStreamData& s, const std::vector<uint8_t>& indx)
{
  if (indx.size() < 24)
    return;
  const uint8_t* p = indx.data();
  if (p[3] == 1) { // an index of chunks right in the header
    ReadStandardIndex(s, p, indx.size());
    return;
  }
  if (p[3] != 0 || GetLE16(p) != 4)
    return;
  // Trusts the stated count only as far as the bytes go: a 56-byte index holds (56 - 24) / 16 = 2
  // entries, whatever it claims.
  const uint64_t n = std::min<uint64_t>(GetLE32(p + 4), (indx.size() - 24) / 16);
  uint64_t lowest = 0; // the index chunks must follow each other without overlapping
  std::vector<uint8_t> ix;
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t off = GetLE64(p + 24 + 16 * k);
    uint8_t ch[8];
    // Requiring ascending offsets also bounds the work, since no index chunk can be read twice.
    // Testing off against FileSize first keeps the sum below from wrapping.
    if (off < lowest || off > FileSize || !ReadAt(off, ch, 8))
      return;
    const uint64_t size = GetLE32(ch + 4);
    if (off + 8 + size > FileSize)
      return;
    ix.resize(size);
    if (!ReadAt(off + 8, ix.data(), size))
      return;
    ReadStandardIndex(s, ix.data(), ix.size());
    lowest = off + 8 + size;
  }
}

void TAviReader::ReadStandardIndex(TAviStreamData& s, const uint8_t* p, std::size_t size)
{
  if (size < 24 || p[3] != 1 || GetLE16(p) != 2)
    return;
  const uint64_t n = std::min<uint64_t>(GetLE32(p + 4), (size - 24) / 8);
  const uint64_t base = GetLE64(p + 12);
  // Each real chunk takes at least its 8-byte header, so an 800-byte file cannot hold more than
  // 100. The cap covers the stream's whole table, across several index chunks.
  const std::size_t cap = static_cast<std::size_t>(FileSize / 8);
  for (uint64_t k = 0; k < n && s.Chunks.size() < cap; ++k) {
    const uint8_t* e = p + 24 + 8 * k;
    // These offsets point at the data itself, so unlike in ReadIdx1 no 8 is added for the chunk
    // header.
    const uint64_t off = base + GetLE32(e);
    const uint32_t raw = GetLE32(e + 4);
    // The top bit marks a frame that is not a key frame: 0x80000400 is a 1024-byte delta frame.
    const uint32_t sz = raw & 0x7FFFFFFFu;
    if (off < base || off > FileSize || sz > FileSize - off)
      continue;
    s.Chunks.push_back({off, sz, (raw & 0x80000000u) == 0});
  }
}

void TAviReader::ReadIdx1(uint64_t moviBase, uint32_t size)
{
  // Rounds down to whole 16-byte entries of id, flags, offset and size: 40 bytes give two.
  std::vector<uint8_t> idx(size - size % 16);
  if (!ReadAt(Idx1Offset, idx.data(), idx.size()))
    return;
  const std::size_t n = idx.size() / 16;
  // Offsets count from the "movi" list type in most files, from the file start in some.
  uint64_t base = moviBase;
  // The first entry that names a stream decides the base for the whole index.
  for (std::size_t k = 0; k < n; ++k) {
    const uint8_t* e = idx.data() + 16 * k;
    const int sn = StreamOfChunk(GetLE32(e));
    if (sn < 0)
      continue;
    uint32_t id = 0;
    // Offsets are absolute if the entry's own id stands at that file position, at or beyond the
    // movie list. With moviBase 2008, an offset of 2012 can pass, while 4 is below the base and
    // stays relative.
    if (ReadU32(GetLE32(e + 8), id) && id == GetLE32(e) && GetLE32(e + 8) >= moviBase)
      base = 0;
    break;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const uint8_t* e = idx.data() + 16 * k;
    const int sn = StreamOfChunk(GetLE32(e));
    if (sn < 0 || sn >= static_cast<int>(StreamList.size()))
      continue;
    // The offset leads to the chunk header, so 8 more reaches the data: 2008 + 4 + 8 = 2020.
    const uint64_t off = base + GetLE32(e + 8) + 8;
    const uint32_t sz = GetLE32(e + 12);
    if (off > FileSize || sz > FileSize - off)
      continue;
    StreamList[static_cast<std::size_t>(sn)].Chunks.push_back(
        {off, sz, (GetLE32(e + 4) & AVIIF_KEYFRAME) != 0});
  }
}

void TAviReader::ScanMovie(uint64_t start, uint64_t end, int depth)
{
  uint64_t pos = start;
  while (pos + 8 <= end) {
    uint8_t ch[12];
    if (!ReadAt(pos, ch, 8))
      return;
    const FOURCC id = GetLE32(ch);
    const uint64_t size = GetLE32(ch + 4);
    const uint64_t dataEnd = pos + 8 + size;
    if (id == kLIST) {
      // Chunks may be grouped in nested lists. Two levels are followed and deeper ones stepped
      // over, which bounds the recursion.
      if (size >= 4 && depth < 2)
        ScanMovie(pos + 12, std::min(dataEnd, end), depth + 1);
    } else {
      const int sn = StreamOfChunk(id);
      // A last chunk cut off by the end of the file is left out.
      if (sn >= 0 && sn < static_cast<int>(StreamList.size()) && dataEnd <= FileSize) {
        auto& s = StreamList[static_cast<std::size_t>(sn)];
        // Without an index only the first chunk is known to be a key frame.
        s.Chunks.push_back({pos + 8, static_cast<uint32_t>(size), s.Chunks.empty()});
      }
    }
    pos = dataEnd + (size & 1);
  }
}

// Must run after the chunk tables are complete, as lengths and byte positions are derived from
// them.
void TAviReader::FinishStreams()
{
  for (auto& s : StreamList) {
    // Chunks here hold many fixed-size samples, so ByteStarts records where each begins in the
    // stream's bytes. Sizes 400, 400 and 200 give 0, 400 and 800; with 4-byte samples the length
    // is 1000 / 4 = 250.
    if (s.Info.Type != streamtypeVIDEO && s.Info.SampleSize > 0) {
      s.ByteStarts.reserve(s.Chunks.size());
      uint64_t total = 0;
      for (const auto& c : s.Chunks) {
        s.ByteStarts.push_back(total);
        total += c.Size;
      }
      s.TotalBytes = total;
      s.Info.Length = static_cast<uint32_t>(std::min<uint64_t>(total / s.Info.SampleSize, INT32_MAX));
    } else {
      // The index tells how many samples there really are, whatever the header claims.
      s.Info.Length = static_cast<uint32_t>(std::min<std::size_t>(s.Chunks.size(), INT32_MAX));
    }
    // Callers use int32_t positions, so Start is lowered until Start + Length fits.
    s.Info.Start = std::min<uint32_t>(s.Info.Start, INT32_MAX - s.Info.Length);
  }
}

// Presents a WAVE file as one audio stream whose "data" chunk is its single chunk. "fmt " and
// "data" may come in either order, but both must be there.
int32_t TAviReader::OpenWave(uint64_t riffEnd)
{
  TAviStreamData s;
  bool haveData = false;
  uint64_t pos = 12;
  while (pos + 8 <= riffEnd) {
    uint8_t ch[8];
    if (!ReadAt(pos, ch, 8))
      break;
    const FOURCC id = GetLE32(ch);
    const uint64_t size = GetLE32(ch + 4);
    if (id == kFmt) {
      if (size < 16 || size > kMaxHeaderChunk || pos + 8 + size > FileSize)
        return AVIERR_BADFORMAT;
      s.Format.resize(size);
      if (!ReadAt(pos + 8, s.Format.data(), size))
        return AVIERR_FILEREAD;
    } else if (id == kData && !haveData) {
      // A recording cut short still plays what it holds.
      const uint64_t avail = FileSize - (pos + 8);
      s.Chunks.push_back({pos + 8, static_cast<uint32_t>(std::min(size, avail)), true});
      haveData = true;
    } else if (id != kLIST && pos + 8 + size <= FileSize) {
      DataChunks.push_back({id, TAviChunkRef{pos + 8, static_cast<uint32_t>(size), true}});
    }
    pos += 8 + size + (size & 1);
  }
  if (s.Format.empty() || !haveData)
    return AVIERR_BADFORMAT;
  const uint8_t* f = s.Format.data();
  const uint32_t avgBytes = GetLE32(f + 8);
  const uint16_t blockAlign = GetLE16(f + 12);
  // Zero would leave Rate / Scale undefined and make FinishStreams count chunks instead of
  // samples.
  if (blockAlign == 0)
    return AVIERR_BADFORMAT;
  s.Info.Type = streamtypeAUDIO;
  // Bytes per second over bytes per block gives the sample rate: 176400 / 4 = 44100 for 16-bit
  // stereo.
  s.Info.Scale = blockAlign;
  s.Info.Rate = avgBytes;
  s.Info.SampleSize = blockAlign;
  s.Info.SuggestedBufferSize = s.Chunks.front().Size;
  StreamList.push_back(std::move(s));
  SuperIndexes.emplace_back();
  FinishStreams();
  return AVIERR_OK;
}

} // namespace vm
