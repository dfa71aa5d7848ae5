/*
 * Gives each process a private folder under a per-user root and clears away folders whose process
 * has gone. Path makes the root, then the process's own folder, and caches the result in
 * OwnFolder; CreateUniqueFile puts its files there. SweepLeftovers takes the pid and start time
 * back out of each folder name and compares them with the running processes.
 */
#include "platform/TempFolder.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

std::string RootOverride;
std::string OwnFolder;

} // namespace

bool TempFolder::MakePrivateFolder(const std::string& dir)
{
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat st {};
  // lstat does not follow links, so a symbolic link at dir is refused even when it leads to a
  // folder.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  // An existing folder of mode 0755 has 0055 left under the mask and is tightened to 0700.
  if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return false;
  return true;
}

namespace {

// Folder names are "<pid>-<start>" where start is the process's start time from /proc, so a
// reused pid is not taken for the old process.
std::string ProcessStart(pid_t pid)
{
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(stat.c_str(), "r");
  if (!f)
    return {};
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // Field 22 (starttime) comes after the command name in parentheses.
  const char* p = std::strrchr(buf, ')');
  if (!p)
    return {};
  // The command name may itself hold spaces and parentheses, so counting starts after the last
  // ')'. Each space opens the next field; the twentieth leaves p on the first digit of field 22.
  int field = 2;
  for (++p; *p && field < 22; ++p)
    if (*p == ' ')
      ++field;
  std::string out;
  while (*p && *p != ' ')
    out += *p++;
  return out;
}

} // namespace

namespace TempFolder {

void SetRootForTests(const std::string& root)
{
  RootOverride = root;
  // Makes the next Path() build its folder under the new root.
  OwnFolder.clear();
}

std::string Root()
{
  if (!RootOverride.empty())
    return RootOverride;
  std::string base;
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR");
      rt && *rt && std::filesystem::is_directory(rt))
    base = rt;
  else if (const char* t = std::getenv("TMPDIR"); t && *t)
    base = t;
  else
    base = "/tmp";
  return base + "/vistamor-" + std::to_string(::getuid());
}

std::string Path()
{
  // The folder is looked up on each call, so one deleted meanwhile is made again.
  if (!OwnFolder.empty() && std::filesystem::is_directory(OwnFolder))
    return OwnFolder;
  const std::string root = Root();
  if (!MakePrivateFolder(root))
    throw EFOpenError("Cannot use the temporary folder \"" + root + "\".");
  const pid_t pid = ::getpid();
  const std::string dir = root + "/" + std::to_string(pid) + "-" + ProcessStart(pid);
  if (!MakePrivateFolder(dir))
    throw EFOpenError("Cannot use the temporary folder \"" + dir + "\".");
  OwnFolder = dir;
  return OwnFolder;
}

std::string CreateUniqueFile(const std::string& prefix, const std::string& suffix)
{
  const std::string dir = Path();
  static std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char part[17];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(rng()));
    const std::string name = dir + "/" + prefix + part + suffix;
    // O_EXCL claims the name and tests it in one step; only a name already taken earns another
    // try.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST)
      break;
  }
  throw EFOpenError("Cannot create a temporary file in \"" + dir + "\".");
}

int SweepLeftovers()
{
  const std::string root = Root();
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return 0;
  int removed = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
    const std::string name = e.path().filename().string();
    const auto dash = name.find('-');
    // is_directory follows links, hence the separate symlink test.
    if (dash == std::string::npos || !e.is_directory(ec) || e.is_symlink(ec))
      continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.substr(0, dash).c_str()));
    if (pid <= 0)
      continue;
    const std::string start = name.substr(dash + 1);
    // EPERM still means the process exists. With a reused pid the start times differ, so
    // "812-5000" is stale once pid 812 reports 9000.
    const bool alive = (::kill(pid, 0) == 0 || errno == EPERM) && ProcessStart(pid) == start;
    if (alive)
      continue;
    std::filesystem::remove_all(e.path(), ec);
    if (!ec)
      ++removed;
  }
  return removed;
}

} // namespace TempFolder

std::string SafeFileName(const std::string& storedName)
{
  // Both separators count, so "C:\pics\a.bmp" gives "a.bmp".
  const auto cut = storedName.find_last_of("\\/");
  std::string name = cut == std::string::npos ? storedName : storedName.substr(cut + 1);
  // A drive prefix such as "C:" of a bare stored name is no part of the file name.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    name = name.substr(2);
  // An empty result means no usable name; a stored name ending in a separator gives one too.
  if (name == "." || name == "..")
    return {};
  return name;
}

} // namespace vm
