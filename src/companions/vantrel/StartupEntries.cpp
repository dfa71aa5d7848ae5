/*
 * Works out which program a log-in entry starts, so that an entry can be matched to a file on
 * disk. StartupEntryTarget loads a file of limited size, DesktopEntryProgram scans its lines for
 * the Exec value, and the local helpers undo two layers of quoting in a fixed order: string
 * escapes first, Exec quoting second. Failures on the way come back as an empty string.
 */
#include "companions/vantrel/StartupEntries.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <cstdlib>
#include <filesystem>

namespace vm {

namespace {

// Startup entries are a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t MaxEntrySize = 64 * 1024;

std::string TrimBlanks(const std::string& s)
{
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos)
    return {};
  const auto e = s.find_last_not_of(" \t\r");
  // A lone "\r" gives b = 0 and e = npos; the length then wraps round to 0 and the result is
  // empty.
  return s.substr(b, e - b + 1);
}

// The escapes of string values: \s \n \t \r \\.
std::string UnescapeValue(const std::string& v)
{
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[++i]) {
    case 's':
      out += ' ';
      break;
    case 'n':
      out += '\n';
      break;
    case 't':
      out += '\t';
      break;
    case 'r':
      out += '\r';
      break;
    case '\\':
      out += '\\';
      break;
    default: // kept for the Exec quoting below
      out += '\\';
      out += v[i];
    }
  }
  return out;
}

// First argument of an Exec value: blanks separate arguments; inside double quotes a backslash
// takes the next character literally.
std::string FirstExecArgument(const std::string& exec)
{
  std::size_t i = exec.find_first_not_of(' ');
  if (i == std::string::npos)
    return {};
  std::string arg;
  bool quoted = false;
  for (; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"')
        quoted = false;
      else if (c == '\\' && i + 1 < exec.size())
        arg += exec[++i];
      else
        arg += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ' ' || c == '\t') {
      break;
    } else {
      arg += c;
    }
  }
  // An unclosed quote makes the whole value unusable, so no half-read path is returned.
  return quoted ? std::string() : arg;
}

} // namespace

std::string StartupFolder()
{
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/autostart";
}

std::string DesktopEntryProgram(const std::string& contents)
{
  bool inEntry = false;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos)
      end = contents.size();
    const std::string line = TrimBlanks(contents.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#')
      continue;
    if (line[0] == '[') {
      // Any other group header switches this off again, so an Exec line in a later group is not
      // taken.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!inEntry || eq == std::string::npos || TrimBlanks(line.substr(0, eq)) != "Exec")
      continue;
    // The first Exec line decides, even when it yields "". For "/opt/my\sapp" in double quotes,
    // unescaping gives a blank, which the quotes then keep inside the argument.
    return FirstExecArgument(UnescapeValue(TrimBlanks(line.substr(eq + 1))));
  }
  return {};
}

std::string StartupEntryTarget(const std::string& desktopFile)
{
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string contents;
  try {
    TFileStream in(desktopFile, fmOpenRead); // refuses FIFOs and devices
    const int64_t size = in.Size();
    // Checked before the resize, so a huge file is never loaded; exactly 65536 bytes still passes.
    if (size < 0 || static_cast<std::uintmax_t>(size) > MaxEntrySize)
      return {};
    contents.resize(static_cast<std::size_t>(size));
    in.ReadBuffer(contents.data(), size);
  } catch (const Exception&) {
    return {};
  }
  if (contents.size() > MaxEntrySize)
    return {};
  const std::string program = DesktopEntryProgram(contents);
  if (program.empty() || program[0] != '/')
    return {};
  // Links are resolved so that callers can compare the result as text with another canonical path.
  const fs::path target = fs::canonical(program, ec);
  return ec ? std::string() : target.string();
}

} // namespace vm
