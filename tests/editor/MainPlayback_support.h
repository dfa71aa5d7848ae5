#pragma once

// A main window playing a small scene: one red disc moving along a line, one pixel per step,
// over a white background, with a recording media player.

#include "controls/DigitalDisplay.h"
#include "controls/MsgDialog.h"
#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "engine/Frame.h"
#include "engine/Moving.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/utils/Checksum.h"
#include "platform/MediaPlayer.h"
#include "platform/Streams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace vm {

constexpr int DiscSize = 16;

// The left edge of the red disc in the row through its middle, -1 when none is seen.
inline int DiscLeft(const TBitmap& picture)
{
  const int y = DiscSize / 2;
  for (int x = 0; x < picture.Width(); ++x)
    if (picture.Pixel(x, y) == RGB(255, 0, 0))
      return x;
  return -1;
}

// A sprite moving from the top-left corner to the right, one pixel per step.
inline void AddLinearDisc(TVistamorScene& scene)
{
  TBitmap picture(DiscSize, DiscSize, pf24bit);
  for (int y = 0; y < DiscSize; ++y)
    for (int x = 0; x < DiscSize; ++x) {
      const int dx = 2 * x + 1 - DiscSize, dy = 2 * y + 1 - DiscSize;
      picture.SetPixel(x, y, dx * dx + dy * dy <= DiscSize * DiscSize ? RGB(255, 0, 0) : clLime);
    }
  int32_t index = 0;
  TSprite* s = scene.AddSprite(index);
  s->AddFrame()->SetPicture(picture, 1, clLime, 0, 0);
  s->Motion->PositionUnits = 1;
  s->Motion->SpeedUnits = 1;
  TMovingStepParams p;
  p.Kind = mkLinear;
  p.X1 = 0;
  p.Y1 = 0;
  p.X2 = 10000;
  p.Y2 = 0;
  p.StartSpeed = p.FinishSpeed = 1;
  s->Motion->AddStepWithParams(p, s);
}

class MainPlaybackTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    Form = std::make_unique<TMainForm>();
    Form->MsgDialog = &Msg;
    Show(*Form);
    Form->TimerStart.SetEnabled(false);
    auto player = std::make_unique<TRecordingMediaPlayer>();
    Player = player.get();
    Form->MediaPlayer1 = std::move(player);
    TVistamorScene& scene = *Form->Scene;
    scene.MediaPlayer = Player;
    scene.Width = 300;
    scene.Height = 40;
    scene.StepsPerPass = 100;
    scene.SetBackground(false, 2, nullptr, 1, clWhite, clWhite, "");
    AddLinearDisc(scene);
    Form->ResetPictureBackground();
    Form->RefreshCommands();
    Form->Undo->ClearForDocument();
    Time = 1000000;
    Form->StepClock = [this] { return Time; };
  }
  void TearDown() override
  {
    Form->SetModified(false); // no save question at the close
    Form->close();
    Form.reset();
    MainFormTest::TearDown();
  }
  TVistamorScene& Scene() { return *Form->Scene; }
  void Step() { SendMessage(Form.get(), WM_STEPDONE, 0, 0); }
  // Runs what the commands posted (redraws, step messages).
  static void Settle()
  {
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
  }
  // The player's last command failed; Play is down, more than 10 ticks after Play.
  void FailingSoundWhilePlaying(int steps)
  {
    Player->FailOpen = true;
    Player->Open();
    Form->AnimateBtn->setChecked(true);
    Scene().TickCount = 11;
    for (int i = 0; i < steps; ++i)
      Step();
  }
  // A scene file of 50 x 50 with the given number of discs; the edits are not the document's.
  void WriteScene(const std::string& path, int discs)
  {
    TVistamorScene_VM scene;
    scene.Width = 50;
    scene.Height = 50;
    for (int i = 0; i < discs; ++i)
      AddLinearDisc(scene);
    {
      TFileStream f(path, fmCreate);
      scene.SaveToStream(f, 0, 65000);
    }
    ASSERT_TRUE(AppendChecksumTrailer(path));
    Form->Undo->ClearForDocument();
  }
  std::string Counter() const { return Form->CurrentStep->Caption().toStdString(); }

  TMsgDialog Msg;
  std::unique_ptr<TMainForm> Form;
  TRecordingMediaPlayer* Player = nullptr;
  int32_t Time = 0;
};

} // namespace vm
