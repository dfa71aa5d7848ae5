/*
 * Writes small AVI files into a temporary folder, imports them into a scene and checks the frames,
 * timer interval and audio track that result. Both tests stop unless scene.Failed is 0 and the
 * list has the expected count, so no later check indexes an empty list.
 */
#include "engine/Scene.h"

#include "codecs/AviTest_support.h"
#include "engine/AviFrameSource.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace vm;
using namespace vmtest;

// A real AVI file, written by our own writer, goes through the AVI picture into a scene.
TEST(AviImport, RealFileBecomesATimedSprite)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "clip.avi");
  {
    TRawCompression raw;
    WriteAvi(path, {FrameColor(1), FrameColor(2), FrameColor(3)}, 10);
  }
  auto source = OpenAviImageSource(path);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->FrameCount(), 3);
  EXPECT_GT(source->VideoWidth(), 0);
  EXPECT_GT(source->FrameBitmapSize(source->FirstFrame()), 54);
  EXPECT_FALSE(source->HasAudio());
  EXPECT_FALSE(OpenAviImageSource(PathIn(dir, "missing.avi")));

  TVistamorScene scene;
  // Starts at a value the import has to replace: 10 frames a second give 1000 / 10 = 100 ms.
  scene.Timer.SetInterval(50);
  scene.ImportAnimation(path, 0, 3); // as the builder asks: from the first frame
  ASSERT_EQ(scene.Failed, 0);
  EXPECT_EQ(scene.Timer.Interval(), 100);
  ASSERT_EQ(scene.Sprites.Count(), 1);
  ASSERT_EQ(scene.Sprites[0]->Frames().Count(), 3);
  EXPECT_EQ(scene.Sprites[0]->Frames()[0]->Image->Pixel(1, 1), FrameColor(1));
  EXPECT_EQ(scene.Sprites[0]->Frames()[2]->Image->Pixel(1, 1), FrameColor(3));
}

TEST(AviImport, SoundOfTheFileBecomesATrackFromStepOne)
{
  QTemporaryDir dir;
  const std::string wav = PathIn(dir, "s.wav");
  const std::string path = PathIn(dir, "talk.avi");
  const Bytes sound = MakeWav(8000, 4000);
  {
    std::FILE* f = std::fopen(wav.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(sound.data(), 1, sound.size(), f);
    // Closing flushes the buffered bytes, so WriteAvi finds the whole sound when it opens the file
    // by name.
    std::fclose(f);
    TRawCompression raw;
    WriteAvi(path, {FrameColor(1), FrameColor(2)}, 10, wav, 0);
  }
  TVistamorScene scene;
  scene.ImportAnimation(path, 0, 2);
  ASSERT_EQ(scene.Failed, 0);
  ASSERT_EQ(scene.AudioFiles.Count(), 1);
  const TAudioFile& track = *scene.AudioFiles[0];
  // The track names the AVI itself, not the WAV its sound came from.
  EXPECT_EQ(track.FileName, path);
  EXPECT_EQ(track.DeviceType, 1);
  ASSERT_EQ(track.Ranges.Count(), 1);
  EXPECT_EQ(track.Ranges[0]->StartStep, 1);
  // With no stop step, the sound plays on to its end.
  EXPECT_EQ(track.Ranges[0]->StopEnabled, 0);

  // Only index 0 exists here, so 5 must leave the track in place.
  scene.DeleteAudioFile(5); // out of range: nothing
  EXPECT_EQ(scene.AudioFiles.Count(), 1);
  scene.DeleteAudioFile(0);
  EXPECT_EQ(scene.AudioFiles.Count(), 0);
  EXPECT_NE(scene.AddAudioFile(), nullptr);
  EXPECT_EQ(scene.AudioFiles.Count(), 1);
}
