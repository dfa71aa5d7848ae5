// Hand-built scene streams, one per group of versions (see tests/fixtures/scene/
// make_fixtures.py for how each byte was laid down), read into the model they describe.
#include "engine/Scene.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

// Ties a stream to the version stored in it. Version selects the branch of each version-dependent
// expectation and also names the test case, so it must match what the file holds.
struct TFixture {
  const char* File;
  int Version;
};

class SceneBodyFixtures : public ::testing::TestWithParam<TFixture> {};

// One body checks all the fixtures. A plain constant is expected from each version; a choice on v
// marks a field that some versions lack, and its other branch is the value the model must then
// show. When a fixture is added, each threshold has to hold for its version as well.
TEST_P(SceneBodyFixtures, ReadToTheModelTheyDescribe)
{
  const TFixture& f = GetParam();
  const int v = f.Version;
  // An untouched scene supplies the expected value of fields an older stream does not carry, such
  // as Width below version 6, so those lines follow the defaults if they change.
  const TVistamorScene_VM defaults;
  TRecordingMessageBox boxes;
  TScopedMessageBoxHandler scope(&boxes);

  const std::vector<uint8_t> bytes = vmtest::ReadFileBytes(vmtest::FixturePath("scene/") + f.File);
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  TVistamorScene_VM s;
  s.LoadFromStream(in);
  // Must end the test on failure: the lines below index the first audio file, sprite and frame,
  // which a failed load need not have created.
  ASSERT_EQ(s.Failed, 0);
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(s.FileVersion, v);

  EXPECT_EQ(s.TimerInterval, 40);
  EXPECT_EQ(s.Timer.Interval(), 40);
  EXPECT_EQ(s.StepsPerPass, 250);
  EXPECT_EQ(s.BackgroundKind, 2);
  EXPECT_EQ(s.FillColor1, 0x0000FFu);
  EXPECT_EQ(s.FillColor2, 0x00FF00u);
  EXPECT_EQ(s.PicturePlacement, 3);
  ASSERT_EQ(s.AudioFiles.Count(), 1);
  const TAudioFile& track = *s.AudioFiles[0];
  EXPECT_EQ(track.FileName, "C:\\snd\\beep.wav"); // no player: the sound stays in the file
  EXPECT_EQ(track.DeviceType, 12);
  ASSERT_EQ(track.Ranges.Count(), 1);
  EXPECT_EQ(track.Ranges[0]->StartStep, 5);
  EXPECT_EQ(track.Ranges[0]->StopStep, 9);
  EXPECT_EQ(track.Ranges[0]->StopEnabled, 1);

  EXPECT_EQ(s.SettingsCaption, v > 1 ? "Settings" : "");
  using TLines = std::vector<std::string>;
  // The outer parentheses are needed because the preprocessor would split the macro's arguments at
  // the comma inside the braces. The one-element lists further down have no such comma.
  EXPECT_EQ(s.SettingsMemo1.Lines, (v > 1 ? TLines{"one", "two"} : TLines{}));
  EXPECT_EQ(s.SettingsURL, v > 1 ? "http://x.invalid/" : "");
  EXPECT_EQ(s.SettingsGoVisible, v > 1 ? 1 : 0);
  EXPECT_EQ(s.SettingsAboutVisible, 0);
  EXPECT_EQ(s.SettingsFontSize, v > 1 ? 9 : 0);
  EXPECT_EQ(s.AboutMemo1.Lines, v > 1 ? TLines{"four"} : TLines{});
  EXPECT_EQ(s.AboutFontName, v > 1 ? "Tahoma" : "");
  EXPECT_EQ(s.ShowAboutAfterClose, v > 3 ? 1 : 0);
  // No fixture has version 5, so v > 4 and v > 5 select the same files here, those from 6 up. The
  // exact step between the two is not pinned by this test.
  EXPECT_EQ(s.AnimationName, v > 4 ? "Meadow" : "NONAME");
  EXPECT_EQ(s.Width, v > 5 ? 320 : defaults.Width);
  EXPECT_EQ(s.Height, v > 5 ? 240 : defaults.Height);
  EXPECT_EQ(s.RepeatCount, v > 10 ? 5 : -1);
  EXPECT_EQ(s.CloseAfterLastLoop, v > 10 ? 1 : 0);
  EXPECT_EQ(s.ImportedTransparentColor, v > 13 ? 0x123456u : 0u);
  EXPECT_EQ(s.BackColor, v > 13 ? 0xABCDEFu : defaults.BackColor);
  EXPECT_EQ(s.BorderColor2, v > 13 ? 0x222222u : defaults.BorderColor2);
  EXPECT_EQ(s.CornerRadius, v > 13 ? 7 : 0);
  // Of the fixtures, only the one of version 14 is expected to leave a preview in the model;
  // version 16 must end with a null pointer, like those before 14.
  if (v == 14) {
    ASSERT_NE(s.PreviewBitmap, nullptr);
    EXPECT_EQ(s.PreviewBitmap->Width(), 4);
  } else {
    EXPECT_EQ(s.PreviewBitmap, nullptr);
  }
  EXPECT_EQ(s.Comments, v >= 16 ? "Note" : defaults.Comments);
  EXPECT_EQ(s.LegalTrademarks, v >= 16 ? "Mark" : defaults.LegalTrademarks);
  EXPECT_TRUE(s.SaverIcon.Empty());

  ASSERT_EQ(s.Sprites.Count(), 1);
  const TSprite& sp = *s.Sprites[0];
  ASSERT_EQ(sp.Appearances().Count(), 1);
  EXPECT_EQ(sp.Appearances()[0]->StartStep, 2);
  EXPECT_EQ(sp.Appearances()[0]->EndStep, 7);
  EXPECT_EQ(sp.MoveWhileHidden, v > 2 ? 1 : 0);
  EXPECT_EQ(sp.Name, v > 13 ? "Kite" : "dot");

  const TMoving& m = *sp.Motion;
  EXPECT_EQ(m.RepeatCount, 3);
  EXPECT_EQ(m.PositionUnits, v > 1 ? 1 : 0);
  EXPECT_EQ(m.SpeedUnits, v > 1 ? 0 : 1);
  EXPECT_EQ(m.RelativeUnits, v > 5 ? 0 : 1);
  EXPECT_EQ(m.RelativeX, v > 5 ? 12 : 0);
  EXPECT_EQ(m.RelativeY, v > 5 ? -4 : 0);
  EXPECT_EQ(m.StretchToScreen, v > 5 ? 1 : 0);
  EXPECT_EQ(m.ProportionalStretch, v > 6 ? 1 : 0);
  ASSERT_EQ(m.Steps.Count(), 1);
  const TMovingStep& step = *m.Steps[0];
  EXPECT_EQ(step.Kind, mkLinear);
  // These values are sums of a few powers of two, for example 80.25 = 64 + 16 + 0.25, so they
  // survive storage exactly and can be compared without a tolerance.
  EXPECT_EQ(step.X2, 100.5);
  EXPECT_EQ(step.Y2, 80.25);
  EXPECT_EQ(step.FinishSpeed, 0.75);
  EXPECT_EQ(step.StartScaleX, 1.25);
  // Before version 13 the vertical start scale takes the horizontal one: 1.25 for both. From 13 on
  // it has its own value, 2.0.
  EXPECT_EQ(step.StartScaleY, v >= 13 ? 2.0 : 1.25);
  EXPECT_EQ(step.FinishScaleY, v >= 13 ? 1.5 : 0.5);
  EXPECT_EQ(step.DropAngle, v > 9 ? 250 : 270);
  EXPECT_EQ(step.AppearanceDelay, 10);
  EXPECT_EQ(step.ExtraValues[9], v >= 13 ? 77 : 0);

  // The fixture of version 12 carries a second frame, a text one, which is checked separately
  // below.
  ASSERT_EQ(sp.Frames().Count(), v == 12 ? 2 : 1);
  const TFrame& fr = *sp.Frames()[0];
  EXPECT_EQ(fr.FileName, "C:\\img\\dot.bmp");
  EXPECT_EQ(fr.Duration, 3);
  EXPECT_EQ(fr.TransparentColor, 0xFF0000u);
  EXPECT_EQ(fr.Transparent, (v == 4 || v == 6) ? 0 : 1);
  EXPECT_EQ(fr.Kind, v == 14 ? 4 : 1);
  EXPECT_EQ(fr.TextColor, 0x00FF00u);
  EXPECT_EQ(fr.FontHeight, -12);
  EXPECT_EQ(fr.FontName, "Arial");
  EXPECT_EQ(fr.FontPitch, 2);
  EXPECT_EQ(fr.FontStyle, 1);
  EXPECT_EQ(fr.TextBackColor, 0xFFFFFFu);
  EXPECT_EQ(fr.ShadowDirection, 4);
  EXPECT_EQ(fr.ExtrusionColor, 0x222222u);
  // The blue pixel at (1, 0) is the transparent point: stored from version 9 on, found by its
  // colour before.
  if (fr.Transparent) {
    EXPECT_EQ(fr.TransparentPoint, (TPoint{1, 0}));
  }
  // From version 16 the frame is expected to keep its source picture byte for byte, and the
  // decoded image is that 4 pixel wide picture instead of the 2 by 1 bitmap of the older fixtures.
  if (v >= 16) {
    EXPECT_EQ(fr.HasSource, 1);
    EXPECT_EQ(fr.SourceKind, 1);
    EXPECT_EQ(fr.SourceBytes.Bytes(),
              vmtest::ReadFileBytes(vmtest::FixturePath("scene/preview4x2.jpg")));
    EXPECT_EQ(fr.Image->Width(), 4);
    EXPECT_EQ(fr.Width, 4);
  } else {
    EXPECT_EQ(fr.HasSource, 0);
    ASSERT_EQ(fr.Image->Width(), 2);
    // The mask drops the top byte of the pixel, so only the three colour bytes are compared.
    EXPECT_EQ(fr.Image->Pixel(0, 0) & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(fr.Image->Pixel(1, 0) & 0xFFFFFF, RGB(0, 0, 255));
    EXPECT_EQ(fr.Width, 2);
    EXPECT_EQ(fr.Height, 1);
  }
  if (v >= 12) {
    const T3DTextSettingsRecord& r = fr.Settings3D[0];
    EXPECT_EQ(r.Depth, 12.5);
    EXPECT_EQ(r.CameraPosition[2], -50.0);
    EXPECT_EQ(r.Lights[0].Enabled, 1);
    EXPECT_EQ(r.Lights[1].Kind, 2);
    EXPECT_EQ(r.Lights[1].Position[2], 10.0);
    EXPECT_EQ(r.ViewHeight, 100);
    EXPECT_EQ(r.SelectionWidth, -1);
    EXPECT_EQ(r.Text, v == 12 ? "" : "3D ");
    EXPECT_EQ(r.TexturePath, v == 12 ? "tex.bmp" : "");
    // 0.6 rounds to on.
    EXPECT_EQ(r.Lights[1].Enabled, 1);
    // Light 2 of the first frame is on only in the version 12 fixture, so the expectation has to
    // branch where that of light 1 does not.
    EXPECT_EQ(r.Lights[2].Enabled, v == 12 ? 1 : 0);
  } else {
    EXPECT_EQ(fr.Settings3D[0], T3DTextSettingsRecord{});
  }
  // Lights 0 and 1 on with light 2 off differs from the first frame of the same file, which has
  // all three on, so settings mixed up between frames would show.
  if (v == 12) {
    const TFrame& text3d = *sp.Frames()[1];
    EXPECT_EQ(text3d.Kind, 3);
    EXPECT_EQ(text3d.Text, "Hi");
    EXPECT_EQ(text3d.Settings3D[0].Lights[0].Enabled, 1);
    EXPECT_EQ(text3d.Settings3D[0].Lights[1].Enabled, 1);
    EXPECT_EQ(text3d.Settings3D[0].Lights[2].Enabled, 0);
    EXPECT_EQ(text3d.Settings3D[1], T3DTextSettingsRecord{});
  }
  if (v > 12) {
    EXPECT_EQ(fr.Settings3DExtra, 7);
    EXPECT_EQ(fr.Settings3DExtraFlag, 1);
    EXPECT_EQ(fr.FillColor2, 0x040506u);
    EXPECT_EQ(fr.BackColor, 0x0A0B0Cu);
    EXPECT_EQ(fr.CornerRadius, 4);
    EXPECT_EQ(fr.LineEnd, (TPoint{9, 5}));
  } else {
    EXPECT_EQ(fr.Settings3DExtra, 0);
    EXPECT_EQ(fr.CornerRadius, 0);
    EXPECT_EQ(fr.LineEnd, (TPoint{0, 0}));
  }
}

// The last argument turns the version into the name suffix, giving v1 to v16. Test names must be
// unique, so a second fixture of the same version would need a different naming rule.
INSTANTIATE_TEST_SUITE_P(
    Versions, SceneBodyFixtures,
    ::testing::Values(TFixture{"scene_v01.bin", 1}, TFixture{"scene_v04.bin", 4},
                      TFixture{"scene_v06.bin", 6}, TFixture{"scene_v09.bin", 9},
                      TFixture{"scene_v10.bin", 10}, TFixture{"scene_v11.bin", 11},
                      TFixture{"scene_v12.bin", 12}, TFixture{"scene_v14.bin", 14},
                      TFixture{"scene_v16.bin", 16}),
    [](const auto& info) { return "v" + std::to_string(info.param.Version); });

} // namespace
