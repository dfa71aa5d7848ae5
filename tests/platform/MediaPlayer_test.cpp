#include "Avi_support.h"
#include "TestSupport.h"
#include "platform/MediaPlayer.h"

#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace vm;
using namespace vmtest;

namespace {

// Waits until the player stops; the time it took, or -1 when it did not stop within 5 s.
int64_t WaitUntilStopped(IMediaPlayer& p)
{
  const auto start = std::chrono::steady_clock::now();
  while (p.Mode() == mpPlaying) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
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
  return Cat({Text("MThd"), Bytes{0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, Text("MTrk"),
              Bytes{0, 0, 0, static_cast<uint8_t>(track.size())}, track});
}

} // namespace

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
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(p.Mode(), mpPlaying);
  const int64_t took = WaitUntilStopped(p);
  EXPECT_GE(took, 250);
  EXPECT_EQ(p.Position(), p.Length());
  // Stopping early keeps the position reached.
  const auto played = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Play());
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
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(p.Mode(), mpPlaying);
  EXPECT_GE(WaitUntilStopped(p), 700);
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
  EXPECT_NEAR(static_cast<double>(p.Length()), 1500, 5);
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(p.Mode(), mpPlaying);
  EXPECT_TRUE(p.Close());
}
