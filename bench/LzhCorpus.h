#pragma once

// A fixed, generated mixed corpus for the LZH benchmarks, the same in every build: a third
// text, a third structured binary (tables of little-endian records, as in program files and
// scene bodies), a third bytes with no structure left (already-compressed data).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lzhbench {

inline std::vector<uint8_t> MixedCorpus(std::size_t size)
{
  std::vector<uint8_t> c;
  c.reserve(size);
  uint32_t x = 3;
  const auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  static const char* words[] = {"sprite ", "scene ", "frame ",  "motion ", "the ",     "bounce ",
                                "of ",     "and ",   "colour ", "\r\n",    "palette ", "42 "};
  while (c.size() < size / 3) {
    const std::string w = words[next() % 12];
    c.insert(c.end(), w.begin(), w.end());
  }
  // Records of 16 bytes: a counter, a small code, a pointer-like value, flags.
  for (uint32_t i = 0; c.size() < 2 * size / 3; ++i) {
    const uint32_t fields[4] = {i, next() % 40, 0x00400000u + (next() % 4096) * 16,
                                (next() % 8 == 0) ? next() : 0u};
    for (uint32_t f : fields)
      for (int k = 0; k < 4; ++k)
        c.push_back(static_cast<uint8_t>(f >> (8 * k)));
  }
  while (c.size() < size)
    c.push_back(static_cast<uint8_t>(next()));
  c.resize(size);
  return c;
}

// Text alone: words of varied length and frequency in sentences and lines, as in help texts and
// scene notes.
inline std::vector<uint8_t> TextCorpus(std::size_t size)
{
  std::vector<uint8_t> c;
  c.reserve(size);
  uint32_t x = 11;
  const auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  static const char* words[] = {
      "the",        "sprite",  "moves",     "along",  "its",         "path",    "and",
      "bounces",    "off",     "edges",     "of",     "scene",       "each",    "frame",
      "shows",      "a",       "picture",   "with",   "transparent", "colour",  "when",
      "player",     "reaches", "last",      "step",   "it",          "starts",  "again",
      "from",       "first",   "animation", "window", "sound",       "plays",   "while",
      "background", "is",      "drawn",     "once",   "only",        "changed", "areas"};
  constexpr std::size_t n = sizeof words / sizeof words[0];
  int inSentence = 0, inLine = 0;
  while (c.size() < size) {
    // Frequent words early in the table: the square of a uniform pick leans toward 0.
    const uint32_t r = next() % 1024;
    std::string w = words[(r * r / 1024) * n / 1024];
    if (inSentence == 0)
      w[0] = static_cast<char>(w[0] - 'a' + 'A');
    c.insert(c.end(), w.begin(), w.end());
    inLine += static_cast<int>(w.size()) + 1;
    if (++inSentence > 6 + static_cast<int>(next() % 10)) {
      c.push_back('.');
      inSentence = 0;
    }
    if (inLine > 70) {
      c.push_back('\r');
      c.push_back('\n');
      inLine = 0;
    } else {
      c.push_back(' ');
    }
  }
  c.resize(size);
  return c;
}

// 24-bit BMP file images one after the other: photo-like pictures (smooth shading with noise)
// and drawn ones (flat areas, lines and a few colours), as the frames of scene bodies.
inline std::vector<uint8_t> PictureCorpus(std::size_t size)
{
  std::vector<uint8_t> c;
  c.reserve(size + (1 << 20));
  uint32_t x = 5;
  const auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  const auto put = [&c](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
      c.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  for (int picture = 0; c.size() < size; ++picture) {
    const int w = 160 + static_cast<int>(next() % 320), h = 120 + static_cast<int>(next() % 240);
    const int stride = (w * 3 + 3) & ~3;
    // File header, then the 40-byte info header.
    put('B' | ('M' << 8), 2);
    put(static_cast<uint32_t>(54 + stride * h), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(w), 4);
    put(static_cast<uint32_t>(h), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<uint32_t>(stride * h), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    const bool photo = picture % 2 == 0;
    const uint32_t a = next(), b = next();
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        if (photo) {
          const int noise = static_cast<int>(next() % 9) - 4;
          c.push_back(static_cast<uint8_t>((col * 255 / w + noise + static_cast<int>(a)) & 0xFF));
          c.push_back(static_cast<uint8_t>((row * 255 / h + noise) & 0xFF));
          c.push_back(static_cast<uint8_t>(((col + row) / 2 + noise + static_cast<int>(b)) & 0xFF));
        } else {
          const bool line = (col % 40) == 0 || (row % 30) == 0;
          const uint32_t area = ((col / 53) + (row / 37) * 3 + a) % 5;
          const uint32_t colour = line ? 0 : (area * 0x3F1F7Fu + b) & 0xFFFFFF;
          put(colour, 3);
        }
      }
      for (int pad = w * 3; pad < stride; ++pad)
        c.push_back(0);
    }
  }
  c.resize(size);
  return c;
}

// Bytes with no structure: already packed data.
inline std::vector<uint8_t> RandomCorpus(std::size_t size)
{
  std::vector<uint8_t> c(size);
  uint32_t x = 17;
  for (auto& b : c) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return c;
}

} // namespace lzhbench
