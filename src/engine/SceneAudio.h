#pragma once

#include <cstdint>

namespace vm {

class IMediaPlayer;

// What the scene's player needs of one audio track: the playing mark and the per-tick call
// that starts or stops the track's sound on the scene's media player. The audio track class
// implements it; the scene owns its tracks through it.
class TSceneAudioTrack {
public:
  virtual ~TSceneAudioTrack() = default;
  virtual bool IsPlaying() const = 0;
  virtual void SetPlaying(bool playing) = 0;
  // Never raises.
  virtual void PlayStep(int32_t step, IMediaPlayer* player) = 0;
};

} // namespace vm
