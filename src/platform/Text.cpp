/*
 * Converts texts between Windows-1252 bytes and UTF-8. One table serves both directions for the
 * bytes 0x80..0x9F: going to UTF-8 a byte indexes it, going back it is searched for the code
 * point; the other bytes equal their code points. CutToShortString chains the two conversions, so
 * its limit counts stored bytes and not UTF-8 bytes.
 */
#include "platform/Text.h"

#include <cstdint>

namespace vm {

namespace {

// Unicode code points of the bytes 0x80..0x9F in Windows-1252; undefined bytes map to themselves.
constexpr char16_t HighTable[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence; an invalid byte is taken as Windows-1252 on its own, so that
// texts that never were UTF-8 still come through.
uint32_t NextCodePoint(std::string_view s, std::size_t& i)
{
  const auto b0 = static_cast<uint8_t>(s[i]);
  // Checks the bounds before reading, so a sequence cut off at the end of the text counts as
  // invalid.
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0 && cont(1)) {
    uint32_t cp = ((b0 & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
    // Refuses overlong forms: C1 81 would decode to 0x41, so it falls through to the single-byte
    // reading below.
    if (cp >= 0x80) {
      i += 2;
      return cp;
    }
  } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    uint32_t cp = ((b0 & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
                  (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
    if (cp >= 0x800) {
      i += 3;
      return cp;
    }
  } else if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    uint32_t cp = ((b0 & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
                  ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) |
                  (static_cast<uint8_t>(s[i + 3]) & 0x3Fu);
    if (cp >= 0x10000) {
      i += 4;
      return cp;
    }
  }
  // Only one byte is consumed, so the bytes after it are decoded afresh. b0 is at least 0x80 here,
  // which keeps the table index in 0..31.
  ++i;
  return b0 >= 0xA0 ? b0 : HighTable[b0 - 0x80];
}

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes)
{
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80)
      out += c;
    else if (b < 0xA0)
      AppendUtf8(out, HighTable[b - 0x80]);
    else
      AppendUtf8(out, b);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8)
{
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // Stays when the search finds nothing.
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (HighTable[k] == cp) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    out += mapped;
  }
  return out;
}

std::string CutToShortString(std::string_view utf8)
{
  std::string bytes = Utf8ToCp1252(utf8);
  // One byte stands for one character here. A text that fits is returned untouched, so its
  // characters outside Windows-1252 survive; a cut text has '?' in their place.
  if (bytes.size() <= MaxShortStringLength)
    return std::string(utf8);
  bytes.resize(MaxShortStringLength);
  return Cp1252ToUtf8(bytes);
}

} // namespace vm
