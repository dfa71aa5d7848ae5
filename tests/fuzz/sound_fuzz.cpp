// Sound files as the builder hands them to the mixer: the first byte picks the device (wave
// audio, chosen by a ".wav" name, MIDI, the sound of an AVI), the rest is the file. Opening,
// playing and closing must fail cleanly or stay within the sound limits.
#include "platform/MediaPlayer.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static QTemporaryDir* dir = [] {
    // Sounds play on a driver that needs no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return new QTemporaryDir;
  }();
  if (size == 0)
    return 0;
  static const int devices[] = {vm::dtWaveAudio, vm::dtAutoSelect, vm::dtSequencer, vm::dtAVIVideo};
  const int device = devices[data[0] % 4];
  const std::string path = dir->filePath("sound.wav").toStdString();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 1)
      std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  vm::TMediaPlayer player;
  player.SetDeviceType(device);
  player.SetFileName(path);
  if (player.Open()) {
    player.Play();
    player.Position();
    player.Stop();
  }
  player.Close();
  return 0;
}
