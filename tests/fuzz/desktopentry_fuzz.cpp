// Reads the input as a Startup entry's text and takes the program its Exec line starts.
#include "companions/vantrel/StartupEntries.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string program = vm::DesktopEntryProgram(text);
  if (program.size() > size)
    std::abort();
  return 0;
}
