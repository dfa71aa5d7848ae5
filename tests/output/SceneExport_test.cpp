// Pictures straight from the scene: the capture into an image list and the scene's AVI with its
// sound; the scene is given back as it was whatever happens.

#include "output/SceneExport.h"

#include "engine/AudioFile.h"
#include "engine/MotionMath.h"
#include "engine/SceneFixtures_support.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/Cancel.h"
#include "output/RawAvi_support.h"
#include "platform/Avi_support.h"
#include "platform/Exceptions.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace vmtest;

TBitmap Square(TColor colour)
{
  return vmtest::Picture(8, 8,
                         [colour](int x, int y) { return x == 0 && y == 0 ? clLime : colour; });
}

struct TState {
  int32_t Step;
  TBitmap* Output;
  uint8_t Sound;
  bool operator==(const TState&) const = default;
};

TState StateOf(const TVistamorScene& scene)
{
  return {scene.CurrentStep, scene.OutputBitmap, scene.SoundOn};
}

class SceneExportTest : public testing::Test {
protected:
  void TearDown() override { SetPhysicalMemoryForTests(0); }
  // A scene of w x h with a red square moving right along row 10, 4 pixels a step, played to
  // step 4 with the sound on.
  void MakeScene(int w, int h)
  {
    PrepareScene(Scene, w, h, Output);
    TSprite* s = AddPictureSprite(Scene, RedSquare, 1, clLime);
    s->Motion->AddStepWithParams(LinearFrom(0, 10, w - 8, 10, 4), s);
    Scene.StepsPerPass = 100;
    Scene.TimerInterval = 100;
    for (int i = 0; i < 3; ++i)
      Scene.TimerTick(nullptr);
    Scene.SoundOn = 1;
  }
  std::string Path(const char* name) const { return vmtest::PathIn(Dir, name); }
  // A track of the scene with one range from step start.
  void AddTrack(const std::string& file, int32_t start)
  {
    TAudioFile* track = Scene.AddAudioFile();
    track->FileName = file;
    track->AddRange(start, 0, 0);
  }

  QTemporaryDir Dir;
  TVistamorScene Scene;
  TBitmap Output;
  TBitmap RedSquare = Square(clRed);
  vmtest::TRawAviScope Raw;
};

// At full size the first image is the whole scene and the others the changed rectangles; at
// half the size every image is that rectangle halved, its place rounded, and never empty.
TEST_F(SceneExportTest, CaptureTakesChangedRectanglesScaledToTheExportSize)
{
  MakeScene(800, 600);
  const TState before = StateOf(Scene);
  TCaptureOptions options;
  options.ImageCount = 4;
  TSetOfBitmaps full;
  CaptureSceneImages(Scene, options, full, {});
  EXPECT_EQ(StateOf(Scene), before);
  ASSERT_EQ(full.Count(), 4);
  EXPECT_EQ(full[0]->Bitmap->Width(), 800);
  EXPECT_EQ(full[0]->Bitmap->Height(), 600);
  EXPECT_EQ(full[0]->Delay, 10);
  // The second image covers where the square was in the first image and where it is now.
  int was = -1;
  for (int x = 799; x >= 0; --x)
    if ((full[0]->Bitmap->Pixel(x, 14) & 0xFFFFFF) == clRed)
      was = x;
  EXPECT_EQ(full[1]->Left, was);
  EXPECT_EQ(full[1]->Top, 10);
  EXPECT_EQ(full[1]->Bitmap->Width(), 12);
  EXPECT_EQ(full[1]->Bitmap->Height(), 8);
  EXPECT_EQ(full[1]->Bitmap->Pixel(11, 4) & 0xFFFFFF, clRed);

  options.ExportWidth = 400;
  options.ExportHeight = 300;
  TSetOfBitmaps half;
  CaptureSceneImages(Scene, options, half, {});
  ASSERT_EQ(half.Count(), 4);
  EXPECT_EQ(half[0]->Bitmap->Width(), 400);
  EXPECT_EQ(half[0]->Bitmap->Height(), 300);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(half[i]->Left, RoundInt(full[i]->Left / 2.0));
    EXPECT_EQ(half[i]->Top, RoundInt(full[i]->Top / 2.0));
    EXPECT_EQ(half[i]->Bitmap->Width(), RoundInt(full[i]->Bitmap->Width() / 2.0));
    EXPECT_EQ(half[i]->Bitmap->Height(), RoundInt(full[i]->Bitmap->Height() / 2.0));
  }
  // Without the optimisation every image is the whole (scaled) scene.
  options.Optimize = false;
  CaptureSceneImages(Scene, options, half, {});
  for (const auto& item : half)
    EXPECT_EQ(item->Bitmap->Width() * 1000 + item->Bitmap->Height(), 400300);
  // A one-pixel change scaled down is still a picture.
  options.Optimize = true;
  options.ExportWidth = 8;
  options.ExportHeight = 6;
  CaptureSceneImages(Scene, options, half, {});
  for (const auto& item : half)
    EXPECT_GE(std::min(item->Bitmap->Width(), item->Bitmap->Height()), 1);
  EXPECT_EQ(StateOf(Scene), before);
}

TEST_F(SceneExportTest, StepsWhereNothingMovesLengthenTheImageBefore)
{
  PrepareScene(Scene, 40, 30, Output);
  Scene.TimerInterval = 50;
  TSprite* s = AddPictureSprite(Scene, RedSquare, 1, clLime);
  s->Motion->AddStepWithParams(FixedAt(5, 5), s);
  TCaptureOptions options;
  options.ImageCount = 3;
  TSetOfBitmaps list;
  CaptureSceneImages(Scene, options, list, {});
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0]->Delay, 15); // three steps of 5 hundredths
}

TEST_F(SceneExportTest, CaptureRefusesWhatWouldNotFitInAQuarterOfMemory)
{
  MakeScene(100, 50);
  SetPhysicalMemoryForTests(4 * 100 * 50 * 3 * 10 - 4); // ten images just do not fit
  EXPECT_EQ(CaptureMemoryRefusal(10, 100, 50),
            "There is not enough memory for 10 images of 100 x 50 pixels.");
  EXPECT_EQ(CaptureMemoryRefusal(9, 100, 50), "");
  TSetOfBitmaps list;
  list.Add(std::make_unique<TSetOfBitmapsItem>());
  const TState before = StateOf(Scene);
  TCaptureOptions options;
  options.ImageCount = 10;
  EXPECT_THROW(CaptureSceneImages(Scene, options, list, {}), Exception);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(StateOf(Scene), before);
}

// Two WAV tracks and a MIDI track: the first WAV goes into the file at its step, the others are
// named in the warning.
TEST_F(SceneExportTest, SceneAviWritesOneWavAtItsStepAndListsTheOtherTracks)
{
  MakeScene(64, 32);
  WriteFileBytes(Path("a.wav"), MakeWav(8000, 800)); // 0.1 s: one step
  WriteFileBytes(Path("b.wav"), MakeWav(8000, 800));
  WriteFileBytes(Path("c.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
  AddTrack(Path("a.wav"), 3);
  AddTrack(Path("c.mid"), 4);
  AddTrack(Path("b.wav"), 5);
  const TState before = StateOf(Scene);
  TSceneAviOptions options;
  options.StepCount = 12;
  options.Width = 32;
  options.Height = 16;
  options.Comment = "scene\r\n";
  std::vector<std::pair<int32_t, int32_t>> heard;
  const TSceneAviResult result = WriteSceneAvi(
      Scene, Path("scene.avi"), options, [&](int32_t d, int32_t t) { heard.emplace_back(d, t); });
  EXPECT_TRUE(result.Written);
  EXPECT_EQ(result.SoundsNotWritten, (std::vector<std::string>{Path("c.mid"), Path("b.wav")}));
  EXPECT_EQ(StateOf(Scene), before);
  EXPECT_EQ(heard.front(), std::make_pair(0, 11));
  EXPECT_EQ(heard.back(), std::make_pair(1, 1));
  const TProbe probe = Probe(Path("scene.avi"));
  EXPECT_EQ(probe.VideoFrames, 12);
  EXPECT_DOUBLE_EQ(probe.FrameRate, 10.0);
  EXPECT_EQ(probe.Width, 32);
  EXPECT_EQ(probe.Height, 16);
  EXPECT_TRUE(probe.HasAudio);
  EXPECT_NEAR(probe.AudioStart, 0.2, 0.001); // step 3 of a film from step 1
  EXPECT_EQ(SoundsNotWrittenText({"x.mid", "y.wav"}),
            "The following audio files were not written:\r\rx.mid\ry.wav\r\rbecause only one file "
            "can be written and it must has WAV format.");
}

// A film from step 6 starts with step 6 at time 0 and its sound in step.
TEST_F(SceneExportTest, SceneAviFromALaterStepStartsAtTimeZero)
{
  MakeScene(64, 32);
  WriteFileBytes(Path("a.wav"), MakeWav(8000, 800));
  AddTrack(Path("a.wav"), 8);
  TSceneAviOptions options;
  // Seeking to step 1 or 2 both start with the first step drawn after a rewind, which seeking
  // counts as step 2.
  options.FirstStep = 2;
  options.StepCount = 10;
  options.Width = 64;
  options.Height = 32;
  ASSERT_TRUE(WriteSceneAvi(Scene, Path("all.avi"), options, {}).Written);
  EXPECT_NEAR(Probe(Path("all.avi")).AudioStart, 0.6, 0.001);
  options.FirstStep = 6;
  options.StepCount = 4;
  ASSERT_TRUE(WriteSceneAvi(Scene, Path("late.avi"), options, {}).Written);
  const TProbe late = Probe(Path("late.avi"));
  EXPECT_EQ(late.VideoFrames, 4);
  EXPECT_NEAR(late.AudioStart, 0.2, 0.001);
  // Frame 0 of the late film is step 6: frame 4 of the one from step 2.
  TOpened all(Path("all.avi"));
  TOpened part(Path("late.avi"));
  EXPECT_EQ(part.Frame(0), all.Frame(4));
  EXPECT_EQ(part.Frame(3), all.Frame(7));
  EXPECT_NE(part.Frame(0), all.Frame(3));
}

TEST_F(SceneExportTest, SceneAviCancelledOrFailedLeavesTheOldFileAndTheScene)
{
  MakeScene(64, 32);
  WriteFileBytes(Path("scene.avi"), {'o', 'l', 'd'});
  const TState before = StateOf(Scene);
  TSceneAviOptions options;
  options.StepCount = 8;
  const TSceneAviResult result =
      WriteSceneAvi(Scene, Path("scene.avi"), options, [](int32_t done, int32_t) {
        if (done == 3)
          CancelRequested = 1;
      });
  EXPECT_FALSE(result.Written);
  EXPECT_EQ(ReadFileBytes(Path("scene.avi")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_EQ(StateOf(Scene), before);
  // A folder that cannot hold the file.
  WriteFileBytes(Path("plain"), {'x'});
  EXPECT_ANY_THROW(WriteSceneAvi(Scene, Path("plain") + "/scene.avi", options, {}));
  EXPECT_EQ(StateOf(Scene), before);
}

} // namespace
} // namespace vm
