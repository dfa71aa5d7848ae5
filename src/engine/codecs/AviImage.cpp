#include "engine/codecs/AviImage.h"

#include "platform/Streams.h"
#include "platform/SystemInfo.h"
#include "platform/TempFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vm {

namespace {

// The name byte, the stored name and the count must still fit the frame record's 32-bit size.
constexpr int64_t MaxEmbeddedBytes = INT32_MAX - 1 - 255 - 4;
// Room left for the stored name in a temporary file name.
constexpr std::size_t MaxCopyNameBytes = 120;
constexpr int64_t CopyBlock = 1 << 16;

int64_t StoredNameLength(const std::string& name)
{
  return static_cast<int64_t>(std::min(Utf8ToCp1252(name).size(), MaxShortStringLength));
}

// Opens a plain file for reading without waiting on special files; -1 when that fails.
int OpenPlainFile(const std::string& path, int64_t& size)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

// The size of the file as it would be embedded; -1 when it cannot be read or is too large.
int64_t EmbeddableSize(const std::string& path)
{
  int64_t size = 0;
  const int fd = OpenPlainFile(path, size);
  if (fd < 0)
    return -1;
  ::close(fd);
  return size <= MaxEmbeddedBytes ? size : -1;
}

// The whole file, read before anything is written so that a failure leaves no half record.
bool ReadEmbeddable(const std::string& path, std::vector<uint8_t>& bytes)
{
  int64_t size = 0;
  const int fd = OpenPlainFile(path, size);
  if (fd < 0)
    return false;
  bool ok = size <= MaxEmbeddedBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    ok = done == bytes.size();
  }
  ::close(fd);
  return ok;
}

void DeleteFileQuietly(const std::string& path)
{
  if (!path.empty())
    ::unlink(path.c_str());
}

// Only the last path component of a stored name is used, cut from the front (keeping the
// extension) so that the temporary name stays within the file system's limits.
std::string CopyNameOf(const std::string& storedName)
{
  std::string name = SafeFileName(storedName);
  while (name.size() > MaxCopyNameBytes) {
    std::size_t cut = 1;
    while (cut < name.size() && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80)
      ++cut;
    name.erase(0, cut);
  }
  return name;
}

std::string TickPrefix(uint32_t tick)
{
  return std::to_string(tick) + TemporaryMarker;
}

} // namespace

TAVIImage::TAVIImage()
{
  StartTick = TickCount();
}

TAVIImage::~TAVIImage()
{
  CloseAVIFile();
}

void TAVIImage::CloseAVIFile()
{
  try {
    if (VideoStream)
      CloseVideoStream(VideoStream);
    if (AVIFileHandle)
      CloseFile(AVIFileHandle);
  } catch (const std::exception&) {
  }
  VideoStream = 0;
  AVIFileHandle = 0;
  if (TempOwned) {
    DeleteFileQuietly(FileName);
    TempOwned = 0;
  }
  if (!SoundFile.empty()) {
    DeleteFileQuietly(SoundFile);
    SoundFile.clear();
  }
}

void TAVIImage::OpenAVIFile(const std::string& path)
{
  CloseAVIFile();
  FileName = path;
  try {
    AVIFileHandle = OpenFile(path);
    if (AVIFileHandle) {
      VideoStream = OpenVideoStream(AVIFileHandle);
      TempOwned = 0;
      SoundFile.clear();
    }
  } catch (const std::exception&) {
    return;
  }
  if (AudioStreamCount < 1)
    return;
  // The player gets its own copy of the file.
  std::string copy;
  try {
    copy = TempFolder::CreateUniqueFile(TickPrefix(TickCount()), ".avi");
    TFileStream in(path, fmOpenRead | fmShareDenyNone);
    TFileStream out(copy, fmOpenWrite);
    out.CopyFrom(in, 0);
    SoundFile = copy;
  } catch (const std::exception&) {
    DeleteFileQuietly(copy);
  }
}

bool TAVIImage::DrawFrame(int32_t n, TBitmap& bitmap)
{
  if (!VideoStream)
    return false;
  try {
    if (bitmap.Empty())
      bitmap.SetSize(2, 2);
    if (CurrentFrame == 1) {
      StartTick = TickCount();
      if (MediaPlayer) {
        // A file without sound has nothing to start (and must not stop what the player plays).
        if (!SoundFile.empty()) {
          MediaPlayer->SetFileName(SoundFile);
          MediaPlayer->Open();
          MediaPlayer->Play();
        }
        MediaPlayer = nullptr;
      }
    }
    if (int64_t{n} >= int64_t{FirstFrame} + FrameCount) {
      Wrapped = 1;
      n = 1;
    }
    if (n < FirstFrame)
      n = FirstFrame;
    TBitmap frame;
    if (!FetchFrame(n, frame)) {
      CurrentFrame = 0;
      return false;
    }
    frame.SetPixelFormat(pf24bit);
    bitmap = std::move(frame); // the frame's pixels, palette and settings, without a copy
  } catch (const std::exception&) {
    CurrentFrame = 0;
    return false;
  }
  CurrentFrame = n;
  return true;
}

bool TAVIImage::DrawNextFrame(TBitmap& bitmap)
{
  if (CurrentFrame == INT32_MAX || !DrawFrame(CurrentFrame + 1, bitmap)) {
    CurrentFrame = 0;
    return false;
  }
  return true;
}

bool TAVIImage::TakeWrapped()
{
  const bool was = Wrapped != 0;
  Wrapped = 0;
  return was;
}

int32_t TAVIImage::GetStoredSize() const
{
  if (FileName.empty())
    return 0;
  // A file that cannot be read is stored with a count of 0: name, count and nothing else.
  const int64_t size = std::max<int64_t>(EmbeddableSize(FileName), 0);
  return static_cast<int32_t>(StoredNameLength(FileName) + 5 + size);
}

void TAVIImage::SaveToStream(TStream& stream)
{
  if (FileName.empty())
    return;
  stream.WriteShortString(FileName);
  std::vector<uint8_t> bytes;
  if (!ReadEmbeddable(FileName, bytes))
    bytes.clear();
  stream.WriteInt32(static_cast<int32_t>(bytes.size()));
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TAVIImage::LoadFromStream(TStream& stream)
{
  std::string name;
  int32_t count = 0;
  try {
    name = stream.ReadShortString();
    count = stream.ReadInt32();
  } catch (const EReadError&) {
    stream.Seek(0, TSeekOrigin::soEnd);
    return;
  }
  if (count <= 0)
    return;
  // A count beyond the stream's end cannot be a record: nothing is extracted and whoever reads
  // on meets the end.
  if (count > stream.Remaining()) {
    stream.Seek(0, TSeekOrigin::soEnd);
    return;
  }
  const int64_t end = stream.Position() + count;

  std::string copy;
  try {
    const std::string suffix = CopyNameOf(name);
    const uint32_t tick = TickCount();
    try {
      copy = TempFolder::CreateUniqueFile(TickPrefix(tick), suffix);
    } catch (const EFOpenError&) {
      copy = TempFolder::CreateUniqueFile(TickPrefix(tick + 1), suffix);
    }
    {
      TFileStream out(copy, fmOpenWrite);
      std::vector<uint8_t> block(static_cast<std::size_t>(std::min<int64_t>(count, CopyBlock)));
      for (int64_t left = count; left > 0;) {
        const int64_t n = std::min<int64_t>(left, CopyBlock);
        stream.ReadBuffer(block.data(), n);
        out.WriteBuffer(block.data(), n);
        left -= n;
      }
    }
  } catch (const std::exception&) {
    DeleteFileQuietly(copy);
    stream.SetPosition(end);
    return;
  }
  OpenAVIFile(copy);
  TempOwned = 1;
  stream.SetPosition(end);
}

} // namespace vm
