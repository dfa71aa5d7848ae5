#pragma once

// The media player component the scene and the builder play sounds through: a device type,
// a file name, Open / Play / Stop / Close, the mode, position and length in milliseconds and
// the error code of the last command. Commands never throw: a failure sets Error() (0 = the
// last command worked) and returns false; callers that "ignore errors" just carry on.
//
// TMediaPlayer plays on SDL2_mixer: wave audio and the other formats the mixer reads, MIDI
// through FluidSynth, and the sound track of an AVI file decoded with libavcodec. It keeps its
// own clock, so position and length are known for MIDI too and a machine without a sound card
// (the dummy audio driver) still plays in real time. TRecordingMediaPlayer stands in for it in
// tests of the code that drives a player.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TAviByteSource;

// Device types, with the values the scene files store.
enum TMPDeviceTypes : int {
  dtAutoSelect = 0, // chosen by the file's extension
  dtAVIVideo = 1,   // the sound of an AVI file
  dtSequencer = 9,  // MIDI
  dtWaveAudio = 12,
};

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

// Error codes (the player's numbering).
enum : int {
  MediaErrorNone = 0,
  MediaErrorHardware = 262,     // no sound output could be opened
  MediaErrorFileNotFound = 275, // also for an empty file name
  MediaErrorNotOpen = 276,      // Play or Stop before Open
  MediaErrorInvalidFile = 296,  // the file is not a sound the device can play
};

class IMediaPlayer {
public:
  virtual ~IMediaPlayer() = default;

  void SetDeviceType(int type) { Device = type; }
  int DeviceType() const { return Device; }
  void SetFileName(const std::string& name) { File = name; }
  const std::string& FileName() const { return File; }
  int Error() const { return ErrorCode; }

  // Opening closes what was open before (and so stops its sound).
  virtual bool Open() = 0;
  // Plays the open sound from its start.
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  virtual bool Close() = 0;
  virtual TMPModes Mode() = 0;
  virtual int64_t Position() = 0; // milliseconds
  virtual int64_t Length() = 0;   // milliseconds

protected:
  bool Fail(int code)
  {
    ErrorCode = code;
    return false;
  }
  bool Succeed()
  {
    ErrorCode = MediaErrorNone;
    return true;
  }

  int Device = dtAutoSelect;
  std::string File;
  int ErrorCode = MediaErrorNone;
};

class TMediaPlayer : public IMediaPlayer {
public:
  TMediaPlayer();
  ~TMediaPlayer() override;
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;

  bool Open() override;
  bool Play() override;
  bool Stop() override;
  bool Close() override;
  TMPModes Mode() override;
  int64_t Position() override;
  int64_t Length() override;

private:
  // Decodes a sound that Open only checked; false when it cannot be played.
  bool Load();

  struct TSound;
  std::unique_ptr<TSound> Sound;
};

// Records the commands it gets ("Open 12 name", "Play", "Stop", "Close") and plays nothing.
// A test decides when the sound ends (FinishPlaying) and which commands fail.
class TRecordingMediaPlayer : public IMediaPlayer {
public:
  bool Open() override;
  bool Play() override;
  bool Stop() override;
  bool Close() override;
  TMPModes Mode() override { return Opened ? (Playing ? mpPlaying : mpStopped) : mpNotReady; }
  int64_t Position() override { return PositionMs; }
  int64_t Length() override { return LengthMs; }

  void FinishPlaying() { Playing = false; }

  std::vector<std::string> Calls;
  bool FailOpen = false;
  bool FailPlay = false;
  int64_t LengthMs = 1000;
  int64_t PositionMs = 0;

private:
  bool Opened = false;
  bool Playing = false;
};

// Duration of a standard MIDI file in milliseconds, following its tempo changes; -1 when the
// bytes are not a MIDI file that can be read to its end.
int64_t MidiDurationMs(const uint8_t* data, std::size_t size);

// Whether the mixer may load a wave file of this "fmt " chunk and data size whole, converting
// it to the output's rate and channels: false for what cannot be a sound, is longer than the
// length limit or would take more memory than one file may. lengthMs gets the sound's length.
bool WaveLoadAllowed(const uint8_t* format, std::size_t formatSize, uint64_t dataBytes, int outRate,
                     int outChannels, int64_t& lengthMs);

// The sound track of an AVI file as interleaved signed 16-bit samples at the given rate and
// channel count, with silence before it when the track starts late. False when the file has
// no sound that can be decoded.
bool DecodeAviSound(const std::string& path, int rate, int channels, std::vector<uint8_t>& pcm);
bool DecodeAviSound(std::unique_ptr<TAviByteSource> source, int rate, int channels,
                    std::vector<uint8_t>& pcm);

} // namespace vm
