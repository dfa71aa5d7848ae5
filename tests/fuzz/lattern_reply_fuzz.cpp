// The update checker's reply handling: the information file's lines and the saved page.
#include "companions/lattern/UpdateInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace vm::lattern;
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t index = 0;
  while (index < size) {
    const auto entry = ClassifyInfoLine(ReadBufferLine(text, index, size));
    IsValidHostName(entry.Value);
    IsValidPageRequest(entry.Value);
    IsNewerVersion(entry.Value, "5.21");
  }
  ExtractPage(text, size);
  return 0;
}
