/*
 * Converts and trims texts, formats and reads numbers, starts programs and rations a resource
 * probe. Texts go through Windows-1252 where characters must be counted or shifted as single
 * bytes. A launch runs in steps: the command line is split, the program located, then started by a
 * double fork; locating and starting hand back a number that ExecErrorText turns into text, 32 or
 * more meaning success. The probe's last result lives in file-level variables shared by
 * FreeResourcesPercent and the test hook.
 */
#include "engine/utils/Utils.h"

#include "platform/SystemInfo.h"
#include "platform/Text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vm {

namespace {

std::string Cut(const std::string& s)
{
  return CutToShortString(s);
}

} // namespace

std::string UpperCaseShort(const std::string& text)
{
  // One byte per character is needed for the subtraction: 233 (é) becomes 201 (É), while in UTF-8
  // the same letter takes two bytes.
  std::string bytes = Utf8ToCp1252(text);
  for (auto& c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if ((b >= 'a' && b <= 'z') || b >= 224)
      c = static_cast<char>(b - 32);
  }
  return Cp1252ToUtf8(bytes);
}

std::string TrimRightBlanks(const std::string& text)
{
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimLeftBlanks(const std::string& text)
{
  const auto start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string SplitAtDelimiter(char delimiter, std::string& source, int maxLength)
{
  std::string out;
  // With '=' the source "a=b=c" gives "a" and keeps "b=c". The cut to maxLength comes after the
  // removal, so characters beyond it are lost, not left in source; a negative maxLength turns the
  // cut off.
  const auto pos = source.find(delimiter);
  if (pos == std::string::npos) {
    out = source;
    source.clear();
  } else {
    out = source.substr(0, pos);
    source.erase(0, pos + 1);
  }
  if (maxLength >= 0 && out.size() > static_cast<std::size_t>(maxLength))
    out.resize(static_cast<std::size_t>(maxLength));
  return out;
}

void InitPerfCounter()
{
  // The monotonic clock needs no calibration; kept for the callers' start-up order.
}

int32_t MicrosecondsNow()
{
  // The value wraps every 2^32 microseconds, about 71.6 minutes, and is negative for half of that
  // time. Intervals should therefore be taken as unsigned differences, not by comparing two
  // readings.
  return static_cast<int32_t>(static_cast<uint32_t>(MonotonicMicroseconds()));
}

std::string StripExtension(const std::string& fileName)
{
  const auto dot = fileName.find_last_of('.');
  const auto sep = fileName.find_last_of("\\/");
  // A dot before the last separator belongs to a folder name: "a.b/c" stays whole, while "a/b.c"
  // becomes "a/b".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
    return fileName;
  return fileName.substr(0, dot);
}

std::string IntToShort(int32_t value)
{
  return std::to_string(value);
}

int32_t ShortToInt(const std::string& text)
{
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  // The sign is read before the base mark, so "-$1F" gives -31. A mark without digits after it
  // gives 0.
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d); // wraps like int32
  }
  // Negating in unsigned arithmetic keeps "-2147483648" well defined, where negating the int32
  // minimum would overflow.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string FloatToShort(int width, int decimals, double number)
{
  // The longest double has 309 digits before the point; with a sign, the point, 30 decimals and
  // the closing zero it still fits in 400 bytes.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%*.*f", std::max(0, width), std::clamp(decimals, 0, 30), number);
  return Cut(TrimLeftBlanks(buf));
}

double ShortToFloat(const std::string& text)
{
  std::string s = TrimLeftBlanks(text);
  for (auto& c : s)
    if (c == ',')
      c = '.';
  // std::from_chars takes a minus sign but refuses a plus. It also ignores the locale, which is
  // why commas were turned into points above.
  if (!s.empty() && s[0] == '+')
    s.erase(0, 1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Text after the number is ignored, so "1,5 mm" gives 1.5; text without a number and values out
  // of range give 0.
  return r.ec == std::errc() ? v : 0.0;
}

std::string PadLeftWith(char c, int width, const std::string& text)
{
  std::string out = text;
  // The width counts characters, not UTF-8 bytes: "é" counts as one although it is stored in two.
  // A text already at or over the width is not shortened to it.
  const int have = static_cast<int>(Utf8ToCp1252(text).size());
  if (have < width)
    out.insert(0, static_cast<std::size_t>(width - have), c);
  return Cut(out);
}

std::string FormatByteSize(int32_t bytes)
{
  // Both limits are inclusive: 1024 stays "1024 bytes" and 1048576 is "1024.0 KB"; one byte more
  // moves to the next unit.
  if (bytes <= 1024)
    return IntToShort(bytes) + " bytes";
  if (bytes <= 1048576)
    return FloatToShort(0, 1, bytes / 1024.0) + " KB";
  return FloatToShort(0, 1, bytes / 1048576.0) + " MB";
}

std::string NumberToText(double number)
{
  if (!std::isfinite(number))
    return "Error";
  // The test looks at the number before rounding, so 2.001 is shown as "2.00" and not as "2".
  if (number != std::trunc(number))
    return FloatToShort(5, 2, number);
  return FloatToShort(3, 0, number);
}

std::string ReadBufferLine(const uint8_t* buffer, int& index, int length)
{
  std::string bytes;
  while (index < length) {
    const uint8_t c = buffer[index];
    if (c == '\r' || c == '\n') {
      // Skipping the whole run swallows blank lines: "a\r\n\r\nb" gives "a" and then "b". A break
      // right at the starting index gives an empty line, so callers should detect the end by index
      // reaching length, not by empty text.
      while (index < length && (buffer[index] == '\r' || buffer[index] == '\n'))
        ++index;
      break;
    }
    if (bytes.size() < MaxShortStringLength)
      bytes += static_cast<char>(c);
    ++index;
  }
  return Cp1252ToUtf8(bytes);
}

// --- program launch

std::string ExecErrorText(int code)
{
  switch (code) {
  case 0:
    return "System was out of memory, executable file was corrupt, or relocations were invalid.";
  case 2:
    return "File was not found.";
  case 3:
    return "Path was not found.";
  case 5:
    return "Attempt was made to dynamically link to a task, or there was a sharing or "
           "network-protection error.";
  case 6:
    return "Library required separate data segments for each task.";
  case 8:
    return "There was insufficient memory to start the application.";
  case 10:
    return "Windows version was incorrect.";
  case 11:
    return "Executable file was invalid. Either it was not a Windows application or there was an "
           "error in the .EXE image.";
  case 12:
    return "Application was designed for a different operating system.";
  case 13:
    return "Application was designed for MS-DOS 4.0.";
  case 14:
    return "Type of executable file was unknown.";
  case 15:
    return "Attempt was made to load a real-mode application (developed for an earlier version of "
           "Windows).";
  case 16:
    return "Attempt was made to load a second instance of an executable file containing multiple "
           "data segments that were not marked read-only.";
  case 19:
    return "Attempt was made to load a compressed executable file. The file must bedecompressed "
           "before it can be loaded.";
  case 20:
    return "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run "
           "thisapplication was corrupt.";
  case 21:
    return "Application requires 32-bit extensions.";
  default:
    // Codes from 32 up mean the program started and give an empty text; other unlisted codes, such
    // as the 31 from CodeForErrno, get the general message.
    return code >= 32 ? std::string() : "Execution error.";
  }
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n && isBlank(commandLine[i]))
    ++i;
  if (i >= n)
    return args;
  // The program name: quoted or up to the first blank, backslashes as they are.
  std::string prog;
  // The closing quote ends the name even when no blank follows, so the rest of the line is then
  // read as the first argument.
  if (commandLine[i] == '"') {
    ++i;
    while (i < n && commandLine[i] != '"')
      prog += commandLine[i++];
    if (i < n)
      ++i;
  } else {
    while (i < n && !isBlank(commandLine[i]))
      prog += commandLine[i++];
  }
  args.push_back(prog);
  for (;;) {
    while (i < n && isBlank(commandLine[i]))
      ++i;
    if (i >= n)
      break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(commandLine[i]))) {
      if (commandLine[i] == '\\') {
        std::size_t count = 0;
        while (i < n && commandLine[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && commandLine[i] == '"') {
          // An even run leaves the quote unread, and the next pass treats it as a toggle; an odd
          // run takes it as a literal. So two backslashes and a quote give one backslash and
          // switch quoting, three give one backslash and a quote character.
          arg.append(count / 2, '\\');
          if (count % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (commandLine[i] == '"') {
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += commandLine[i++];
      }
    }
    // Pushed even when empty, so that "" on the command line still counts as an argument. An
    // unclosed quote runs to the end of the line.
    args.push_back(arg);
  }
  return args;
}

namespace {

bool IsDir(const std::string& p)
{
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds the program: a name with a separator is a path (relative ones against the folder the
// child starts in), a bare name is looked up on PATH. Returns a result code for failures.
int LocateProgram(const std::string& name, const std::string& folder, std::string& path)
{
  if (name.empty())
    return 2;
  if (name.find('/') != std::string::npos) {
    path = (name[0] == '/' || folder.empty()) ? name : folder + "/" + name;
    const auto parent = std::filesystem::path(path).parent_path().string();
    if (!parent.empty() && !IsDir(parent))
      return 3;
    // Only the parent folder has been checked; a missing or unusable file shows up later, when
    // execve fails and CodeForErrno translates the error.
    return 32;
  }
  // The start folder is searched ahead of PATH.
  if (!folder.empty() && ::access((folder + "/" + name).c_str(), F_OK) == 0) {
    path = folder + "/" + name;
    return 32;
  }
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The comparison includes the size itself, so an empty entry at the very end is still tried;
  // empty entries stand for the current directory.
  while (start <= dirs.size()) {
    const auto end = dirs.find(':', start);
    const std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = dir.empty() ? std::string(1, '.') : dir;
    candidate += '/';
    candidate += name;
    if (::access(candidate.c_str(), X_OK) == 0 && !IsDir(candidate)) {
      path = candidate;
      return 32;
    }
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return 2;
}

int CodeForErrno(int err, const std::string& path)
{
  switch (err) {
  case ENOENT: {
    // ENOENT does not tell a missing file from a missing folder, so the parent is looked at to
    // choose between 2 and 3.
    const auto parent = std::filesystem::path(path).parent_path().string();
    return (!parent.empty() && !IsDir(parent)) ? 3 : 2;
  }
  case ENOTDIR:
    return 3;
  case EACCES:
  case ENOEXEC:
  case EISDIR:
  case ELIBBAD:
    return 11;
  case ENOMEM:
  case E2BIG:
    return 8;
  default:
    return 31;
  }
}

// Starts argv detached (the grandchild of a short-lived child, so no zombie is left) and
// reports an exec failure through a close-on-exec pipe.
int Launch(const std::vector<std::string>& args, const std::string& path, const std::string& folder)
{
  // The pointers refer to the strings in args, which must outlive the fork. The array is built
  // beforehand because allocating memory in the child is not async-signal-safe.
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return 8;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 8;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      int err = 0;
      if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        err = -ENOENT; // the folder itself is missing
      else {
        ::execve(path.c_str(), argv.data(), environ);
        // Reached only when execve fails, since on success it does not return. Folder trouble is
        // sent as a negative number, which no errno value uses, so the parent can tell the two
        // apart.
        err = errno;
      }
      ssize_t w = ::write(fds[1], &err, sizeof err);
      (void)w;
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(fds[1]);
  int status = 0;
  // The middle child exits at once, so this wait is short and does not last for the program's run;
  // a signal merely restarts it.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  // End of file arrives only when no process holds the write end, which is why the parent closed
  // its own before this. A started program yields 0 bytes, a failed one a whole int.
  while ((got = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return 8;
  if (got != static_cast<ssize_t>(sizeof err))
    return 32; // the pipe closed on exec: started
  if (err == -ENOENT)
    return 3;
  return CodeForErrno(err, path);
}

int Run(const std::vector<std::string>& args, const std::string& folder)
{
  if (args.empty())
    return 2;
  // Checked before the search, so a bad start folder is reported as a missing path and not as a
  // missing program.
  if (!folder.empty() && !IsDir(folder))
    return 3;
  std::string path;
  const int located = LocateProgram(args[0], folder, path);
  if (located < 32)
    return located;
  return Launch(args, path, folder);
}

} // namespace

std::string RunProgramQuoted(const std::string& programPath, const std::string& folder)
{
  // The path goes in as a single argument without splitting, so blanks in it need no quotes.
  return ExecErrorText(Run({programPath}, folder));
}

std::string RunProgram(const std::string& commandLine, const std::string& folder)
{
  return ExecErrorText(Run(SplitCommandLine(commandLine), folder));
}

// --- free resources

namespace {
std::function<int(int)> ResourceQuery;
int CachedPercent = 100;
uint32_t CachedAt = 0;
int CallsLeft = 0;
} // namespace

int QueryFreeResources(int resourceType)
{
  if (ResourceQuery)
    return ResourceQuery(resourceType);
  // No 16-bit resource heaps here: the probe always finds everything free.
  return 100;
}

int FreeResourcesPercent(int)
{
  const uint32_t now = TickCount();
  // A fresh query leaves four more calls to be served from the cache. The unsigned subtraction
  // survives a wrap of the tick counter: from 4294967290 to 10 is 16 ms.
  if (CallsLeft <= 0 || now - CachedAt > 200) {
    CachedPercent = QueryFreeResources(0);
    CachedAt = now;
    CallsLeft = 4;
  } else {
    --CallsLeft;
  }
  return CachedPercent;
}

void SetFreeResourcesQueryForTests(std::function<int(int)> query)
{
  ResourceQuery = std::move(query);
  // Uses up the cached value, so the next FreeResourcesPercent call asks the new query.
  CallsLeft = 0;
}

} // namespace vm
