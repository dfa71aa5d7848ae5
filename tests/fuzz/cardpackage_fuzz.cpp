// Runs the card stub's package reader over the input as if it were the stub's own file: the
// check must hold for everything the unpacking then reads, and no block may exceed the buffers.
#include "companions/postling_parcelo/CardPackage.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vm::TReadOnlyMemoryStream own(data, static_cast<int64_t>(size));
  if (!vm::CheckCardPackage(own))
    return 0;
  std::size_t total = 0;
  vm::UnpackCardPackage(
      own,
      [&](const uint8_t*, std::size_t n) {
        if (n == 0 || n > static_cast<std::size_t>(vm::CardBufferSize))
          std::abort();
        total += n;
        return true;
      },
      [](int percent) {
        if (percent < 0 || percent > 100)
          std::abort();
      });
  return 0;
}
