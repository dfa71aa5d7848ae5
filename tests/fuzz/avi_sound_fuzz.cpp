// Damaged or hostile sound tracks of AVI and WAVE files: the stream's format (with the codec's
// extra data) and its chunks go to the audio decoder and the resampler, which must fail
// cleanly and stay within the sound's length limit.
#include "platform/AviReader.h"
#include "platform/MediaPlayer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> pcm;
  vm::DecodeAviSound(vm::MakeAviMemorySource(data, size), 8000, 2, pcm);
  return 0;
}
