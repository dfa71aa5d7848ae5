#include "platform/Streams.h"

#include "platform/Exceptions.h"
#include "platform/SaveBeside.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

int64_t TStream::Size()
{
  const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

int64_t TStream::Remaining()
{
  return std::max<int64_t>(0, Size() - Position());
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
  if (count < 0 || (count != 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
  if (count < 0 || (count != 0 && Write(buffer, count) != count))
    throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  std::vector<uint8_t> buf(static_cast<std::size_t>(std::min<int64_t>(count, 1 << 16)));
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return total;
}

uint8_t TStream::ReadByte()
{
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

uint16_t TStream::ReadUInt16()
{
  uint8_t b[2];
  ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int16_t TStream::ReadInt16()
{
  return static_cast<int16_t>(ReadUInt16());
}

uint32_t TStream::ReadUInt32()
{
  uint8_t b[4];
  ReadBuffer(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int32_t TStream::ReadInt32()
{
  return static_cast<int32_t>(ReadUInt32());
}

int64_t TStream::ReadInt64()
{
  const uint64_t lo = ReadUInt32();
  const uint64_t hi = ReadUInt32();
  return static_cast<int64_t>(lo | (hi << 32));
}

void TStream::WriteByte(uint8_t v)
{
  WriteBuffer(&v, 1);
}

void TStream::WriteUInt16(uint16_t v)
{
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  WriteBuffer(b, 2);
}

void TStream::WriteInt16(int16_t v)
{
  WriteUInt16(static_cast<uint16_t>(v));
}

void TStream::WriteUInt32(uint32_t v)
{
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  WriteBuffer(b, 4);
}

void TStream::WriteInt32(int32_t v)
{
  WriteUInt32(static_cast<uint32_t>(v));
}

void TStream::WriteInt64(int64_t v)
{
  WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

std::string TStream::ReadShortString()
{
  const uint8_t n = ReadByte();
  std::string bytes(n, '\0');
  ReadBuffer(bytes.data(), n);
  return Cp1252ToUtf8(bytes);
}

void TStream::WriteShortString(const std::string& utf8)
{
  std::string bytes = Utf8ToCp1252(utf8);
  if (bytes.size() > MaxShortStringLength)
    bytes.resize(MaxShortStringLength);
  WriteByte(static_cast<uint8_t>(bytes.size()));
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::vector<uint8_t> TStream::ReadBytes(int64_t count)
{
  if (count < 0 || count > Remaining())
    throw EReadError("Stream read error");
  std::vector<uint8_t> out(static_cast<std::size_t>(count));
  ReadBuffer(out.data(), count);
  return out;
}

// --- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
  if (count <= 0 || Pos >= Size())
    return 0;
  const int64_t n = std::min(count, Size() - Pos);
  std::memcpy(buffer, Data.data() + Pos, static_cast<std::size_t>(n));
  Pos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
  if (count <= 0)
    return 0;
  const int64_t end = Pos + count;
  if (end > Size()) {
    // Capacity grows geometrically, so many small writes cost linear time in all.
    if (static_cast<std::size_t>(end) > Data.capacity())
      Data.reserve(std::max(static_cast<std::size_t>(end), Data.capacity() * 2));
    // The bytes between the old end and the position (after a seek past the end) are zero; the
    // written range itself is appended, not zero-filled first.
    if (Pos > Size())
      Data.resize(static_cast<std::size_t>(Pos));
    const auto* p = static_cast<const uint8_t*>(buffer);
    const int64_t inside = Size() - Pos;
    if (inside > 0)
      std::memcpy(Data.data() + Pos, p, static_cast<std::size_t>(inside));
    Data.insert(Data.end(), p + inside, p + count);
  } else {
    std::memcpy(Data.data() + Pos, buffer, static_cast<std::size_t>(count));
  }
  Pos = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? Pos
                                                    : Size();
  Pos = std::max<int64_t>(0, base + offset);
  return Pos;
}

void TMemoryStream::SetSize(int64_t newSize)
{
  Data.resize(static_cast<std::size_t>(std::max<int64_t>(0, newSize)));
  Pos = std::min(Pos, Size());
}

void TMemoryStream::Clear()
{
  Data.clear();
  Data.shrink_to_fit();
  Pos = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes()
{
  std::vector<uint8_t> out;
  out.swap(Data);
  Pos = 0;
  return out;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
  source.SetPosition(0);
  const int64_t n = source.Size();
  Data.assign(static_cast<std::size_t>(n), 0);
  source.ReadBuffer(Data.data(), n);
  Pos = 0;
}

void TMemoryStream::SaveToStream(TStream& dest)
{
  dest.WriteBuffer(Data.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
  Data = ReadWholeFile(fileName);
  Pos = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
  TFileStream f(fileName, fmCreate);
  f.WriteBuffer(Data.data(), Size());
}

// --- TReadOnlyMemoryStream

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count)
{
  if (count <= 0 || Pos >= Len)
    return 0;
  const int64_t n = std::min(count, Len - Pos);
  std::memcpy(buffer, Data + Pos, static_cast<std::size_t>(n));
  Pos += n;
  return n;
}

int64_t TReadOnlyMemoryStream::Write(const void*, int64_t)
{
  return 0;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? Pos
                                                    : Len;
  Pos = std::max<int64_t>(0, base + offset);
  return Pos;
}

void TReadOnlyMemoryStream::SetSize(int64_t)
{
  throw EWriteError("Stream write error");
}

// --- TFileStream

namespace {

// Opens without blocking (a FIFO would wait for a writer) and keeps only regular files: a
// FIFO, device or folder named by the user would block a read or report no size.
int OpenRegularFile(const std::string& fileName, int flags, mode_t createMode)
{
  const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, createMode);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0)
    ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

std::string OpenErrorText(int err)
{
  return err == EINVAL ? "Not a regular file." : std::strerror(err);
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : Name(fileName)
{
  if ((mode & 0xFF00) == fmCreate) {
    // Truncated only once it is known to be a regular file.
    Fd = OpenRegularFile(fileName, O_RDWR | O_CREAT, 0666);
    if (Fd < 0 || ::ftruncate(Fd, 0) != 0) {
      const int err = errno;
      if (Fd >= 0)
        ::close(Fd);
      Fd = -1;
      throw EFOpenError("Cannot create file \"" + fileName + "\". " + OpenErrorText(err));
    }
    return;
  }
  int flags = 0;
  switch (mode & 0x3) {
  case fmOpenWrite:
    flags = O_WRONLY;
    break;
  case fmOpenReadWrite:
    flags = O_RDWR;
    break;
  default:
    flags = O_RDONLY;
  }
  Fd = OpenRegularFile(fileName, flags, 0);
  if (Fd < 0)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + OpenErrorText(errno));
}

TFileStream::~TFileStream()
{
  if (Fd >= 0)
    ::close(Fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(Fd, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(Fd, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t r = ::lseek(Fd, offset, whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t newSize)
{
  if (::ftruncate(Fd, newSize) != 0)
    throw EWriteError("Stream write error");
  if (Position() > newSize)
    SetPosition(newSize);
}

// --- whole files

bool FileExists(const std::string& fileName)
{
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t FileSizeOf(const std::string& fileName)
{
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return -1;
  return st.st_size;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
  TFileStream f(fileName, fmOpenRead);
  const int64_t n = f.Size();
  std::vector<uint8_t> out(static_cast<std::size_t>(n));
  f.ReadBuffer(out.data(), n);
  return out;
}

namespace {

// The file a save really replaces: a symbolic link is followed to its target (also a target
// that does not exist yet), so the link stays a link.
std::string SaveTarget(const std::string& fileName)
{
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
      return path;
    target.resize(static_cast<std::size_t>(n));
    if (target[0] != '/') {
      const auto slash = path.rfind('/');
      if (slash != std::string::npos)
        target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

std::string FolderOf(const std::string& path)
{
  const auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary files are named ".vmtmp.<host>.<pid>.<n>": short whatever the target's name (a
// name near the 255-byte limit still gets one), hidden, and telling which process of which
// machine owns them, so that leftovers of a killed process can be told from files that a
// running process is still writing.
const char TempPrefix[] = ".vmtmp.";

const std::string& HostTag()
{
  static const std::string tag = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
      name[0] = 0;
    uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c)
      h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return std::string(hex);
  }();
  return tag;
}

std::string TempNameIn(const std::string& folder)
{
  static std::atomic<unsigned> counter{0};
  return folder + "/" + TempPrefix + HostTag() + "." + std::to_string(::getpid()) + "." +
         std::to_string(++counter);
}

// A temporary file beside the target, created with 0666 so that the umask applies as it does
// to any new file.
int CreateBeside(const std::string& target, std::string& tmp)
{
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = TempNameIn(folder);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

// The pid of a temporary name of this machine, or 0 when the name is not one of ours.
pid_t OwnerOfTemporary(const std::string& name)
{
  const std::string head = TempPrefix + HostTag() + ".";
  if (name.compare(0, head.size(), head) != 0)
    return 0;
  const std::string rest = name.substr(head.size());
  const auto dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size() || dot > 9)
    return 0;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (i != dot && (rest[i] < '0' || rest[i] > '9'))
      return 0;
  return static_cast<pid_t>(std::atol(rest.substr(0, dot).c_str()));
}

} // namespace

namespace {

// Makes the file at target (the previous version) the backup before the new file replaces it:
// a hard link under a temporary name renamed over the older backup, so that the backup is
// always whole and the document never goes missing. Where the file system has no hard links,
// the file itself is renamed to the backup (the document is then absent until the new file
// takes its place). True when target was moved away (the caller must put it back should the
// replace fail). When neither works the older backup stays as it is.
bool KeepAsBackup(const std::string& target, const std::string& backup)
{
  struct stat st {};
  if (backup.empty() || ::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  struct stat old {};
  if (::lstat(backup.c_str(), &old) == 0 && old.st_dev == st.st_dev && old.st_ino == st.st_ino)
    return false; // the backup's name is the document's own
  const std::string folder = FolderOf(backup);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tmp = TempNameIn(folder);
    if (::link(target.c_str(), tmp.c_str()) == 0) {
      if (::rename(tmp.c_str(), backup.c_str()) != 0)
        ::unlink(tmp.c_str());
      return false;
    }
    if (errno != EEXIST)
      break;
  }
  return ::rename(target.c_str(), backup.c_str()) == 0;
}

// Gives the complete new file the replaced file's permissions (mode when >= 0; its own when
// KeepOwnMode), syncs it, closes it, keeps the replaced file as backup when one is named, and
// renames the new file over the target; the folder is synced after the rename, so a power loss
// cannot bring the old file back. False when any step failed (fd is closed either way).
constexpr int KeepOwnMode = -2;
bool PutInPlace(int fd, const std::string& tmp, const std::string& target, int mode,
                const std::string& backup = {})
{
  bool ok = true;
  // The replaced file's permissions carry over; a new file keeps what the umask gave it.
  struct stat old {};
  if (mode >= 0)
    ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  else if (mode != KeepOwnMode && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok)
    return false;
  const bool movedAway = KeepAsBackup(target, backup);
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    if (movedAway)
      ::rename(backup.c_str(), target.c_str());
    return false;
  }
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

} // namespace

std::string ResolveSaveTarget(const std::string& fileName)
{
  return SaveTarget(fileName);
}

std::string FolderOfFile(const std::string& fileName)
{
  return FolderOf(fileName);
}

int SweepStaleTemporaries(const std::string& folder)
{
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return 0;
  int removed = 0;
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const pid_t owner = OwnerOfTemporary(e->d_name);
    if (owner <= 0 || owner == ::getpid())
      continue;
    // Only a process that is certainly gone: a live one, also of another user, keeps its file.
    if (::kill(owner, 0) == 0 || errno != ESRCH)
      continue;
    const std::string path = folder + "/" + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
        ::unlink(path.c_str()) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}

void WriteWholeFileAtomic(const std::string& fileName, const void* data, int64_t size, int mode)
{
  const std::string target = SaveTarget(fileName);
  std::string tmp;
  const int fd = CreateBeside(target, tmp);
  if (fd < 0)
    throw EWriteError("Cannot create file \"" + fileName + "\".");
  const auto* p = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  bool ok = true;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += n;
  }
  if (!ok)
    ::close(fd);
  if (!ok || !PutInPlace(fd, tmp, target, mode)) {
    ::unlink(tmp.c_str());
    throw EWriteError("Cannot write file \"" + fileName + "\".");
  }
}

std::string CreateFileBeside(const std::string& fileName)
{
  std::string tmp;
  const int fd = CreateBeside(SaveTarget(fileName), tmp);
  if (fd < 0)
    throw EWriteError("Cannot create file \"" + fileName + "\". " + OpenErrorText(errno));
  ::close(fd);
  return tmp;
}

void ReplaceFileBy(const std::string& fileName, const std::string& newFile, bool keepOwnMode)
{
  const int fd = ::open(newFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 || !PutInPlace(fd, newFile, SaveTarget(fileName), keepOwnMode ? KeepOwnMode : -1)) {
    ::unlink(newFile.c_str());
    throw EWriteError("Cannot write file \"" + fileName + "\".");
  }
}

void ReplaceFileKeepingBackup(const std::string& fileName, const std::string& newFile,
                              const std::string& backupName)
{
  const int fd = ::open(newFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 || !PutInPlace(fd, newFile, SaveTarget(fileName), -1, backupName)) {
    ::unlink(newFile.c_str());
    throw EWriteError("Cannot write file \"" + fileName + "\".");
  }
}

} // namespace vm
