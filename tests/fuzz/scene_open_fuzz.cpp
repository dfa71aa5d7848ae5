// The builder's side of opening a scene: the scene stream read with a media player, so that
// its tracks are written out as sound files and its embedded AVI files as copies, then every
// track opened once on the player as the sound list does, and a few steps played and drawn.
// Nothing may crash, pass the limits, or leave files behind once the scene is gone.
#include "FuzzApplication.h"
#include "engine/AudioFile.h"
#include "engine/Scene.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vmfuzz::FuzzApplication();

  QTemporaryDir sounds;
  vm::TMediaPlayer player;
  {
    vm::TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
    vm::TVistamorScene_VM scene;
    scene.MediaPlayer = &player;
    scene.TempFolder = sounds.path().toStdString();
    scene.LoadFromStream(in);
    if (!scene.Failed) {
      // Each track played once: its sound is written out then, and not before.
      for (int i = 0; i < scene.AudioFiles.Count(); ++i) {
        vm::TAudioFile& track = *scene.AudioFiles[i];
        const std::string file = track.PlayFileName();
        if (file.empty())
          continue;
        player.SetDeviceType(track.DeviceType);
        player.SetFileName(file);
        player.Open();
        player.Close();
      }
      const int64_t pixels = int64_t{scene.Width} * scene.Height;
      if (pixels > 0 && pixels <= 1 << 20) {
        vm::TBitmap output(scene.Width, scene.Height, vm::pf32bit);
        scene.OutputBitmap = &output;
        for (int step = 0; step < 3; ++step)
          scene.TimerTick(nullptr);
        scene.OutputBitmap = nullptr;
      }
    }
    player.Close();
  }
  // The scene is gone, and its sound files with it.
  if (!QDir(sounds.path()).isEmpty())
    std::abort();
  return 0;
}
