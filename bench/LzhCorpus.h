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

} // namespace lzhbench
