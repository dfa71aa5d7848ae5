#include "engine/Moving.h"

#include "MotionFakes_support.h"
#include "TestSupport.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

// The step tables read best one case or field group per line; the formatter would put each
// designated field on a line of its own.
// clang-format off

using namespace vm;
using vmtest::FakeScene;

namespace {

// Restores the format globals whatever a test does.
struct VersionGuard {
  ~VersionGuard()
  {
    SceneWriteVersion = CurrentSceneVersion;
    SceneReadVersion = CurrentSceneVersion;
    UndoStreaming = false;
  }
};

// A motion record of the current version with one Fixed step, worked out by hand.
const char* const FixedStepRecord =
    "01 00 00 00"                         // step count
    "03 00 00 00"                         // Kind: Fixed
    "87 00 00 00 00 48  86 00 00 00 00 20" // X1 100.0, Y1 40.0
    "87 00 00 00 00 48  86 00 00 00 00 20" // X2 100.0, Y2 40.0
    "87 00 00 00 00 48  86 00 00 00 00 20" // StartX 100.0, StartY 40.0
    "1E 00 00 00"                         // Angle 30
    "81 00 00 00 00 00  81 00 00 00 00 00" // StartSpeed 1.0, FinishSpeed 1.0
    "80 00 00 00 00 00  80 00 00 00 00 00" // StartScaleX 0.5, FinishScaleX 0.5
    "81 00 00 00 00 00  82 00 00 00 00 A0" // StartScaleY 1.0, FinishScaleY -2.5
    "FF FF FF FF"                         // StaySteps -1
    "01 00 00 00"                         // ObjectCount 1
    "87 00 00 00 00 48"                   // Level 100.0
    "0E 01 00 00"                         // DropAngle 270
    "01"                                  // Hidden
    "0A 00 00 00"                         // AppearanceDelay 10
    "64 00 00 00 64 00 00 00"             // StartLevel, FinishLevel 100
    "00"                                  // ExtraFlag
    "08 00 00 00 08 00 00 00 32 00 00 00 32 00 00 00 06 00 00 00" // ExtraValues
    "06 00 00 00 06 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00"
    "FF FF FF FF"                         // RepeatCount -1
    "01 01"                               // PositionUnits, SpeedUnits: pixels
    "00 05 00 00 00 FA FF FF FF 00"       // RelativeUnits 0, RelativeX 5, RelativeY -6, Stretch 0
    "01";                                 // ProportionalStretch

} // namespace

TEST(MotionRecord, HandBuiltRecordReadsAndWritesBack)
{
  VersionGuard guard;
  const std::vector<uint8_t> bytes = vmtest::Hex(FixedStepRecord);
  ASSERT_EQ(bytes.size(), 173u);
  FakeScene scene(200, 100);
  TMoving m(&scene);
  TMemoryStream in(bytes);
  m.ReadFromStream(in, nullptr);
  EXPECT_EQ(in.Remaining(), 0);

  ASSERT_EQ(m.Steps.Count(), 1);
  const TMovingStep& s = *m.Steps[0];
  EXPECT_EQ(s.Kind, mkFixed);
  EXPECT_EQ(s.X1, 100.0);
  EXPECT_EQ(s.Y2, 40.0);
  EXPECT_EQ(s.StartScaleX, 0.5);
  EXPECT_EQ(s.FinishScaleY, -2.5);
  EXPECT_EQ(s.StaySteps, -1);
  EXPECT_EQ(s.Level, 100.0);
  EXPECT_EQ(s.Hidden, 1);
  EXPECT_EQ(s.ExtraValues[2], 50);
  EXPECT_EQ(m.RepeatCount, -1);
  EXPECT_EQ(m.PositionUnits, 1);
  EXPECT_EQ(m.RelativeUnits, 0);
  EXPECT_EQ(m.RelativeX, 5);
  EXPECT_EQ(m.RelativeY, -6);
  EXPECT_EQ(m.ProportionalStretch, 1);
  // The step is prepared in the record's own pixel units, not in the percent units the
  // motion had before reading (which would give (200, 40)).
  EXPECT_EQ(s.StartPosX, 100);
  EXPECT_EQ(m.PositionX, 100);
  EXPECT_EQ(m.PositionY, 40);

  TMemoryStream out;
  m.WriteToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);
}

TEST(MotionRecord, EveryVersionRoundTrips)
{
  VersionGuard guard;
  // Sizes: step 87 bytes, + 4 DropAngle from 10, + 12 Y scales and 49 levels/extras from 13;
  // motion 4 + steps + 4, + 2 units from 2, + 10 relative point from 6, + 1 from 7.
  const struct {
    int32_t Version;
    int64_t Size;
  } cases[] = {{1, 95},  {2, 97},   {5, 97},   {6, 107},  {7, 108},
               {9, 108}, {10, 112}, {12, 112}, {13, 173}, {16, 173}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    TMoving m(nullptr);
    m.SetPositionUnits(1);
    m.SetSpeedUnits(1);
    m.SetRelativeUnits(0);
    m.SetRelativeX(7);
    m.SetStretchToScreen(1);
    m.SetProportionalStretch(1);
    m.RepeatCount = 3;
    m.AddStepWithParams({.Kind = mkLinear, .X1 = 1.5, .Y1 = -2, .X2 = 300, .Y2 = 0.25,
                         .StartX = 1.5, .StartY = -2, .Angle = 45, .StartSpeed = 3,
                         .FinishSpeed = 4, .StartScaleX = 0.5, .FinishScaleX = 2,
                         .StartScaleY = 0.75, .FinishScaleY = 3, .StaySteps = 6,
                         .ObjectCount = 7, .Level = 50, .DropAngle = 90, .Hidden = 1,
                         .AppearanceDelay = 8, .StartLevel = 60, .FinishLevel = 70},
                        nullptr);
    m.Steps[0]->ExtraFlag = 1;
    m.Steps[0]->ExtraValues[9] = -9;

    SceneWriteVersion = c.Version;
    TMemoryStream s;
    m.WriteToStream(s);
    EXPECT_EQ(s.Size(), c.Size);

    SceneReadVersion = c.Version;
    s.SetPosition(0);
    TMoving back(nullptr);
    back.ReadFromStream(s, nullptr);
    EXPECT_EQ(s.Remaining(), 0);
    ASSERT_EQ(back.Steps.Count(), 1);
    const TMovingStep& b = *back.Steps[0];
    EXPECT_EQ(b.X2, 300.0);
    EXPECT_EQ(b.Y2, 0.25);
    EXPECT_EQ(b.FinishScaleX, 2.0);
    EXPECT_EQ(b.AppearanceDelay, 8);
    EXPECT_EQ(back.RepeatCount, 3);
    const bool v13 = c.Version >= 13;
    // Before 13 the vertical scales follow the horizontal ones.
    EXPECT_EQ(b.StartScaleY, v13 ? 0.75 : 0.5);
    EXPECT_EQ(b.FinishScaleY, v13 ? 3.0 : 2.0);
    EXPECT_EQ(b.StartLevel, v13 ? 60 : 100);
    EXPECT_EQ(b.ExtraFlag, v13 ? 1 : 0);
    EXPECT_EQ(b.ExtraValues[9], v13 ? -9 : 0);
    EXPECT_EQ(b.DropAngle, c.Version > 9 ? 90 : 270);
    EXPECT_EQ(back.PositionUnits, c.Version > 1 ? 1 : 0);
    EXPECT_EQ(back.RelativeX, c.Version > 5 ? 7 : 0);
    EXPECT_EQ(back.StretchToScreen, c.Version > 5 ? 1 : 0);
    EXPECT_EQ(back.ProportionalStretch, c.Version > 6 ? 1 : 0);
  }
}

TEST(MotionRecord, UndoStateCarriesTheId)
{
  VersionGuard guard;
  TMoving m(nullptr);
  m.Id = 0x01020304;
  UndoStreaming = true;
  TMemoryStream s;
  m.WriteToStream(s);
  ASSERT_EQ(s.Size(), 4 + 4 + 2 + 10 + 1 + 4);
  EXPECT_EQ(s.Bytes()[s.Size() - 4], 0x04);
  s.SetPosition(0);
  TMoving back(nullptr);
  back.ReadFromStream(s, nullptr);
  EXPECT_EQ(back.Id, 0x01020304);
}

TEST(MotionRecord, DamagedRecordsRaiseReadErrors)
{
  VersionGuard guard;
  const std::vector<uint8_t> full = vmtest::Hex(FixedStepRecord);
  // Cut anywhere: always the stream's read error, never a crash.
  for (std::size_t cut : {0u, 3u, 4u, 20u, 100u, 160u, 172u}) {
    SCOPED_TRACE(cut);
    TMemoryStream s(std::vector<uint8_t>(full.begin(), full.begin() + cut));
    TMoving m(nullptr);
    EXPECT_THROW(m.ReadFromStream(s, nullptr), EReadError);
  }
  // A step count far beyond the data stops at the data's end.
  std::vector<uint8_t> huge = full;
  huge[0] = 0xFF;
  huge[1] = 0xFF;
  huge[2] = 0xFF;
  huge[3] = 0x7F;
  TMemoryStream s(huge);
  TMoving m(nullptr);
  EXPECT_THROW(m.ReadFromStream(s, nullptr), EReadError);
  EXPECT_LE(m.Steps.Count(), 2);
}

// clang-format on
