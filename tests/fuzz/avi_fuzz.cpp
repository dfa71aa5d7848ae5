// Damaged or hostile AVI and WAVE bytes: the reader, the frame decoder and the sample reads
// must fail cleanly. The same bytes also go through the MIDI length reader.
#include "platform/AviCodec.h"
#include "platform/AviReader.h"
#include "platform/MediaPlayer.h"

#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace vm;
  MidiDurationMs(data, size);
  TAviReader reader;
  if (reader.Open(MakeAviMemorySource(data, size)) != AVIERR_OK)
    return 0;
  TAviChunkRef disp;
  std::vector<uint8_t> bytes;
  if (reader.FindDataChunk(MakeFourCC('D', 'I', 'S', 'P'), disp))
    reader.ReadChunk(disp, bytes);
  for (std::size_t i = 0; i < reader.Streams().size(); ++i) {
    const auto& s = reader.Streams()[i];
    for (std::size_t k = 0; k < s.Chunks.size() && k < 4; ++k)
      reader.ReadChunk(s.Chunks[k], bytes);
    if (s.Info.Type != streamtypeVIDEO)
      continue;
    for (int want : {0, 24}) {
      TAviVideoDecoder decoder;
      if (decoder.Open(reader, i, want) != AVIERR_OK)
        continue;
      for (int32_t n : {0, 1, 2, 1, 7})
        decoder.Decode(n, bytes);
    }
  }
  return 0;
}
