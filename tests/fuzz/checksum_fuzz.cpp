// The checksum test of a file on arbitrary bytes; then the same bytes with a trailer appended
// must test as sound.
#include "engine/utils/Checksum.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static vm::TRecordingMessageBox boxes;
  static vm::TScopedMessageBoxHandler handler(&boxes);
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("checksum_fuzz_" + std::to_string(getpid())))
          .string();
  boxes.Shown.clear();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vm::CheckFileChecksum(path, 1);
  if (!vm::AppendChecksumTrailer(path) || !vm::CheckFileChecksum(path, 1))
    std::abort();
  std::filesystem::remove(path);
  return 0;
}
