/*
 * Checks the wave limits, the MIDI length calculation and the media player's course from Open
 * through Play to Stop or Close, with small files built in memory and written to a temporary
 * folder. Playback is measured against the steady clock, so the bounds leave room for a slow
 * machine and the waits give up after about 5 s. The failure tests use one player for all their
 * cases, so a failed Open must not spoil the next one.
 */
#include "Avi_support.h"
#include "TestSupport.h"
#include "platform/MediaPlayer.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace vm;
using namespace vmtest;

namespace {

// Milliseconds from since (taken before Play, so that a test thread held up after Play
// cannot shorten the figure) until the player stops; -1 after 5 s.
int64_t WaitUntilStopped(IMediaPlayer& p, std::chrono::steady_clock::time_point since)
{
  while (p.Mode() == mpPlaying) {
    if (std::chrono::steady_clock::now() - since > std::chrono::seconds(5))
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
      .count();
}

// One track at 96 ticks per quarter: a note for two quarters, the tempo doubling after the
// first: 500 ms + 250 ms.
Bytes SmallMidi()
{
  const Bytes track = Cat({Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, // tempo 500000
                           Bytes{0x00, 0x90, 60, 100},                       // note on
                           Bytes{0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},  // +96: tempo 250000
                           Bytes{0x60, 0x80, 60, 0},                         // +96: note off
                           Bytes{0x00, 0xFF, 0x2F, 0x00}});
  // The header gives format 0, one track and 96 ticks per quarter. The track size goes into the
  // last length byte alone, which is enough for 7 + 4 + 7 + 4 + 4 = 26 bytes; a track over 255
  // bytes would need the other length bytes too.
  return Cat({Text("MThd"), Bytes{0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, Text("MTrk"),
              Bytes{0, 0, 0, static_cast<uint8_t>(track.size())}, track});
}

// Descriptors the process holds now.
int OpenDescriptors()
{
  // System brings in the links that lead to pipes, sockets and devices, which Files alone would
  // leave out.
  return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

// A "fmt " chunk of 16 bytes.
Bytes WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits)
{
  Bytes f;
  // Each pair is a value and its width in bytes, written low byte first: a rate of 8000 (0x1F40)
  // becomes 40 1F 00 00. The fourth entry is the bytes per second, 44100 * 4 = 176400 for CD
  // quality.
  for (const auto& [value, size] : {std::pair<uint32_t, int>{tag, 2},
                                    {channels, 2},
                                    {rate, 4},
                                    {rate * blockAlign, 4},
                                    {blockAlign, 2},
                                    {bits, 2}})
    for (int i = 0; i < size; ++i)
      f.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return f;
}

} // namespace

TEST(MediaPlayer, WaveFilesAreCheckedAgainstTheLimitsFromTheirHeaders)
{
  struct TCase {
    const char* Name;
    Bytes Format;
    uint64_t DataBytes;
    bool Allowed;
    int64_t LengthMs;
  };
  // The length limit is inclusive: 600 bytes at one byte a second last exactly 600 s and pass,
  // while 8000 * 601 bytes at 8000 a second last 601 s and fail. Length is not the only limit,
  // since the eight-channel case also lasts 600 s and is refused. A zero rate, channel count or
  // block size must be refused as well.
  const std::vector<TCase> cases = {
      {"CD quality, ten minutes", WaveFormat(1, 2, 44100, 4, 16), 44100ull * 4 * 600, true, 600000},
      {"one sample a second", WaveFormat(1, 1, 1, 1, 8), 12000, false, 0},
      {"ten minutes at one sample a second", WaveFormat(1, 1, 1, 1, 8), 600, true, 600000},
      {"8 kHz, one second", WaveFormat(1, 1, 8000, 1, 8), 8000, true, 1000},
      {"longer than the limit", WaveFormat(1, 1, 8000, 1, 8), 8000ull * 601, false, 0},
      {"eight channels of floats at 48 kHz, ten minutes", WaveFormat(3, 8, 48000, 32, 32),
       48000ull * 32 * 600, false, 0},
      {"ADPCM counts two samples a byte", WaveFormat(2, 1, 8000, 256, 4), 4000, true, 1004},
      {"no rate", WaveFormat(1, 1, 0, 1, 8), 100, false, 0},
      {"no channels", WaveFormat(1, 0, 8000, 1, 8), 100, false, 0},
      {"no block size", WaveFormat(1, 1, 8000, 0, 8), 100, false, 0},
      {"format cut short", Bytes(12, 1), 100, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starting at -1 shows that a refusal writes 0 to the length instead of leaving it untouched.
    int64_t ms = -1;
    EXPECT_EQ(WaveLoadAllowed(c.Format.data(), c.Format.size(), c.DataBytes, 44100, 2, ms),
              c.Allowed);
    EXPECT_EQ(ms, c.LengthMs);
  }
}

TEST(MediaPlayer, FilesTooShortForASoundAreRefusedAndLeaveNothingOpen)
{
  QTemporaryDir dir;
  struct TCase {
    const char* Name;
    int Device;
    Bytes Content;
  };
  const std::vector<TCase> cases = {
      {"empty", dtWaveAudio, {}},
      {"RIFF alone", dtWaveAudio, Text("RIFF")},
      {"eleven bytes", dtWaveAudio, Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}},
      {"by extension", dtAutoSelect, Text("RIFF")},
      {"MIDI header cut", dtSequencer, Text("MThd")},
      {"AVI header cut", dtAVIVideo, Text("RIFF")},
  };
  TMediaPlayer p;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same file is rewritten for each case. Its .wav ending matters only to the dtAutoSelect
    // case; the others name their device.
    const std::string path = dir.filePath("short.wav").toStdString();
    WriteFileBytes(path, c.Content);
    p.SetDeviceType(c.Device);
    p.SetFileName(path);
    const int before = OpenDescriptors();
    // Repeating makes a leak plain: one descriptor lost per failed Open would raise the count by
    // 20.
    for (int i = 0; i < 20; ++i) {
      EXPECT_FALSE(p.Open());
      EXPECT_EQ(p.Error(), MediaErrorInvalidFile);
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST(MediaPlayer, WavePlaysInRealTimeAndReportsPosition)
{
  QTemporaryDir dir;
  const std::string wav = dir.filePath("a.wav").toStdString();
  WriteFileBytes(wav, MakeWav(8000, 2400)); // 300 ms
  TMediaPlayer p;
  p.SetDeviceType(dtWaveAudio);
  p.SetFileName(wav);
  EXPECT_EQ(p.Mode(), mpNotReady);
  ASSERT_TRUE(p.Open());
  EXPECT_EQ(p.Mode(), mpStopped);
  EXPECT_NEAR(static_cast<double>(p.Length()), 300, 2);
  const auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(p.Mode(), mpPlaying);
  const int64_t took = WaitUntilStopped(p, since);
  // The lower bound sits 50 ms under the sound's 300 ms to allow for timing slack. It also catches
  // the -1 that WaitUntilStopped returns when the player never stops.
  EXPECT_GE(took, 250);
  EXPECT_EQ(p.Position(), p.Length());
  // Stopping early keeps the position reached.
  const auto played = std::chrono::steady_clock::now();
  // Play after the end starts over. If the position stayed at the end, the loop below would finish
  // at once and the check for less than 300 would fail.
  ASSERT_TRUE(p.Play());
  // At most 500 waits of 10 ms, so a position that never moves fails the test after about 5 s
  // instead of hanging it.
  for (int i = 0; i < 500 && p.Position() < 90 && p.Mode() == mpPlaying; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(p.Stop());
  const auto stoppedAfter = std::chrono::steady_clock::now() - played;
  EXPECT_EQ(p.Mode(), mpStopped);
  EXPECT_GE(p.Position(), 90);
  // Short of the end unless a loaded machine let the whole sound pass before the stop.
  if (stoppedAfter < std::chrono::milliseconds(250)) {
    EXPECT_LT(p.Position(), 300);
  }
  EXPECT_TRUE(p.Close());
  EXPECT_EQ(p.Mode(), mpNotReady);
}

TEST(MediaPlayer, FailuresSetTheErrorCode)
{
  QTemporaryDir dir;
  const std::string junk = dir.filePath("junk.wav").toStdString();
  // The file exists, so the cases using it get past the not-found check and fail on their content.
  WriteFileBytes(junk, Text("not a sound"));
  struct TCase {
    const char* Name;
    int Device;
    std::string File;
    int Error;
  };
  const std::vector<TCase> cases = {
      {"empty name", dtWaveAudio, "", MediaErrorFileNotFound},
      {"missing file", dtWaveAudio, dir.filePath("none.wav").toStdString(), MediaErrorFileNotFound},
      {"not a sound", dtWaveAudio, junk, MediaErrorInvalidFile},
      {"not a MIDI file", dtSequencer, junk, MediaErrorInvalidFile},
      {"AVI without sound", dtAVIVideo, junk, MediaErrorInvalidFile},
  };
  TMediaPlayer p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    p.SetDeviceType(c.Device);
    p.SetFileName(c.File);
    EXPECT_FALSE(p.Open());
    EXPECT_EQ(p.Error(), c.Error);
    // Play on a player that is not open replaces the error left by Open, so Open's code has to be
    // read first.
    EXPECT_FALSE(p.Play());
    EXPECT_EQ(p.Error(), MediaErrorNotOpen);
    EXPECT_EQ(p.Mode(), mpNotReady);
  }
}

TEST(MediaPlayer, MidiLengthFollowsTempoAndPlays)
{
  const Bytes midi = SmallMidi();
  EXPECT_EQ(MidiDurationMs(midi.data(), midi.size()), 750);
  Bytes cut = midi;
  // This drops the 4-byte end event and the last 2 bytes of the note off. The track header still
  // promises 26 bytes but only 20 follow, and the duration is reported as -1 rather than as a
  // partial length.
  cut.resize(cut.size() - 6);
  EXPECT_EQ(MidiDurationMs(cut.data(), cut.size()), -1);

  QTemporaryDir dir;
  const std::string path = dir.filePath("tune.mid").toStdString();
  WriteFileBytes(path, midi);
  TMediaPlayer p;
  p.SetDeviceType(dtAutoSelect); // by the extension
  p.SetFileName(path);
  ASSERT_TRUE(p.Open());
  EXPECT_EQ(p.Length(), 750);
  const auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(p.Mode(), mpPlaying);
  EXPECT_GE(WaitUntilStopped(p, since), 700);
}

TEST(MediaPlayer, PlaysTheSoundOfAnAviFromItsStart)
{
  QTemporaryDir dir;
  const std::string wav = dir.filePath("a.wav").toStdString();
  const std::string avi = dir.filePath("v.avi").toStdString();
  WriteFileBytes(wav, MakeWav(8000, 4000)); // 500 ms, placed at 1 s (frame 10 at 10 fps)
  ASSERT_EQ(WriteTestAvi(avi, 16, 16, 20, 10, MakeFourCC('M', 'J', 'P', 'G'), wav, 10), AVIERR_OK);
  TMediaPlayer p;
  p.SetDeviceType(dtAVIVideo);
  p.SetFileName(avi);
  ASSERT_TRUE(p.Open());
  // The length counts from the start of the film, so the silence before the sound is included:
  // 1000 + 500 ms.
  EXPECT_NEAR(static_cast<double>(p.Length()), 1500, 5);
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(p.Mode(), mpPlaying);
  // Close is called while the sound is still playing and has to succeed without a Stop first.
  EXPECT_TRUE(p.Close());
}
