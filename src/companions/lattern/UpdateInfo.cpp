/*
 * Parses and checks text received from a server, without keeping any state between calls.
 * ReadBufferLine splits a raw buffer into lines, and ExtractPage builds the page on it.
 * ClassifyInfoLine takes the value out of one line, while IsNewerVersion compares two version
 * texts through VersionNumber.
 */
#include "companions/lattern/UpdateInfo.h"

#include <QDate>
#include <arpa/inet.h>
#include <charconv>
#include <cmath>

namespace vm::lattern {

std::string ReadBufferLine(const char* buffer, std::size_t& index, std::size_t length)
{
  std::string line;
  while (index < length && buffer[index] != '\r' && buffer[index] != '\n')
    line += buffer[index++];
  // Blank lines vanish here, but a buffer that begins with CR or LF still yields one empty line
  // first.
  while (index < length && (buffer[index] == '\r' || buffer[index] == '\n'))
    ++index;
  return line;
}

TInfoEntry ClassifyInfoLine(const std::string& line)
{
  static const struct {
    const char* Name;
    TInfoLine Kind;
  } names[] = {{"Revision Date:", TInfoLine::RevisionDate},
               {"Current Version:", TInfoLine::CurrentVersion},
               {"Version Fixes:", TInfoLine::VersionFixes},
               {"Version Bugs:", TInfoLine::VersionBugs}};
  for (const auto& n : names) {
    // The name must start the line, in the same case. "Current Version: 2.5" has its colon at 15,
    // so the value starts at 17; "Current Version:2.5" keeps its kind with an empty value.
    if (line.rfind(n.Name, 0) == 0) {
      const auto colon = line.find(": ");
      return {n.Kind, colon == std::string::npos ? std::string() : line.substr(colon + 2)};
    }
  }
  return {};
}

std::optional<double> VersionNumber(const std::string& text)
{
  std::string t = text;
  for (auto& c : t)
    if (c == ',')
      c = '.';
  const auto first = t.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::nullopt;
  const auto last = t.find_last_not_of(' ');
  const char* begin = t.data() + first;
  const char* end = t.data() + last + 1;
  double value = 0;
  // The whole trimmed text must be consumed: " 2,5 " gives 2.5, while "1.2.3" stops at its second
  // dot and "1e5" at the letter, so both are refused.
  const auto r = std::from_chars(begin, end, value, std::chars_format::fixed);
  // from_chars also reads "inf" and "nan", which no release can carry.
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

bool IsNewerVersion(const std::string& announced, const std::string& ownVersion)
{
  const auto a = VersionNumber(announced);
  const auto own = VersionNumber(ownVersion);
  return a && own && *a > *own;
}

bool IsValidHostName(const std::string& host)
{
  // Dotted addresses are accepted first, because the label check below refuses a last label made
  // of digits only.
  in_addr dotted{};
  if (inet_pton(AF_INET, host.c_str(), &dotted) == 1)
    return true;
  if (host.empty() || host.size() > 253)
    return false;
  std::size_t start = 0;
  bool lastAllDigits = false;
  for (;;) {
    const auto dot = host.find('.', start);
    const std::string label = host.substr(start, dot == std::string::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    lastAllDigits = true;
    for (char c : label) {
      const bool digit = c >= '0' && c <= '9';
      if (!digit && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-')
        return false;
      lastAllDigits = lastAllDigits && digit;
    }
    if (dot == std::string::npos)
      break;
    start = dot + 1;
  }
  // "1.2.3" is no address and no name either.
  return !lastAllDigits;
}

bool IsValidPageRequest(const std::string& request)
{
  if (request.rfind("GET /", 0) != 0)
    return false;
  // Starts at the slash, past the one permitted blank. A CR or LF further on would add lines to
  // the request sent, and a blank would split the request line.
  for (std::size_t i = 4; i < request.size(); ++i) {
    const auto c = static_cast<unsigned char>(request[i]);
    if (c <= ' ' || c == 0x7F)
      return false;
  }
  return true;
}

std::string ExtractPage(const char* reply, std::size_t length)
{
  std::string page;
  bool inPage = false;
  std::size_t index = 0;
  while (index < length) {
    const std::string line = ReadBufferLine(reply, index, length);
    inPage = inPage || line.find("<HTML>") != std::string::npos;
    if (inPage)
      page += line + "\r\n";
  }
  return page;
}

int DayNumber(const QDate& date)
{
  // 1 January 1900 gives 2, and earlier dates than the base give negative numbers.
  return static_cast<int>(QDate(1899, 12, 30).daysTo(date));
}

int TodayDayNumber()
{
  return DayNumber(QDate::currentDate());
}

} // namespace vm::lattern
