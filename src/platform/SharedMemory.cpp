/*
 * Named blocks are POSIX shared memory objects, and an flock on the descriptor tells whether their
 * writer is alive. Create takes a shared lock and keeps it through the descriptor it returns;
 * OpenReadOnly, and Create when the name is taken, probe for that lock to tell a live block from a
 * leftover. Both find the object through PrivateName, so they meet only within one user and
 * process. The view functions work on descriptors of blocks and files alike, and UnmapView needs
 * the same offset and length that MapView was given.
 */
#include "platform/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::SharedMemory {

namespace {

// The lock belongs to the open descriptor, not to the process, so the probe also sees a writer in
// this same process. An flock that fails for another reason counts as held.
bool Unheld(int fd)
{
  // A writer keeps a shared lock; taking the exclusive one succeeds only when none is left.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return false;
  flock(fd, LOCK_UN);
  return true;
}

bool OwnedByUs(int fd)
{
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_uid == geteuid();
}

} // namespace

std::string PrivateName(const std::string& name)
{
  std::string result = "/";
  for (const char c : name) {
    // For user 1000 and process 42, "My/Block" becomes "/My_Block.1000.42"; the only slash left is
    // the leading one.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '.' || c == '-';
    result += plain ? c : '_';
  }
  result += "." + std::to_string(geteuid()) + "." + std::to_string(getpid());
  return result;
}

int Create(const std::string& name, int64_t size)
{
  if (size < 0)
    return -1;
  const std::string object = PrivateName(name);
  // The first round may find and remove a stale object; the second then creates the new one. If
  // the name is taken again by then, no third attempt follows.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      // On failure the name goes too, so that no object without its full size stays behind.
      if (flock(fd, LOCK_SH) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        shm_unlink(object.c_str());
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST)
      return -1;
    // Left by an earlier process of the same id that died, or held by a live writer.
    const int old = shm_open(object.c_str(), O_RDONLY, 0);
    if (old < 0)
      continue;
    const bool stale = OwnedByUs(old) && Unheld(old);
    close(old);
    if (!stale)
      return -1;
    shm_unlink(object.c_str());
  }
  return -1;
}

OpenResult OpenReadOnly(const std::string& name, int64_t minSize, int& fd)
{
  const int handle = shm_open(PrivateName(name).c_str(), O_RDONLY, 0);
  if (handle < 0)
    return OpenResult::Missing;
  if (!OwnedByUs(handle)) {
    close(handle);
    return OpenResult::Refused;
  }
  // The lock is probed before the size, so a leftover that is also too small is reported as Stale,
  // not Refused.
  if (Unheld(handle)) {
    close(handle);
    return OpenResult::Stale;
  }
  if (SizeOf(handle) < minSize) {
    close(handle);
    return OpenResult::Refused;
  }
  fd = handle;
  return OpenResult::Opened;
}

void Unlink(const std::string& name)
{
  shm_unlink(PrivateName(name).c_str());
}

int64_t SizeOf(int fd)
{
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

int32_t PageSize()
{
  static const int32_t size = static_cast<int32_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void* MapView(int fd, int64_t offset, int64_t length, bool writable, bool copyOnWrite)
{
  if (fd < 0 || offset < 0 || length <= 0)
    return nullptr;
  const int64_t available = SizeOf(fd);
  // Written as a subtraction because offset + length could overflow.
  if (available < 0 || offset > available || length > available - offset)
    return nullptr;
  // mmap needs a page-aligned offset. With pages of 4096, offset 5000 and length 100 give start
  // 4096 and lead 904: 1004 bytes are mapped and the caller gets base + 904.
  const int64_t start = offset - offset % PageSize();
  const int64_t lead = offset - start;
  const int protection = writable || copyOnWrite ? PROT_READ | PROT_WRITE : PROT_READ;
  const int sharing = copyOnWrite ? MAP_PRIVATE : MAP_SHARED;
  void* base = mmap(nullptr, static_cast<size_t>(lead + length), protection, sharing, fd,
                    static_cast<off_t>(start));
  if (base == MAP_FAILED)
    return nullptr;
  return static_cast<uint8_t*>(base) + lead;
}

void UnmapView(void* view, int64_t offset, int64_t length)
{
  if (view == nullptr || length <= 0)
    return;
  // Finds the lead again from the offset to get back to the page-aligned address that mmap
  // returned.
  const int64_t lead = offset % PageSize();
  munmap(static_cast<uint8_t*>(view) - lead, static_cast<size_t>(lead + length));
}

int CreateUnnamed(int64_t size)
{
  if (size < 0)
    return -1;
  const int fd = memfd_create("vm_block", MFD_CLOEXEC);
  if (fd < 0)
    return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool CommitPage(void* address)
{
  auto page = reinterpret_cast<uintptr_t>(address);
  page -= page % static_cast<uintptr_t>(PageSize());
  return mprotect(reinterpret_cast<void*>(page), static_cast<size_t>(PageSize()),
                  PROT_READ | PROT_WRITE) == 0;
}

int OpenFile(const std::string& fileName, bool writable)
{
  const int flags = writable ? (O_RDWR | O_CREAT) : O_RDONLY;
  const int fd = open(fileName.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool GrowTo(int fd, int64_t size)
{
  const int64_t now = SizeOf(fd);
  if (now < 0)
    return false;
  return now >= size || ftruncate(fd, static_cast<off_t>(size)) == 0;
}

int Duplicate(int fd)
{
  // Both descriptors share one open file and its flock, so a block from Create stays live until
  // the last of them is closed.
  return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void CloseHandle(int fd)
{
  if (fd >= 0)
    close(fd);
}

} // namespace vm::SharedMemory
