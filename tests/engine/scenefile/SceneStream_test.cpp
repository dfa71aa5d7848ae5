// The scene stream with real bodies: every format version written and read back, plain and
// packed; rewriting; the AVI record length; previews; progress, cancel and resources; and
// damaged streams.
#include "SceneStream_support.h"

#include "engine/codecs/AviTest_support.h"

#include "engine/codecs/Cancel.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/utils/Utils.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PictureBudget.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vm;
using vmtest::BuildRichScene;
using vmtest::DumpScene;

namespace {

// The tests compare the box text with this in full, so a changed wording in the reader has to be
// changed here too.
const char* const ReadError = "Cannot read data from file.";

class SceneStreamTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A fatal check, so that Folder is not filled from a directory that could not be created.
    ASSERT_TRUE(Dir.isValid());
    Folder = Dir.path().toStdString();
    SetAviSourceReader(&vmtest::TFakeAviSource::Read);
  }
  void TearDown() override
  {
    // These are globals, so a value left behind would reach the next test, even when this one
    // stopped early at a failed assertion.
    SetAviSourceReader(nullptr);
    SetFreeResourcesQueryForTests(nullptr);
    SceneWriteVersion = CurrentSceneVersion;
    CancelRequested = 0;
  }

  // Writes the scene as version v and returns the bytes. It checks that the save succeeded, so
  // tests that expect a failing save call SaveToStream themselves.
  std::vector<uint8_t> Save(TVistamorScene& scene, int v, uint8_t packed)
  {
    SceneWriteVersion = v;
    TMemoryStream out;
    scene.SaveToStream(out, packed, 65000);
    EXPECT_EQ(scene.Failed, 0) << "version " << v;
    // Nothing in this helper puts the version back: SaveToStream has to do it, and this line
    // checks that it does.
    EXPECT_EQ(SceneWriteVersion, CurrentSceneVersion);
    return out.TakeBytes();
  }

  // Each call makes a new stream over the bytes, so loading the same vector twice starts at its
  // first byte both times. Failure is left for the caller to check.
  void Load(TVistamorScene& scene, const std::vector<uint8_t>& bytes)
  {
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    scene.LoadFromStream(in);
  }

  QTemporaryDir Dir;
  std::string Folder;
  TRecordingMessageBox Boxes;
  // Holds the address of Boxes and so must be declared after it: members are destroyed in reverse
  // order, and the handler goes before the recorder it points to.
  TScopedMessageBoxHandler BoxScope{&Boxes};
};

// Each of the 32 cases is compared with a dump of the original in which fields its version does
// not store show default values.
TEST_F(SceneStreamTest, EveryVersionKeepsWhatItStoresPlainAndPacked)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  original.WritePreview = 0;
  // A scene left as constructed, the source of the values expected for fields that a version
  // leaves out.
  const TVistamorScene_VM fresh;

  // Keeps the bytes and the expected text together, because both must exist before the sound file
  // is deleted.
  struct TCase {
    int Version;
    uint8_t Packed;
    std::vector<uint8_t> Bytes;
    std::string Expected;
  };
  std::vector<TCase> cases;
  // Writing all cases first is necessary: the expected dump reads tune.wav, so it could not be
  // made after the removal below.
  for (int v = 1; v <= 16; ++v)
    for (uint8_t packed : {0, 1})
      cases.push_back({v, packed, Save(original, v, packed), DumpScene(original, v, true, fresh)});

  // The sound must come from the stored bytes, not from the file it was made from.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(Folder + "/tune.wav")));
  // A folder of its own for sounds written out on reading, apart from the one the original was
  // made in.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder + "/in")));
  // Declared outside the loop so that it outlives each scene that points to it.
  TRecordingMediaPlayer player;
  for (const TCase& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.Version) + (c.Packed ? " packed" : " plain"));
    TVistamorScene_VM read;
    read.MediaPlayer = &player;
    read.TempFolder = Folder + "/in/";
    Load(read, c.Bytes);
    ASSERT_EQ(read.Failed, 0);
    EXPECT_EQ(read.FileVersion, c.Version);
    // The version names are indexed by version number, so the entry for version 1 sits at index 1.
    EXPECT_EQ(read.VersionName, SceneVersionNames[static_cast<std::size_t>(c.Version)]);
    EXPECT_EQ(vmtest::FirstDifference(DumpScene(read, c.Version, false, fresh), c.Expected), "");
    // Loading an old file changes this global, and it has to be back at the current version before
    // the next stream is read.
    EXPECT_EQ(SceneReadVersion, CurrentSceneVersion);
  }
  EXPECT_TRUE(Boxes.Shown.empty());
}

// Saving, loading and saving in the same version must give identical bytes. This also catches
// fields that the text dump does not print.
TEST_F(SceneStreamTest, AFileReadAndWrittenAgainKeepsItsBytes)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  original.WritePreview = 0;
  // A sprite read without a name takes one from its first frame, which later versions store.
  original.Sprites[2]->Name = "sun";
  for (int v = 1; v <= 16; ++v)
    for (uint8_t packed : {0, 1}) {
      SCOPED_TRACE("version " + std::to_string(v) + (packed ? " packed" : " plain"));
      const std::vector<uint8_t> first = Save(original, v, packed);
      TVistamorScene_VM read;
      read.WritePreview = 0;
      Load(read, first);
      ASSERT_EQ(read.Failed, 0);
      const std::vector<uint8_t> second = Save(read, v, packed);
      // With both ends given, mismatch stops at the end of the shorter vector. Reaching both ends
      // at once therefore means equal length as well as equal content.
      const auto diff = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
      EXPECT_TRUE(diff.first == first.end() && diff.second == second.end())
          << "sizes " << first.size() << " and " << second.size() << ", first difference at "
          << (diff.first - first.begin());
    }
  EXPECT_TRUE(Boxes.Shown.empty());
}

// The record here is 14 bytes long: 1 + 5 for the name, 4 for the size and 4 of data. The source
// claims 9, 14 and 23 in turn, and the scene must read back the same each time.
TEST_F(SceneStreamTest, TheAviLengthIsTheRecordWhateverItsSizeClaims)
{
  for (int32_t error : {-5, 0, 9}) {
    TVistamorScene_VM scene;
    int index = 0;
    TSprite* sprite = scene.AddSprite(index);
    auto avi = std::make_unique<vmtest::TFakeAviSource>();
    avi->Name = "x.avi";
    avi->Data = {1, 2, 3, 4};
    avi->SizeError = error;
    sprite->AddFrame()->SetPictureSource(std::move(avi), 0, 0, 0, 0);
    // A second frame behind the AVI shows whether reading went on at the right byte: a wrong
    // length would garble its file name.
    sprite->AddFrame()->FileName = "after.bmp";
    scene.WritePreview = 0;
    const std::vector<uint8_t> bytes = Save(scene, 16, 0);

    TVistamorScene_VM read;
    Load(read, bytes);
    ASSERT_EQ(read.Failed, 0) << error;
    ASSERT_EQ(read.Sprites[0]->Frames().Count(), 2);
    // The cast gives null if the source was lost or is of another type, which the assertion below
    // catches before Data is used.
    auto* source =
        dynamic_cast<vmtest::TFakeAviSource*>(read.Sprites[0]->Frames()[0]->Source.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Data, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(read.Sprites[0]->Frames()[1]->FileName, "after.bmp");
  }
}

TEST_F(SceneStreamTest, AnAviSourceWithoutReaderIsSkippedAndTheSceneReadOn)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  original.WritePreview = 0;
  const std::vector<uint8_t> bytes = Save(original, 16, 1);
  // The reader is taken away after saving, so the stream does contain the AVI record that the load
  // has to step over.
  SetAviSourceReader(nullptr);
  TVistamorScene_VM read;
  Load(read, bytes);
  ASSERT_EQ(read.Failed, 0);
  // Frame 3 of Alpha is the AVI one. Its source is gone but the fields stored after it, such as
  // the file name, are intact.
  const TFrame& avi = *read.Sprites[0]->Frames()[3];
  EXPECT_EQ(avi.Source, nullptr);
  EXPECT_EQ(avi.FileName, "clip.avi");
  // One text frame, one 3D text frame and three shapes: the next sprite is complete, so the skip
  // ended at the right place.
  EXPECT_EQ(read.Sprites[1]->Frames().Count(), 5);
}

TEST_F(SceneStreamTest, PreviewsTravelInTheHeaderOrInTheVersion14Body)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  original.WritePreview = 1;
  // At 800 by 200 the preview comes out at half size, 400 by 100, which shows that the proportions
  // are kept.
  original.Width = 800;
  original.Height = 200;
  for (int v : {14, 16}) {
    SCOPED_TRACE(v);
    const std::vector<uint8_t> bytes = Save(original, v, 0);
    // Drawing the preview must leave the scene at its first step.
    EXPECT_EQ(original.CurrentStep, 1);

    TVistamorScene_VM read;
    // Applies to one load: the reader clears it again, as checked below, so a later load of the
    // same scene is a full one.
    read.PreviewOnly = 1;
    Load(read, bytes);
    EXPECT_EQ(read.Failed, 0);
    EXPECT_EQ(read.PreviewOnly, 0);
    ASSERT_NE(read.PreviewBitmap, nullptr);
    EXPECT_EQ(read.PreviewBitmap->Width(), 400);
    EXPECT_EQ(read.PreviewBitmap->Height(), 100);
    // Version 16 stops after the header's preview; version 14 has none there, so the whole
    // body is read, with only the first two pictures of early sprites.
    if (v == 16) {
      EXPECT_EQ(read.Sprites.Count(), 0);
    } else {
      ASSERT_EQ(read.Sprites.Count(), 3);
      const TSprite& a = *read.Sprites[0];
      // Frame 1 is the second picture and still loaded; frame 2 is the first one left empty,
      // though the frame itself exists.
      EXPECT_FALSE(a.Frames()[1]->Image->Empty());
      EXPECT_TRUE(a.Frames()[2]->Image->Empty());
    }
  }
}

TEST_F(SceneStreamTest, SettingsStatesLeaveSpritesAndPreviewOut)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  TMemoryStream settings;
  original.SaveSettings(settings);
  // Saving the settings leaves both switches at 1, so a later full save still includes sprites and
  // preview.
  EXPECT_EQ(original.IncludeSprites, 1);
  EXPECT_EQ(original.WritePreview, 1);

  TVistamorScene_VM read;
  int index = 0;
  // Gives the scene a sprite beforehand, so the test can tell sprites left alone from sprites
  // cleared.
  read.AddSprite(index);
  settings.SetPosition(0);
  read.LoadSettings(settings);
  EXPECT_EQ(read.Failed, 0);
  EXPECT_EQ(read.IncludeSprites, 1);
  EXPECT_EQ(read.Sprites.Count(), 1); // untouched
  EXPECT_EQ(read.PreviewBitmap, nullptr);
  EXPECT_EQ(read.SettingsCaption, original.SettingsCaption);
  EXPECT_EQ(read.Comments, original.Comments);

  TMemoryStream whole;
  original.SaveUncompressed(whole);
  // The first byte of a stream is the packing flag, 0 for plain.
  EXPECT_EQ(whole.Memory()[0], 0); // plain
  whole.SetPosition(0);
  read.LoadFromStream(whole);
  // A full load, unlike a settings load, replaces the sprites: the three from the file take the
  // place of the one added above.
  EXPECT_EQ(read.Sprites.Count(), 3);
  EXPECT_EQ(read.RetiredSprites.Count(), 1); // the replaced sprite stays alive
}

TEST_F(SceneStreamTest, ProgressPerSpriteAndCancelAfterTheCurrentOne)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  original.WritePreview = 0;
  TMessageRecorder notify;
  original.NotifyWindow = &notify;
  const std::vector<uint8_t> bytes = Save(original, 16, 0);
  // Picks the progress messages out of everything the window received, as pairs of position and
  // maximum.
  const auto progress = [&] {
    std::vector<std::pair<intptr_t, intptr_t>> out;
    for (const auto& e : notify.Received)
      if (e.Msg == WM_SHOWPROGRESS)
        out.emplace_back(e.WParam, e.LParam);
    return out;
  };
  using TSteps = std::vector<std::pair<intptr_t, intptr_t>>;
  // Three sprites are reported by index against the last index, so the pairs run from 0 of 2 to 2
  // of 2.
  EXPECT_EQ(progress(), (TSteps{{0, 2}, {1, 2}, {2, 2}}));

  // Versions 1 and 2 keep their sprites before everything else.
  const std::vector<uint8_t> old = Save(original, 2, 0);
  // Asks for the cancel at the report for the first sprite, the moment a user could press the
  // button.
  notify.OnMessage = [](const TMessageRecorder::Entry& e) {
    if (e.Msg == WM_SHOWPROGRESS && e.WParam == 0 && e.LParam == 2)
      CancelRequested = 1;
  };
  for (const std::vector<uint8_t>* stream : {&bytes, &old}) {
    notify.Received.clear();
    TVistamorScene_VM read;
    read.NotifyWindow = &notify;
    Load(read, *stream);
    EXPECT_EQ(read.Failed, 1);
    // The sprite in progress is finished and kept; the other two are not read.
    EXPECT_EQ(read.Sprites.Count(), 1);
    // After a cancel one closing report follows with both numbers equal, which ends the progress
    // display.
    EXPECT_EQ(progress(), (TSteps{{0, 2}, {1, 1}}));
    EXPECT_TRUE(Boxes.Shown.empty()); // a cancel is no error
  }

  // The save fails also when the window showing the progress clears the flag at the last
  // report, as the builder's status bar does: a cut-off body never passes for a whole one.
  for (bool clearedAtEnd : {false, true}) {
    notify.OnMessage = [clearedAtEnd](const TMessageRecorder::Entry& e) {
      if (e.Msg == WM_SHOWPROGRESS && e.WParam == 0 && e.LParam == 2)
        CancelRequested = 1;
      // The closing report is the pair 1, 1, so this clears the flag just before the save ends.
      // The save must have noted the cancel earlier and cannot rely on the flag still being set.
      if (clearedAtEnd && e.Msg == WM_SHOWPROGRESS && e.WParam == e.LParam)
        CancelRequested = 0;
    };
    for (int v : {2, 16}) {
      notify.Received.clear();
      // Set directly because Save would report the failure that is wanted here as an error.
      SceneWriteVersion = v;
      TMemoryStream out;
      original.SaveToStream(out, 0, 65000);
      EXPECT_EQ(original.Failed, 1) << v << clearedAtEnd;
      EXPECT_EQ(progress(), (TSteps{{0, 2}, {1, 1}}));
      EXPECT_TRUE(Boxes.Shown.empty());
    }
  }
}

TEST_F(SceneStreamTest, LowResourcesStopTheSpritesOrDropFrames)
{
  TVistamorScene_VM original;
  original.WritePreview = 0;
  // Ten sprites leave room for the cut to come a little late and still be seen.
  for (int i = 0; i < 10; ++i) {
    int index = 0;
    TBitmap pic(2, 2);
    original.AddSprite(index)->AddFrame()->SetPicture(pic, 0, 0, 0, 0);
  }
  const std::vector<uint8_t> bytes = Save(original, 16, 0);

  // Below 15 % before a sprite: one box, and the sprites read so far stay. (The percentage
  // is cached over a few calls, so the cut comes a sprite or two later.)
  TVistamorScene_VM cut;
  // Reports 100 % until the first sprite is in the list and 14 % from then on, just under the
  // limit of 15. The function refers to the scene being loaded, so the scene is declared first.
  SetFreeResourcesQueryForTests([&](int) { return cut.Sprites.Count() > 0 ? 14 : 100; });
  Load(cut, bytes);
  EXPECT_EQ(cut.Failed, 0);
  EXPECT_GE(cut.Sprites.Count(), 1);
  EXPECT_LT(cut.Sprites.Count(), 10);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  // Searching backwards from position 0 can match at the very start alone, so this tests the
  // beginning of the text and ignores the rest.
  EXPECT_EQ(Boxes.Shown[0].Text.rfind("Out of system resources.", 0), 0u);

  // Below 12 %: pictures are not loaded; the frames are dropped and the load fails without a
  // box. Version 2 reads its sprites before any resource check.
  Boxes.Shown.clear();
  SetFreeResourcesQueryForTests([](int) { return 11; });
  // Saved while 11 % is reported, so the save has to succeed at a level where loading pictures is
  // refused.
  const std::vector<uint8_t> old = Save(original, 2, 0);
  TVistamorScene_VM dropped;
  Load(dropped, old);
  EXPECT_EQ(dropped.Failed, 1);
  EXPECT_EQ(dropped.ErrorText.rfind("Out of system resources.", 0), 0u);
  // All ten sprites are there but without frames; the loss shows in LoadFailed and in the scene's
  // Failed, not in the sprite count.
  ASSERT_EQ(dropped.Sprites.Count(), 10);
  EXPECT_EQ(dropped.Sprites[9]->Frames().Count(), 0);
  EXPECT_EQ(dropped.Sprites[9]->LoadFailed, 1);
  EXPECT_TRUE(Boxes.Shown.empty());
}

// A journal that reports itself larger than an eighth of the memory already.
class TLargeJournal : public TStream {
public:
  // Reading, writing and seeking go straight to Inner; Size alone is made larger, so the data
  // written is genuine.
  int64_t Read(void* buffer, int64_t count) override { return Inner.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override { return Inner.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return Inner.Seek(offset, origin); }
  int64_t Size() override { return Inner.Size() + Extra; }
  void SetSize(int64_t newSize) override { Inner.SetSize(newSize); }
  TMemoryStream Inner;
  // One byte more than an eighth of the memory: with 8 GiB installed this is 1 GiB plus 1, so the
  // limit is passed before anything is written.
  int64_t Extra = static_cast<int64_t>(PhysicalMemoryBytes() / 8) + 1;
};

TEST_F(SceneStreamTest, AnUndoStateOverTheMemoryLimitKeepsTheFramesWrittenSoFar)
{
  TVistamorScene scene;
  int index = 0;
  TSprite* sprite = scene.AddSprite(index);
  for (int i = 0; i < 3; ++i)
    sprite->AddFrame()->FileName = "f" + std::to_string(i);
  TLargeJournal journal;
  // A global switch that must be on for both writing and reading. TearDown does not reset it, so
  // the test turns it off itself.
  UndoStreaming = true;
  sprite->WriteToStream(journal);
  // The state is read back from Inner, whose size is the real one.
  journal.Inner.SetPosition(0);
  TSprite read(&scene);
  read.ReadFromStream(journal.Inner);
  UndoStreaming = false;
  // No byte is left over, so the shortened state is well formed and its frame count fits the
  // frames that were written.
  EXPECT_EQ(journal.Inner.Remaining(), 0);
  ASSERT_EQ(read.Frames().Count(), 1);
  EXPECT_EQ(read.Frames()[0]->FileName, "f0");
  // An undo state carries the ids of sprite and frame, so a restored object can be matched with
  // the one it replaces.
  EXPECT_EQ(read.Id, sprite->Id);
  EXPECT_EQ(read.Frames()[0]->Id, sprite->Frames()[0]->Id);
}

TEST_F(SceneStreamTest, TheAppearanceStateRoundTrips)
{
  TVistamorScene scene;
  int index = 0;
  TSprite* sprite = scene.AddSprite(index);
  sprite->AddAppearanceRange(4, 8);
  sprite->MoveWhileHidden = 1;
  TMemoryStream state;
  sprite->WriteAppearanceState(state);
  // One interval makes 14 bytes in all, and the exact size is part of the check.
  EXPECT_EQ(state.Size(), 4 + 8 + 2);
  TSprite read(&scene);
  // An interval already present has to be replaced, not added to: one interval remains, ending at
  // 8.
  read.AddAppearanceRange(1, 2);
  state.SetPosition(0);
  read.ReadAppearanceState(state);
  ASSERT_EQ(read.Appearances().Count(), 1);
  EXPECT_EQ(read.Appearances()[0]->EndStep, 8);
  EXPECT_EQ(read.MoveWhileHidden, 1);
}

// ---- Damaged streams ------------------------------------------------------------------------

// Byte offsets inside a small version-16 plain stream, found by writing it field by field.
struct TSmallStream {
  std::vector<uint8_t> Bytes;
  // Offset of the four-byte sprite count. The other offsets in the damage test are worked out from
  // it, so a change of layout must be followed there.
  std::size_t SpriteCountAt = 0;
};

// Writes the smallest scene that still has a sprite, an interval, a picture and a motion step, and
// finds its sprite count by content.
TSmallStream SmallStream(TVistamorScene_VM& scene)
{
  scene.WritePreview = 0;
  scene.Width = 20;
  scene.Height = 10;
  int index = 0;
  TSprite* s = scene.AddSprite(index);
  s->AddAppearanceRange(1, 5);
  TFrame* f = s->AddFrame();
  TBitmap pic(3, 2);
  f->SetPicture(pic, 0, 0, 0, 0);
  s->Motion->AddStep();
  SceneWriteVersion = 16;
  TMemoryStream out;
  scene.SaveToStream(out, 0, 65000);
  TSmallStream result;
  result.Bytes = out.TakeBytes();
  // The sprite count follows the look fields; search for the interval record after it.
  const std::vector<uint8_t> tail = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
  // The pattern is 16 bytes, four little-endian numbers: one sprite, one interval, start 1, end 5.
  // It depends on the single range 1 to 5 added above.
  const auto it = std::search(result.Bytes.begin(), result.Bytes.end(), tail.begin(), tail.end());
  // If the pattern is not found, this is the size of the stream, which the caller checks for
  // before using it.
  result.SpriteCountAt = static_cast<std::size_t>(it - result.Bytes.begin());
  return result;
}

// Overwrites four bytes with the low byte first, so 1000000, hex F4240, is stored as 40 42 0F 00.
// The use of at makes a wrong offset throw instead of writing outside the vector.
void PutLE32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Replaces one number at a time in a valid stream with an impossible value; each load must fail
// with a single box.
TEST_F(SceneStreamTest, AbsurdCountsAndSizesFailTheLoad)
{
  TVistamorScene_VM source;
  const TSmallStream small = SmallStream(source);
  ASSERT_LT(small.SpriteCountAt, small.Bytes.size());
  const std::size_t s = small.SpriteCountAt;
  // sprite count, interval count and record, frame count, source flag and kind, picture
  const std::size_t frameCountAt = s + 4 + 4 + 8;
  // Past the frame count, the source flag and the source kind, so this lies 16 + 9 = 25 bytes
  // after the sprite count.
  const std::size_t pictureAt = frameCountAt + 4 + 1 + 4;
  // Before the sprite count: look fields 45 bytes, repeat 5, reserved 12 and 14, then the size.
  const std::size_t sizeAt = s - 45 - 5 - 12 - 14 - 8;
  // The values cover both signs: 0xFFFFFFFF reads as -1, 0xFFFFFFFE as -2 and 0x80000000 as the
  // lowest 32-bit number, while 0x7FFFFFFF is the highest.
  struct TCase {
    const char* What;
    std::size_t At;
    uint32_t Value;
  } cases[] = {
      {"sprite count", s, 0x7FFFFFFF},           {"negative sprite count", s, 0xFFFFFFFF},
      {"interval count", s + 4, 0x10000000},     {"frame count", frameCountAt, 0x7FFFFFF0},
      {"picture length", pictureAt, 0x7FFFFFFF}, {"negative picture length", pictureAt, 0x80000000},
      {"scene width", sizeAt, 1000000},          {"scene height", sizeAt + 4, 0xFFFFFFFE},
  };
  {
    // The unchanged stream reads.
    TVistamorScene_VM read;
    // Shows that the stream is valid before it is damaged; otherwise each case below could fail
    // for an unrelated reason.
    Load(read, small.Bytes);
    ASSERT_EQ(read.Failed, 0);
    ASSERT_EQ(read.Sprites.Count(), 1);
    ASSERT_EQ(read.Width, 20);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A new copy for each case, so the damage does not add up.
    std::vector<uint8_t> bad = small.Bytes;
    PutLE32(bad, c.At, c.Value);
    Boxes.Shown.clear();
    TVistamorScene_VM read;
    Load(read, bad);
    EXPECT_EQ(read.Failed, 1);
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Text, ReadError);
    EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  }
}

TEST_F(SceneStreamTest, PicturesPastTheBudgetFailTheLoad)
{
  TVistamorScene_VM source;
  const std::vector<uint8_t> bytes = SmallStream(source).Bytes;
  TVistamorScene_VM read;
  {
    // An outer budget far too small: the load's own budget is the same one.
    TPictureBudgetScope tight(100);
    // The small budget ends with this block, so the second load below runs without it.
    Load(read, bytes);
  }
  EXPECT_EQ(read.Failed, 1);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, ReadError);
  EXPECT_EQ(read.Sprites.Count(), 0);
  Boxes.Shown.clear();
  // Uses the scene whose load has just failed, so this also shows that a failure leaves it usable.
  Load(read, bytes); // the default budget takes it
  EXPECT_EQ(read.Failed, 0);
  EXPECT_EQ(read.Sprites.Count(), 1);
}

// A check of counts against the bytes left must not ask for more than the shortest possible
// record. Twelve empty frames in the oldest and the newest version would be refused if it did.
TEST_F(SceneStreamTest, CountsOfTheSmallestRecordsStillFit)
{
  // Empty frames, no steps, no texts: every record as short as the oldest version makes it.
  TVistamorScene_VM original;
  original.WritePreview = 0;
  int index = 0;
  TSprite* sprite = original.AddSprite(index);
  for (int i = 0; i < 12; ++i)
    sprite->AddFrame();
  for (int v : {1, 16}) {
    TVistamorScene_VM read;
    Load(read, Save(original, v, 0));
    EXPECT_EQ(read.Failed, 0) << v;
    ASSERT_EQ(read.Sprites.Count(), 1);
    EXPECT_EQ(read.Sprites[0]->Frames().Count(), 12);
  }
}

// A stream that ends early, at whatever point, has to fail and leave neither sprites nor tracks
// behind.
TEST_F(SceneStreamTest, EveryCutOfAStreamFailsCleanly)
{
  TVistamorScene_VM original;
  BuildRichScene(original, Folder);
  original.WritePreview = 0;
  for (int v : {1, 12, 16}) {
    SCOPED_TRACE(v);
    const std::vector<uint8_t> bytes = Save(original, v, 0);
    // Every length up to 600 is tried, then every 97th, which covers the start closely and keeps
    // the number of loads down. Length 0 is included; the full length is not, since that one reads
    // correctly.
    for (std::size_t n = 0; n < bytes.size(); n += (n < 600 ? 1 : 97)) {
      TVistamorScene_VM read;
      TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(n));
      read.LoadFromStream(in);
      EXPECT_EQ(read.Failed, 1) << n;
      // What the failed read built is let go of at once.
      EXPECT_EQ(read.Sprites.Count(), 0) << n;
      EXPECT_EQ(read.AudioFiles.Count(), 0) << n;
    }
  }
}

// The limit counts the lists together: 400000 + 400000 + 200000 is exactly a million and loads,
// while one string more fails although no list is large by itself.
TEST_F(SceneStreamTest, TheListsOfOneSceneHoldAMillionStringsInAll)
{
  TVistamorScene_VM original;
  original.WritePreview = 0;
  original.SettingsMemo1.Lines.assign(400000, "");
  original.AboutMemo1.Lines.assign(400000, "a");
  original.AboutMemo2.Lines.assign(200000, "");
  const std::vector<uint8_t> full = Save(original, 16, 1);
  original.AboutMemo2.Add("one more");
  const std::vector<uint8_t> over = Save(original, 16, 1);

  TVistamorScene_VM read;
  Load(read, full);
  EXPECT_EQ(read.Failed, 0);
  EXPECT_EQ(read.AboutMemo2.Count(), 200000);
  // Loads into the scene that still holds the first million lines, so the empty list below shows
  // that old and new lines alike are gone.
  Load(read, over);
  EXPECT_EQ(read.Failed, 1);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, ReadError);
  EXPECT_EQ(read.AboutMemo1.Count(), 0); // let go of
}

// Byte 1 is the length of the version name, which starts at byte 2, so its last character sits at
// length + 1. With a length of 5 the name fills bytes 2 to 6.
TEST_F(SceneStreamTest, AnUnknownVersionShowsBothBoxes)
{
  TVistamorScene_VM source;
  std::vector<uint8_t> bytes = SmallStream(source).Bytes;
  bytes[bytes[1] + 1] = '9'; // the last character of the name
  TVistamorScene_VM read;
  Load(read, bytes);
  EXPECT_EQ(read.Failed, 1);
  // A version name that is not recognised leaves the number at 0.
  EXPECT_EQ(read.FileVersion, 0);
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  // The first box quotes the name found in the file, the second is the general read error, and
  // their order is part of the check.
  EXPECT_EQ(Boxes.Shown[0].Text, "Data file has been created with Vistamor Scene v.5.9\r"
                                 "Please upgrade your copy of Vistamor.");
  EXPECT_EQ(Boxes.Shown[1].Text, ReadError);
}

} // namespace

namespace {

// A real AVI file kept by a frame travels inside the scene and plays again after reading.
TEST(SceneStreamAvi, ARealAviTravelsAsItsRecord)
{
  QTemporaryDir dir;
  const std::string path = vmtest::PathIn(dir, "clip.avi");
  {
    // Has to exist while the file is written; the block ends its life before the scene opens the
    // clip.
    vmtest::TRawCompression raw;
    vmtest::WriteAvi(path, {vmtest::FrameColor(1), vmtest::FrameColor(2)}, 10);
  }
  TVistamorScene scene;
  scene.WritePreview = 0;
  int index = 0;
  TSprite* sprite = scene.AddSprite(index);
  sprite->AddFrame()->SetPictureSource(OpenAviSource(path), 0, 0, 0, 0);
  sprite->AddFrame()->FileName = "after.bmp";
  // Stops here if the clip could not be opened, as the comparisons below would then say nothing
  // about the stream.
  ASSERT_NE(sprite->Frames()[0]->AviSource(), nullptr);
  TMemoryStream out;
  scene.SaveToStream(out, 1, 65000);
  ASSERT_EQ(scene.Failed, 0);

  TVistamorScene read;
  // The stream stands at its end after saving, so it is rewound before loading.
  out.SetPosition(0);
  read.LoadFromStream(out);
  ASSERT_EQ(read.Failed, 0);
  const TFrame& frame = *read.Sprites[0]->Frames()[0];
  ASSERT_NE(frame.AviSource(), nullptr);
  // Both frames of the clip are there after reading, so the source was opened again and not just
  // its first picture restored.
  EXPECT_EQ(frame.AviSource()->FrameCount(), 2);
  EXPECT_EQ(frame.Image->Pixel(1, 1), sprite->Frames()[0]->Image->Pixel(1, 1));
  EXPECT_EQ(frame.Width, sprite->Frames()[0]->Width);
  EXPECT_EQ(read.Sprites[0]->Frames()[1]->FileName, "after.bmp");
}

} // namespace
