/*
 * Drives the editor's sound window through its own widgets and checks what comes out in the
 * scene's track list, the undo journal and the calls that reach a recording media player. The
 * fixture puts the recording player and the test window into the main form and then shows both; a
 * test types, clicks or drops files and reads the outcome back through Tracks(). File choices come
 * from a queue, so no real dialog opens. The play marks are refreshed by a timer, so their test
 * has to let the event loop run before it checks them.
 */
#include "editor/SoundFrm.h"

#include "TestSupport.h"
#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "engine/AudioFile.h"
#include "engine/Scene.h"
#include "engine/Undo.h"
#include "platform/MediaPlayer.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace vm {
namespace {

// The file dialog answers from a queue.
class TTestSoundFrm : public TSoundFrm {
public:
  using TSoundFrm::dropEvent;
  using TSoundFrm::TSoundFrm;
  std::vector<std::string> Choices;
  int DialogRuns = 0;

protected:
  bool RunOpenDialog(std::string& fileName) override
  {
    ++DialogRuns;
    // An empty queue acts like a cancelled dialog: fileName stays as it was and the caller gets
    // false.
    if (Choices.empty())
      return false;
    fileName = Choices.front();
    Choices.erase(Choices.begin());
    return true;
  }
};

class SoundFrmTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    auto player = std::make_unique<TRecordingMediaPlayer>();
    // The raw pointer has to be taken before the move, because the form owns the player from the
    // next line on.
    Player = player.get();
    Form.MediaPlayer1 = std::move(player);
    Sound = new TTestSoundFrm(Form);
    Form.SoundFrm = Sound;
    Show(Form);
    Sound->show();
  }
  // Looks the list up in the form's current scene at each call, so the fixture keeps no reference
  // that a replaced scene would leave dangling.
  TAudioFiles& Tracks() { return Form.Scene->AudioFiles; }
  std::string ItemText(QTreeWidget* list, int row, int column = 0)
  {
    return list->topLevelItem(row)->text(column).toStdString();
  }

  TTestMainForm Form;
  TTestSoundFrm* Sound = nullptr;
  TRecordingMediaPlayer* Player = nullptr;
};

TEST_F(SoundFrmTest, TypingIntoAnEmptyListMakesOneTrack)
{
  QTest::keyClick(Sound->FileNameEdit, 'a');
  ASSERT_EQ(Tracks().Count(), 1);
  EXPECT_EQ(UndoJournal->Current.Caption, "Add audio file");
  QTest::keyClicks(Sound->FileNameEdit, "b.wav");
  ASSERT_EQ(Tracks().Count(), 1);
  EXPECT_EQ(Tracks()[0]->FileName, "ab.wav");
  EXPECT_EQ(Sound->FileNamesList->topLevelItemCount(), 1);
  EXPECT_EQ(ItemText(Sound->FileNamesList, 0, 1), "Auto select");
  EXPECT_EQ(UndoJournal->Current.Caption, "Change Playing");
  // One entry per keystroke after the first.
  for (int i = 0; i < 5; ++i)
    Form.UndoButtonClick();
  // Six keys made six entries: five undo steps take "ab.wav" back to "a", and the sixth, below,
  // removes the track itself.
  EXPECT_EQ(Tracks()[0]->FileName, "a");
  Form.UndoButtonClick();
  EXPECT_EQ(Tracks().Count(), 0);
  EXPECT_EQ(Sound->FileNamesList->topLevelItemCount(), 0);
}

TEST_F(SoundFrmTest, AddOnAnEmptyListBrowses)
{
  Sound->Choices = {"/sounds/first.wav", "/sounds/second.mid"};
  QTest::mouseClick(Sound->AddFile, Qt::LeftButton);
  EXPECT_EQ(Sound->DialogRuns, 1);
  ASSERT_EQ(Tracks().Count(), 1);
  EXPECT_EQ(Tracks()[0]->FileName, "/sounds/first.wav");
  QTest::mouseClick(Sound->AddFile, Qt::LeftButton);
  ASSERT_EQ(Tracks().Count(), 2);
  EXPECT_EQ(Tracks()[1]->FileName, "/sounds/second.mid");
  // The list shows the name without its folder, while the track keeps the full path.
  EXPECT_EQ(ItemText(Sound->FileNamesList, 1), "second.mid");
  EXPECT_TRUE(Sound->DelFile->isEnabled());
  QTest::mouseClick(Sound->DelFile, Qt::LeftButton);
  EXPECT_EQ(Tracks().Count(), 1);
}

TEST_F(SoundFrmTest, RangesOfTheSelectedTrack)
{
  QTest::keyClicks(Sound->FileNameEdit, "a.wav");
  EXPECT_FALSE(Sound->StartSpin->isEnabled());
  // setValue also works on a disabled spin box. With no range yet, the change creates the first
  // one and uses 7 as its start step.
  Sound->StartSpin->setValue(7);
  TAudioFile& track = *Tracks()[0];
  ASSERT_EQ(track.Ranges.Count(), 1);
  EXPECT_EQ(track.Ranges[0]->StartStep, 7);
  EXPECT_EQ(ItemText(Sound->StartStopList, 0, 0), "7");
  // The dashes stand for a range that has no stop step yet.
  EXPECT_EQ(ItemText(Sound->StartStopList, 0, 1), "-----");
  EXPECT_TRUE(Sound->StartSpin->isEnabled());
  // The stop step checks the box.
  Sound->FinishSpin->setValue(12);
  EXPECT_TRUE(Sound->StopPlayCheckBox->isChecked());
  EXPECT_EQ(ItemText(Sound->StartStopList, 0, 1), "12");
  EXPECT_EQ(track.Ranges[0]->StopEnabled, 1);
  // Deleting the last range disables the range controls.
  QTest::mouseClick(Sound->DelStartStop, Qt::LeftButton);
  EXPECT_EQ(track.Ranges.Count(), 0);
  for (QWidget* w : std::initializer_list<QWidget*>{Sound->DelStartStop, Sound->StartSpin,
                                                    Sound->StopPlayCheckBox, Sound->FinishSpin})
    EXPECT_FALSE(w->isEnabled());
}

TEST_F(SoundFrmTest, DroppedFilesBecomeTracks)
{
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/s/one.wav")),
                 QUrl::fromLocalFile(QStringLiteral("/s/two.wav")),
                 QUrl::fromLocalFile(QStringLiteral("/s/three.mid"))});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  Sound->dropEvent(&drop);
  // The event only borrows the mime data, so it may be freed once the handler has returned.
  delete mime;
  ASSERT_EQ(Tracks().Count(), 3);
  EXPECT_EQ(Tracks()[0]->FileName, "/s/one.wav");
  EXPECT_EQ(Tracks()[2]->FileName, "/s/three.mid");
  EXPECT_EQ(ItemText(Sound->FileNamesList, 2), "three.mid");
  EXPECT_TRUE(UndoJournal->Recording());
  EXPECT_TRUE(Boxes.Shown.empty());

  // A name of 500 characters still comes; a longer one is refused with a message that shows
  // its ends, and the files after it come as well.
  const std::string folder = "/s/" + std::string(480, 'd') + "/";
  // The folder takes 3 + 480 + 1 = 484 characters, which leaves 12 for 'x' and 4 for the
  // extension: 500 in all. The next name has 13 times 'y' and comes to 501.
  const std::string longest = folder + std::string(500 - folder.size() - 4, 'x') + ".wav";
  const std::string tooLong = folder + std::string(500 - folder.size() - 3, 'y') + ".wav";
  ASSERT_EQ(QString::fromStdString(longest).size(), 500);
  Sound->DropFiles({longest, tooLong, "/s/four.wav"});
  ASSERT_EQ(Tracks().Count(), 5);
  EXPECT_EQ(Tracks()[3]->FileName, longest);
  EXPECT_EQ(Tracks()[4]->FileName, "/s/four.wav");
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Boxes.Shown[0].Text, "The name of the dropped file is longer than 500 characters:\r\r" +
                                     tooLong.substr(0, 40) + "..." +
                                     tooLong.substr(tooLong.size() - 40));
}

TEST_F(SoundFrmTest, PlayMarksFollowThePlayer)
{
  Sound->DropFiles({"/s/one.wav", "/s/two.wav"});
  ASSERT_EQ(Tracks().Count(), 2);
  EXPECT_EQ(Sound->CheckPlayTimer.Interval(), 200);
  // The player is started directly and the track's flag is set by hand, without the window's Play
  // button, so the window has to notice the change by itself.
  Player->SetFileName("/s/two.wav");
  Player->Open();
  Player->Play();
  Tracks()[1]->Playing = 1;
  // The marks follow at the timer's next tick, however late a loaded machine runs it.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return ItemText(Sound->FileNamesList, 1) == "-> two.wav"; }, 30000));
  EXPECT_EQ(ItemText(Sound->FileNamesList, 0), "one.wav");
  EXPECT_EQ(ItemText(Sound->FileNamesList, 1), "-> two.wav");
  EXPECT_TRUE(Sound->StopBtn->isEnabled());
  Player->FinishPlaying();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return ItemText(Sound->FileNamesList, 1) == "two.wav"; }, 30000));
  EXPECT_FALSE(Sound->StopBtn->isEnabled());
}

// Tracks of a scene file: filling the list writes no sound file (a track whose sound is
// still in memory is not tried on the player); Play writes that one track's sound out and
// plays it. A track named by the file without a sound is never opened.
TEST_F(SoundFrmTest, ASoundTheSceneCarriesIsWrittenOutWhenPlayed)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string sounds = dir.filePath("Sounds").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sounds)));
  const std::string named = dir.filePath("named.wav").toStdString();
  // The file really exists on disk, so the disabled Play button further down cannot be explained
  // by a missing file.
  vmtest::WriteFileBytes(named, {'M', 'I', 'N', 'E', 0, 0, 0, 0, 0, 0, 0, 0});
  TMemoryStream records;
  records.WriteInt32(2);
  for (const int32_t carried : {12, 0}) {
    // The first record has a Windows path and a size of 12, followed by the bytes 'a' to 'l'. The
    // second has the path of the existing file and a size of 0, so no sound bytes follow.
    records.WriteShortString(carried ? "C:\\Music\\bell.wav" : named);
    records.WriteByte(12);
    records.WriteInt32(carried);
    for (int32_t i = 0; i < carried; ++i)
      records.WriteByte(static_cast<uint8_t>('a' + i));
    records.WriteInt32(0);
  }
  // Reading starts at the current position, which is the end after the writes.
  records.SetPosition(0);
  ReadAudioFiles(records, Tracks(), true, sounds, Form.Scene->SoundFiles);
  Sound->RefreshSoundList();
  EXPECT_TRUE(QDir(QString::fromStdString(sounds)).isEmpty());
  // rfind with position 0 can match only at the start, so this is a test for the prefix "Open".
  for (const std::string& call : Player->Calls)
    EXPECT_NE(call.rfind("Open", 0), 0u) << call;
  EXPECT_TRUE(Sound->PlayBtn->isEnabled());

  Sound->PlayBtn->click();
  // Just the last part of the stored Windows path is kept; the sounds folder replaces the rest.
  const std::string written = sounds + "/bell.wav";
  EXPECT_EQ(vmtest::ReadFileBytes(written).size(), 12u);
  // With fewer than two calls the index would wrap round to a huge value; at() then throws instead
  // of reading outside the vector.
  EXPECT_EQ(Player->Calls.at(Player->Calls.size() - 2), "Open 12 " + written);
  EXPECT_EQ(Player->Calls.back(), "Play");

  // The second track: its name is only a name.
  Sound->FileNamesList->setCurrentItem(Sound->FileNamesList->topLevelItem(1));
  Sound->FileNamesListClick();
  EXPECT_FALSE(Sound->PlayBtn->isEnabled());
  // Here the path is searched for anywhere in the call, not just at its start.
  for (const std::string& call : Player->Calls)
    EXPECT_EQ(call.find(named), std::string::npos) << call;
}

TEST_F(SoundFrmTest, HelpButtonAndF1AskForTheTopic)
{
  std::vector<std::string> topics;
  Sound->OnHelp = [&](const std::string& topic) { topics.push_back(topic); };
  QTest::mouseClick(Sound->HelpBtn, Qt::LeftButton);
  QTest::keyClick(Sound, Qt::Key_F1);
  EXPECT_EQ(topics, (std::vector<std::string>{"Addvoice", "Addvoice"}));
}

} // namespace
} // namespace vm
