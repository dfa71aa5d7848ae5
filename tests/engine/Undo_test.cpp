/*
 * Checks the undo journal both as a byte stream of stacked records and as the means of putting a
 * scene back. UndoTest builds a small scene and publishes its own journal through the UndoJournal
 * global, so edits made through the model record themselves there, while some tests add records by
 * hand. The usual path is to take a Snapshot, make a change, call UndoLast and compare the saved
 * bytes again, with sprite ids compared separately. Other tests work on the stream itself and
 * check record sizes, the Top offset and what remains after a failure.
 */
#include "engine/Undo.h"

#include "SceneFixtures_support.h"
#include "TestSupport.h"
#include "engine/AudioFile.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vm;
using namespace vmtest;

namespace {

// Returns the bytes by value, so they outlive a stream that is local to the caller, as in
// Snapshot.
std::vector<uint8_t> StreamBytes(const TMemoryStream& s)
{
  return s.Bytes();
}

// Writes n bytes of state.
TUndo::TStateWriter Filler(int n)
{
  // The count is captured by value because the writer runs after Filler has returned. Byte values
  // wrap after 255, so Filler(300) writes 0 to 255 and then 0 to 43; the tests that use it depend
  // on the length, not on the content.
  return [n](TStream& s) {
    for (int i = 0; i < n; ++i)
      s.WriteByte(static_cast<uint8_t>(i));
  };
}

// A scene that the undo journal works on, with UndoJournal pointing at the journal for the
// test's lifetime.
class UndoTest : public ::testing::Test {
public:
  UndoTest()
  {
    Scene.WritePreview = 0;
    Scene.Width = 64;
    Scene.Height = 48;
    BuildScene();
    // The journal gets the address of the Current pointer, not of the scene, so a test can take
    // the scene away later by setting Current to null.
    Journal.SceneRef = &Current;
    // Set only after BuildScene, so that building the scene leaves no records and each test starts
    // with an empty journal.
    UndoJournal = &Journal;
  }
  ~UndoTest() override
  {
    // These are globals shared with the tests that follow. The journal is a member and is
    // destroyed after this body, before Scene, so the pointer has to be cleared first or it would
    // dangle while the scene is torn down.
    UndoJournal = nullptr;
    UndoStreaming = false;
    SetPhysicalMemoryForTests(0);
  }

  // Two sprites: the first with four frames of different colours, an interval and a motion
  // step; the second with one frame. One audio track with a range.
  void BuildScene()
  {
    // The tests rely on these places and counts. Four frames allow deleting one from the middle
    // and one from the end, and the colours differ so that a frame restored at the wrong place
    // changes the snapshot.
    int32_t index = 0;
    TSprite* a = Scene.AddSprite(index);
    for (TColor c : {clRed, clLime, clBlue, clYellow}) {
      TBitmap b = Solid(4, 3, c);
      TFrame* f = a->AddFrame();
      f->SetPicture(b, 0, clWhite, 0, 0);
      f->Kind = fkPicture;
    }
    a->AddAppearanceRange(2, 9);
    a->Motion->AddStepWithParams(TMovingStepParams{}, a);
    TSprite* b = Scene.AddSprite(index);
    TBitmap p = Solid(5, 5, clFuchsia);
    b->AddFrame()->SetPicture(p, 1, clFuchsia, 0, 0);
    TAudioFile* track = Scene.AddAudioFile();
    track->FileName = "missing-song.wav";
    track->Ranges.Emplace(track)->SetRange(10, 20, 1);
  }

  std::vector<uint8_t> Snapshot()
  {
    // Saves the whole scene to memory, so two snapshots are equal only if everything the scene
    // format stores is equal. A failed save is reported through Failed, and it must not pass
    // unnoticed, since two broken saves could compare equal.
    TMemoryStream s;
    Scene.SaveUncompressed(s);
    EXPECT_FALSE(Scene.Failed);
    return StreamBytes(s);
  }

  // Looks the sprite up by position at each call. Undoing a deletion need not bring back the same
  // object, so references should not be kept across an undo.
  TSprite& Sprite(int i) { return *Scene.Sprites[i]; }
  std::vector<int32_t> SpriteIds()
  {
    // Collects the ids in list order, so one comparison covers both the identity of the sprites
    // and their sequence.
    std::vector<int32_t> ids;
    for (const auto& s : Scene.Sprites)
      ids.push_back(s->Id);
    return ids;
  }

  TVistamorScene Scene;
  TVistamorScene* Current = &Scene;
  TUndo Journal;
};

using Edit = std::function<void(UndoTest&)>;

} // namespace

// ---- Record header ----------------------------------------------------------------------

TEST(UndoRecordHeader, IsOneFixedBlockOfLittleEndianFields)
{
  TUndoRecordHeader h;
  h.Scope = 2;
  h.PrevRecord = 0x01020304;
  // The two UTF-8 bytes of the accented letter become the single byte e9, so the length byte in
  // front of the text is 8: seven characters for "Delete " and one more.
  h.Caption = "Delete \xC3\xA9"; // "Delete é": one byte in the journal
  h.Action = 702;
  h.ObjectId = -2;
  h.Index = 3;
  h.Replace = 1;
  TMemoryStream s;
  h.WriteTo(s);

  std::vector<uint8_t> expected = Hex("02 00 00 00  04 03 02 01  08 44 65 6c 65 74 65 20 e9");
  // Scope and PrevRecord take 8 bytes and the caption field always takes 260, whatever the text
  // length. The rest of that field is expected to be zero.
  expected.resize(8 + 260, 0);
  // The fields after the caption: 702 is hex 2be and is stored as be 02 00 00, -2 is stored in
  // two's complement as fe ff ff ff, then come the index 3 and a single byte for Replace.
  const std::vector<uint8_t> tail = Hex("be 02 00 00  fe ff ff ff  03 00 00 00  01");
  expected.insert(expected.end(), tail.begin(), tail.end());
  // The sum is 4 + 4 + 260 + 4 + 4 + 4 + 1 = 281. The journal tests below use the number directly
  // when they work out sizes and offsets.
  ASSERT_EQ(TUndoRecordHeader::Size, 281);
  EXPECT_EQ(StreamBytes(s), expected);

  s.SetPosition(0);
  TUndoRecordHeader back;
  back.ReadFrom(s);
  EXPECT_EQ(back.Caption, h.Caption);
  EXPECT_EQ(back.PrevRecord, h.PrevRecord);
  EXPECT_EQ(back.Action, 702);
  EXPECT_EQ(back.ObjectId, -2);
  EXPECT_EQ(back.Index, 3);
  EXPECT_EQ(back.Replace, 1);

  // A caption longer than 255 characters is cut; the block keeps its size.
  h.Caption = std::string(300, 'x');
  TMemoryStream l;
  h.WriteTo(l);
  EXPECT_EQ(l.Size(), 281);
  l.SetPosition(0);
  back.ReadFrom(l);
  EXPECT_EQ(back.Caption, std::string(255, 'x'));

  // Only 100 of the 281 bytes are there, so the header breaks off inside the caption field and
  // reading has to throw instead of returning a half-filled record.
  TMemoryStream shortStream;
  shortStream.WriteBuffer(expected.data(), 100);
  shortStream.SetPosition(0);
  EXPECT_THROW(back.ReadFrom(shortStream), EReadError);
}

// ---- The journal itself -----------------------------------------------------------------

TEST_F(UndoTest, RecordsStackUpAndUndoRemovesTheNewest)
{
  Journal.UndoLast(); // empty: nothing at all
  EXPECT_TRUE(Journal.IsEmpty());

  bool streamingSeen = false;
  Journal.AddRecord(1, "First", 0, 0, 0, 0, Filler(3));
  Journal.AddRecord(4, "Second", 1, 7, 0, 0, [&](TStream& s) {
    // The flag can only be observed from inside the writer: it is set while the state is written
    // and is off again once AddRecord returns.
    streamingSeen = UndoStreaming;
    s.WriteInt32(1);
  });
  EXPECT_TRUE(streamingSeen);
  EXPECT_FALSE(UndoStreaming);
  // Top is the offset where the newest record begins. The first record starts at 0 and takes 281 +
  // 3 = 284 bytes, so the second starts at 284 and its PrevRecord points back to 0. With its 4
  // bytes of state the stream ends at 569.
  EXPECT_EQ(Journal.Top, 281 + 3);
  EXPECT_EQ(Journal.Journal.Size(), 2 * 281 + 3 + 4);
  EXPECT_EQ(Journal.Current.Caption, "Second");
  EXPECT_EQ(Journal.Current.PrevRecord, 0);

  // An unknown action restores nothing but goes all the same; the caption shown is the next.
  const auto before = Snapshot();
  Journal.UndoLast();
  EXPECT_EQ(Journal.Journal.Size(), 281 + 3);
  EXPECT_EQ(Journal.Top, 0);
  EXPECT_EQ(Journal.Current.Caption, "First");
  EXPECT_FALSE(UndoStreaming);
  Journal.UndoLast();
  EXPECT_TRUE(Journal.IsEmpty());
  EXPECT_EQ(Journal.Current.Caption, "");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(UndoTest, AFailingStateWriterLeavesNoRecord)
{
  Journal.AddRecord(1, "Kept", 0, 0, 0, 0, Filler(2));
  // The writer fails after 4 bytes of state. AddRecord must pass the exception on, cut the partial
  // record off, and leave Top and Current describing the record before it.
  EXPECT_THROW(Journal.AddRecord(1, "Broken", 0, 0, 0, 0,
                                 [](TStream& s) {
                                   s.WriteInt32(5);
                                   throw std::runtime_error("disk");
                                 }),
               std::runtime_error);
  EXPECT_FALSE(UndoStreaming);
  EXPECT_EQ(Journal.Journal.Size(), 281 + 2);
  EXPECT_EQ(Journal.Top, 0);
  EXPECT_EQ(Journal.Current.Caption, "Kept");
}

TEST_F(UndoTest, AFailingReversalStillRemovesItsRecord)
{
  // A frame state that ends too early: the frame's reader fails.
  Journal.AddRecord(1, "Earlier", 0, 0, 0, 0);
  // The id belongs to a living frame, so the reversal gets as far as the frame's reader, which
  // then runs out of data after two bytes.
  Journal.AddRecord(1, "Change Duration", 1, 0, Sprite(0).Frames()[0]->Id, uaReadFrame, Filler(2));
  EXPECT_ANY_THROW(Journal.UndoLast());
  EXPECT_FALSE(UndoStreaming);
  // The record is gone although its reversal threw. If it stayed on top, each further undo would
  // meet the same failure and never reach the older records.
  EXPECT_EQ(Journal.Journal.Size(), 281);
  EXPECT_EQ(Journal.Current.Caption, "Earlier");
}

class CountingUndo : public TUndo {
public:
  // Replaces the base behaviour with a counter, so the test sees how often SetEnabled calls Clear
  // and not what clearing does.
  void Clear() override { ++Clears; }
  int Clears = 0;
};

TEST_F(UndoTest, EnabledAndRecordingGateAddingOnly)
{
  Journal.AddRecord(1, "One", 0, 0, 0, 0);
  Journal.SetRecording(false);
  Journal.AddRecord(1, "Two", 0, 0, 0, 0);
  // The record "Two" was dropped without an error, and the one already in the journal is
  // untouched.
  EXPECT_EQ(Journal.Journal.Size(), 281);
  Journal.SetRecording(true);

  // A plain journal keeps its records when switched off; it only stops recording.
  Journal.SetEnabled(false);
  EXPECT_FALSE(Journal.Enabled());
  Journal.AddRecord(1, "Three", 0, 0, 0, 0);
  EXPECT_EQ(Journal.Journal.Size(), 281);
  Journal.SetEnabled(true);
  Journal.AddRecord(1, "Four", 0, 0, 0, 0);
  EXPECT_EQ(Journal.Journal.Size(), 2 * 281);

  // Switching off calls Clear, but only on a change.
  CountingUndo counting;
  counting.SetEnabled(true);
  counting.SetEnabled(false);
  counting.SetEnabled(false);
  EXPECT_EQ(counting.Clears, 1);
}

TEST_F(UndoTest, AJournalPastAnEighthOfMemoryIsEmptiedByTheNextRecord)
{
  // With 581 bytes a record the limit is 1162. The size is checked before a record is added: the
  // third add finds exactly 1162, which is allowed, and the journal grows to 1743. The fourth
  // finds 1743, empties the journal and is then stored alone.
  const int64_t record = 281 + 300;
  // The limit equals two records: reaching it is allowed, passing it is not.
  SetPhysicalMemoryForTests(static_cast<uint64_t>(8 * 2 * record));
  for (int i = 0; i < 3; ++i)
    Journal.AddRecord(1, "R" + std::to_string(i), 0, 0, 0, 0, Filler(300));
  EXPECT_EQ(Journal.Journal.Size(), 3 * record);

  Journal.AddRecord(1, "Alone", 0, 0, 0, 0, Filler(300));
  EXPECT_EQ(Journal.Journal.Size(), record);
  // Emptying must reset the chain as well, so the lone record starts at 0 and undoing it leaves an
  // empty journal.
  EXPECT_EQ(Journal.Top, 0);
  Journal.UndoLast();
  EXPECT_TRUE(Journal.IsEmpty());
}

// ---- Edits the model records itself ----------------------------------------------------

TEST_F(UndoTest, EveryModelEditIsReversedToTheSceneBeforeIt)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  TBitmap picture = Solid(6, 2, clAqua);
  picture.SaveToFile(folder + "p.bmp");
  {
    TGifFile gif;
    TBitmap one = Solid(3, 3, clRed), two = Solid(3, 3, clBlue);
    gif.AddGraphic(one);
    gif.AddGraphic(two);
    gif.SaveToFile(folder + "a.gif");
    TJPEGImage jpeg;
    jpeg.Picture.Assign(picture);
    jpeg.SaveToFile(folder + "p.jpg");
  }
  TTextAttributes text;
  text.FontName = "Sans";

  // The edits run one after another on the same scene, so an edit that is not fully reversed also
  // spoils the starting point of those after it. Lambdas that use folder or text capture them by
  // reference, which works because they run only in the loop below.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"frame transparency", [](UndoTest& t) { t.Sprite(0).Frames()[1]->SetTransparent(1); }},
      {"frame colour", [](UndoTest& t) { t.Sprite(0).Frames()[1]->SetTransparentColor(clRed); }},
      {"frame duration", [](UndoTest& t) { t.Sprite(1).Frames()[0]->SetDuration(9); }},
      {"interval start", [](UndoTest& t) { t.Sprite(0).Appearances()[0]->SetStartStep(12); }},
      {"interval end", [](UndoTest& t) { t.Sprite(0).Appearances()[0]->SetEndStep(1); }},
      {"add interval", [](UndoTest& t) { t.Sprite(1).AddAppearance(); }},
      {"delete interval", [](UndoTest& t) { t.Sprite(0).DeleteAppearance(0); }},
      {"move while hidden", [](UndoTest& t) { t.Sprite(0).SetMoveWhileHidden(1); }},
      {"position units", [](UndoTest& t) { t.Sprite(0).Motion->SetPositionUnits(1); }},
      {"relative x", [](UndoTest& t) { t.Sprite(0).Motion->SetRelativeX(40); }},
      {"stretch", [](UndoTest& t) { t.Sprite(0).Motion->SetStretchToScreen(1); }},
      {"add step", [](UndoTest& t) { t.Sprite(1).Motion->AddStep(); }},
      {"change step",
       [](UndoTest& t) {
         // Works on a copy, so the live step keeps its old values until ChangeStep is called and
         // can still record them.
         TMovingStepParams p = *t.Sprite(0).Motion->Steps[0];
         p.Kind = 3;
         p.StaySteps = 17;
         t.Sprite(0).Motion->ChangeStep(0, p, &t.Sprite(0));
       }},
      {"delete step", [](UndoTest& t) { t.Sprite(0).Motion->DeleteStep(0); }},
      {"delete frame 2 of 4", [](UndoTest& t) { t.Sprite(0).DeleteFrame(2); }},
      {"delete last frame", [](UndoTest& t) { t.Sprite(0).DeleteFrame(3); }},
      {"change text",
       [&](UndoTest& t) {
         TBitmap b = Solid(7, 7, clGreen);
         t.Sprite(0).ChangeTextFrame(1, "Hi", text, b, 0, clWhite);
       }},
      {"change picture",
       [&](UndoTest& t) { t.Sprite(0).ReplaceFramePicture(0, folder + "p.bmp", clWhite, 0); }},
      {"add text",
       [&](UndoTest& t) {
         TBitmap b = Solid(7, 7, clGreen);
         t.Sprite(1).AddTextFrame("Hi", text, b, 0, clWhite);
       }},
      {"add 3D text",
       [](UndoTest& t) {
         TBitmap b = Solid(7, 7, clGreen);
         t.Sprite(1).Add3DTextFrame(T3DTextSettingsRecord{}, b, clWhite, 0);
       }},
      {"add BMP",
       [&](UndoTest& t) { t.Sprite(0).AddFramesFromFile(folder + "p.bmp", 0, false, 0, 0, 0); }},
      {"add GIF",
       [&](UndoTest& t) { t.Sprite(0).AddFramesFromFile(folder + "a.gif", 0, false, 0, 1, 0); }},
      {"add JPG",
       [&](UndoTest& t) { t.Sprite(1).AddFramesFromFile(folder + "p.jpg", 0, true, 0, 0, 0); }},
      {"add sprite",
       [](UndoTest& t) {
         int32_t index = 0;
         t.Scene.AddSprite(index);
       }},
      {"delete sprite", [](UndoTest& t) { t.Scene.DeleteSprite(0); }},
      {"add audio file", [](UndoTest& t) { t.Scene.AddAudioFile(); }},
      {"delete audio file", [](UndoTest& t) { t.Scene.DeleteAudioFile(0); }},
      {"audio source", [](UndoTest& t) { t.Scene.AudioFiles[0]->SetSource("other.mid", 9); }},
      {"add range", [](UndoTest& t) { t.Scene.AudioFiles[0]->AddRange(3, 4, 1); }},
      {"change range", [](UndoTest& t) { t.Scene.AudioFiles[0]->ChangeRange(0, 1, 0, 2); }},
      {"delete range", [](UndoTest& t) { t.Scene.AudioFiles[0]->DeleteRange(0); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    const auto before = Snapshot();
    const auto ids = SpriteIds();
    edit(*this);
    ASSERT_FALSE(Journal.IsEmpty());
    EXPECT_NE(Snapshot(), before); // the edit did something
    Journal.UndoLast();
    // One undo has to empty the journal, so an edit may make only one record even when it changes
    // several things, such as adding a GIF with two images.
    EXPECT_TRUE(Journal.IsEmpty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(SpriteIds(), ids);
  }
}

TEST_F(UndoTest, UnchangedValuesRecordNothing)
{
  TFrame& f = *Sprite(0).Frames()[0];
  f.SetTransparent(f.Transparent);
  f.SetDuration(f.Duration);
  Sprite(0).SetMoveWhileHidden(Sprite(0).MoveWhileHidden);
  // The refused calls count as unchanged too: a start step of -1, range 5 of a track with one
  // range, and track 3 of a scene with one track.
  Sprite(0).Appearances()[0]->SetStartStep(-1);
  Sprite(0).Motion->SetSpeedUnits(Sprite(0).Motion->SpeedUnits);
  Scene.AudioFiles[0]->ChangeRange(5, 1, 1, 1);
  Scene.DeleteAudioFile(3);
  EXPECT_TRUE(Journal.IsEmpty());

  // Without a journal nothing records and nothing fails.
  UndoJournal = nullptr;
  f.SetDuration(77);
  EXPECT_TRUE(Journal.IsEmpty());
}

TEST_F(UndoTest, AnAddedOnlyFrameStaysButItsRecordGoes)
{
  int32_t index = 0;
  TSprite* s = Scene.AddSprite(index);
  Journal.UndoLast(); // the added sprite goes again
  EXPECT_EQ(Scene.Sprites.Count(), 2);

  s = Scene.AddSprite(index);
  TBitmap b = Solid(3, 3, clRed);
  // This is the sprite's only frame. Undoing its addition leaves the frame in place, since the
  // count stays 1, but still uses up the record so that older ones can be reached.
  s->AddTextFrame("x", TTextAttributes{}, b, 0, clWhite);
  Journal.UndoLast();
  EXPECT_EQ(s->Frames().Count(), 1);
  EXPECT_EQ(Journal.Journal.Size(), 281); // only the sprite's own record is left
}

// ---- Chains -----------------------------------------------------------------------------

TEST_F(UndoTest, ChainsAreUndoneNewestFirst)
{
  const auto start = Snapshot();
  const auto startIds = SpriteIds();
  int32_t index = 0;
  TSprite* added = Scene.AddSprite(index);
  const int32_t addedId = added->Id;
  Scene.AddSprite(index);
  // Four sprites are in the list at this point. The record must remove the one added last, which
  // leaves the earlier addition at place 2.
  Journal.UndoLast(); // removes exactly the newest sprite
  ASSERT_EQ(Scene.Sprites.Count(), 3);
  EXPECT_EQ(Sprite(2).Id, addedId);

  // Edits of a sprite, then its deletion: the restored sprite carries its id, so the older
  // records find it again.
  Sprite(0).SetMoveWhileHidden(1);
  Sprite(0).Frames()[3]->SetDuration(11);
  Sprite(0).DeleteFrame(1);
  Sprite(0).Motion->SetRelativeY(5);
  Scene.DeleteSprite(0);
  Scene.AudioFiles[0]->AddRange(30, 0, 0);
  Scene.DeleteAudioFile(0);
  // The record of the first added sprite is still at the bottom of the journal, so undoing
  // everything also takes that sprite away and ends with the two original ones.
  while (!Journal.IsEmpty())
    Journal.UndoLast();
  EXPECT_EQ(Snapshot(), start);
  EXPECT_EQ(SpriteIds(), startIds);
}

// ---- Records only the editor's windows make ---------------------------------------------

TEST_F(UndoTest, WindowRecordsRestoreTheSceneAndItsOrder)
{
  // Scene settings (without sprites) and the whole scene.
  auto before = Snapshot();
  // The state is saved before the fields change. The fields below are assigned directly and make
  // no record of their own, so this one alone has to bring them back.
  Journal.AddRecord(3, "Change Properties", 0, 0, 0, uaRestoreSceneSettings,
                    [this](TStream& s) { Scene.SaveSettings(s); });
  Scene.TimerInterval = 120;
  Scene.AnimationName = "Other";
  Scene.BackColor = clNavy;
  Journal.UndoLast();
  EXPECT_EQ(Snapshot(), before);

  Journal.AddRecord(3, "Clear All", 0, 0, 0, uaRestoreScene,
                    [this](TStream& s) { Scene.SaveUncompressed(s); });
  Scene.Sprites.Clear();
  Scene.AudioFiles.Clear();
  Scene.StepsPerPass = 5;
  Journal.UndoLast();
  EXPECT_EQ(Snapshot(), before);

  // Frame order: frame 0 went to place 2; the record names its old place.
  TCollection<TFrame>& frames = Sprite(0).Frames();
  // The frame is found again by its id, not by its place, because it stands at 2 by the time of
  // the undo. The index 0 is where it has to return to.
  Journal.AddRecord(1, "Move Frame", 0, 0, frames[0]->Id, uaMoveFrame);
  frames.Move(0, 2);
  Journal.UndoLast();
  EXPECT_EQ(Snapshot(), before);

  // Sprite order with four sprites; each record is made after the move it reverses.
  int32_t index = 0;
  Scene.AddSprite(index);
  Scene.AddSprite(index);
  // Drops the records of the two sprites just added, so that the undos below meet only the move
  // records. Top goes back to 0 together with the stream, as it marks the start of the newest
  // record.
  Journal.Journal.SetSize(0);
  Journal.Top = 0;
  const auto ids = SpriteIds();
  struct Move {
    int32_t Action, From, To, Index;
  };
  // For the first two actions Index is where the sprite stands now, and the undo shifts it by one
  // place: after the move from 2 to 1, the sprite at 1 goes to the next place, 2. For the other
  // two Index is the place to return to: after the move from 2 to 0, the first sprite goes back to
  // 2.
  for (const Move m : {Move{uaSpriteToNext, 2, 1, 1}, Move{uaSpriteToPrevious, 1, 2, 2},
                       Move{uaFirstSpriteTo, 2, 0, 2}, Move{uaLastSpriteTo, 1, 3, 1}}) {
    SCOPED_TRACE(m.Action);
    Scene.Sprites.Move(m.From, m.To);
    Journal.AddRecord(2, "Move", 0, m.Index, 0, m.Action);
    Journal.UndoLast();
    EXPECT_EQ(SpriteIds(), ids);
  }

  // Three moves of the last sprite towards the top, three undos.
  for (int to = 2; to >= 0; --to) {
    // The last sprite moves from 3 to 2, 1 and 0, and each record holds the place it has just
    // reached. Undone newest first, the records shift it from 0 to 1, from 1 to 2 and from 2 to 3;
    // another order would move other sprites.
    Scene.Sprites.Move(to + 1, to);
    Journal.AddRecord(2, "Move Up", 0, to, 0, uaSpriteToNext);
  }
  EXPECT_EQ(Sprite(0).Id, ids[3]);
  for (int i = 0; i < 3; ++i)
    Journal.UndoLast();
  EXPECT_EQ(SpriteIds(), ids);
}

// ---- Objects that have gone -------------------------------------------------------------

TEST_F(UndoTest, ARecordWhoseObjectHasGoneDoesNothing)
{
  const auto before = Snapshot();
  constexpr int32_t gone = 4242; // no object has this id
  for (int32_t action :
       {uaRestoreFrame, uaRestoreMotion, uaRestoreAppearance, uaRestoreAudioFile, uaRemoveSprite,
        uaRemoveFrame, uaReadSprite, uaMoveFrame, uaReadFrame, uaRemoveAudioFile}) {
    SCOPED_TRACE(action);
    // The filler bytes are not a valid state for these actions. An undo that finds no object with
    // the id has to leave the scene alone and not try to use them.
    Journal.AddRecord(1, "Gone", 1, 0, gone, action, Filler(8));
    Journal.UndoLast();
    EXPECT_TRUE(Journal.IsEmpty());
    EXPECT_EQ(Snapshot(), before);
  }
  // Indexes outside the list move nothing.
  for (int32_t action : {uaSpriteToNext, uaSpriteToPrevious, uaFirstSpriteTo, uaLastSpriteTo}) {
    SCOPED_TRACE(action);
    // The scene has two sprites, so 9 is past the end. For the move to the previous place 0 is the
    // edge case, because nothing stands before the first sprite.
    Journal.AddRecord(2, "Far", 0, action == uaSpriteToPrevious ? 0 : 9, 0, action);
    Journal.UndoLast();
    EXPECT_EQ(Snapshot(), before);
  }
  // Without a current scene the record only goes.
  Current = nullptr;
  // The deletion is still recorded, since that goes through UndoJournal. The undo finds no scene
  // to restore into, so the sprite stays deleted and only the record goes.
  Scene.DeleteSprite(0);
  Journal.UndoLast();
  EXPECT_TRUE(Journal.IsEmpty());
  EXPECT_EQ(Scene.Sprites.Count(), 1);
}

// A track whose sound a scene file carried waits in memory until it plays. Undo states keep
// only its name, so undoing its deletion, or restoring the whole scene, must bring the sound
// back: never the local file that happens to have the stored name.
TEST_F(UndoTest, TracksBroughtBackKeepTheSoundTheSceneCarried)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string local = dir.filePath("bell.wav").toStdString();
  // A local file with the very name the track carries, and with different content, so that playing
  // the wrong sound shows up in the bytes.
  vmtest::WriteFileBytes(local, {'M', 'I', 'N', 'E'});
  const std::string sounds = dir.filePath("Sounds").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sounds)));
  // Builds a track by hand as the reader expects it from a scene file: the name of the local file
  // above, and the four sound bytes preceded by their length.
  TMemoryStream record;
  record.WriteInt32(1);
  record.WriteShortString(local);
  record.WriteByte(12);
  record.WriteInt32(4);
  record.WriteBuffer("RIFF", 4);
  record.WriteInt32(0);
  record.SetPosition(0);

  struct TCase {
    const char* What;
    std::function<void()> Change;
  } cases[] = {
      {"deleted track", [this] { Scene.DeleteAudioFile(0); }},
      {"whole scene",
       [this] {
         Journal.AddRecord(3, "Change Scene", 0, 0, 0, uaRestoreScene,
                           [this](TStream& s) { Scene.SaveUncompressed(s); });
         Scene.AudioFiles[0]->SetSource("", 12);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The previous case read the stream to its end, so it is rewound. Reading replaces the tracks
    // already in the scene, which is why AudioFiles[0] is the new one and the count below is 1.
    record.SetPosition(0);
    ReadAudioFiles(record, Scene.AudioFiles, true, sounds, Scene.SoundFiles);
    ASSERT_TRUE(Scene.AudioFiles[0]->SoundPending());
    c.Change();
    Journal.UndoLast();
    ASSERT_EQ(Scene.AudioFiles.Count(), 1);
    TAudioFile& back = *Scene.AudioFiles[0];
    EXPECT_EQ(back.FileName, local);
    EXPECT_TRUE(back.SoundPending());
    const std::string played = back.PlayFileName();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // played file lies in the sounds folder and not beside the local one.
    EXPECT_EQ(played.rfind(sounds + "/", 0), 0u) << played;
    EXPECT_EQ(vmtest::ReadFileBytes(played), (std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
  }
  // Playing the carried sound must not have overwritten the local file of the same name either.
  EXPECT_EQ(vmtest::ReadFileBytes(local), (std::vector<uint8_t>{'M', 'I', 'N', 'E'}));
}
