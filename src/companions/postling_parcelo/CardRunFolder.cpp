/*
 * Gives each run its own folder and clears away those left by earlier runs. The constructor holds
 * the base lock while it sweeps, creates the folder and takes a shared lock on it. SweepLocked
 * tells an abandoned folder by being able to lock it exclusively, and relies on its caller to hold
 * the base lock.
 */
#include "companions/postling_parcelo/CardRunFolder.h"

#include "platform/Exceptions.h"
#include "platform/TempFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vm {

namespace {

const char RunPrefix[] = "run-";

// Serialises the sweep against the making and locking of a new run folder, so a folder is
// never swept between its creation and its lock.
class TBaseLock {
public:
  explicit TBaseLock(const std::string& base)
      : Fd(::open((base + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
  {
    if (Fd >= 0)
      while (::flock(Fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~TBaseLock()
  {
    if (Fd >= 0)
      ::close(Fd);
  }
  bool Held() const { return Fd >= 0; }

private:
  int Fd;
};

int SweepLocked(const std::string& base)
{
  std::error_code ec;
  std::vector<std::string> runs;
  for (const auto& e : std::filesystem::directory_iterator(base, ec))
    if (e.path().filename().string().rfind(RunPrefix, 0) == 0)
      runs.push_back(e.path().string());
  int removed = 0;
  for (const auto& run : runs) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is skipped, as is a
    // folder of another user.
    if (::lstat(run.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    const int fd = ::open(run.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      continue;
    // Fails at once while another process holds its shared lock, which leaves a folder in use
    // alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::filesystem::remove_all(run, ec);
      if (!ec)
        ++removed;
    }
    ::close(fd);
  }
  return removed;
}

} // namespace

std::string TCardRunFolder::Base()
{
  return TempFolder::Root() + "/cards";
}

int TCardRunFolder::Sweep(const std::string& base)
{
  TBaseLock lock(base);
  return lock.Held() ? SweepLocked(base) : 0;
}

TCardRunFolder::TCardRunFolder()
{
  const std::string base = Base();
  if (!TempFolder::MakePrivateFolder(TempFolder::Root()) || !TempFolder::MakePrivateFolder(base))
    throw EFOpenError("Cannot use the folder \"" + base + "\".");
  TBaseLock lock(base);
  if (!lock.Held())
    throw EFOpenError("Cannot use the folder \"" + base + "\".");
  // Sweep must not be called here: it would open the lock file a second time and wait forever for
  // the lock this constructor already holds.
  SweepLocked(base);

  std::string pattern = base + "/" + RunPrefix + "XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so pattern is the real path from here on.
  if (!::mkdtemp(pattern.data()))
    throw EFOpenError("Cannot create a folder in \"" + base + "\".");
  // Deliberately inheritable: the card program keeps the folder in use.
  LockFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (LockFd < 0 || ::flock(LockFd, LOCK_SH) != 0) {
    if (LockFd >= 0)
      ::close(LockFd);
    LockFd = -1;
    ::rmdir(pattern.c_str());
    throw EFOpenError("Cannot create a folder in \"" + base + "\".");
  }
  Folder = pattern;
}

void TCardRunFolder::Remove()
{
  std::error_code ec;
  // The lock is given up only after the removal, so a sweep in another process leaves the folder
  // alone meanwhile.
  std::filesystem::remove_all(Folder, ec);
  if (LockFd >= 0)
    ::close(LockFd);
  LockFd = -1;
}

} // namespace vm
