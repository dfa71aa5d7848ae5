// Palette files come from users and the net: any bytes must read without harm.
#include "engine/imaging/CreatePalette.h"
#include "platform/Streams.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vm::TReadOnlyMemoryStream s(data, static_cast<int64_t>(size));
  vm::TLogPalette p;
  vm::ReadPaletteFile(s, p);
  return p.NumEntries <= 256 ? 0 : 1;
}
