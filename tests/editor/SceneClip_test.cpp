// The sprite clipboard's block without a window: what the writer puts in it, what the reader
// takes from it, and that a damaged block changes nothing.

#include "editor/SceneClip.h"

#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/SceneFixtures_support.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace vm {
namespace {

using vmtest::AddPictureSprite;
using vmtest::Pattern;
using vmtest::Picture;
using vmtest::SamePixels;
using vmtest::Solid;

// Checks the clipboard block for sprites and frames byte by byte, from the writer through the
// header check to the paste functions. A block starts with its total size and its kind, four bytes
// each with the low byte first, and the record follows. The helpers build and read such numbers,
// and Open turns a vector into the view that the paste functions take. The fixture installs its
// own undo journal, so the tests can also check what a paste records and that a failed one records
// nothing.
std::vector<uint8_t> Int32Bytes(int32_t v)
{
  // Shifting the unsigned value keeps negative numbers well defined: -8 becomes F8 FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Reads four bytes without a bounds check, so the caller must know that at + 4 lies within the
// block. The top byte is made unsigned before its shift, because 128 or more shifted by 24 would
// reach the sign bit of an int.
int32_t Int32At(const std::vector<uint8_t>& b, std::size_t at)
{
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}

TSceneClipView Open(const std::vector<uint8_t>& block)
{
  return OpenSceneClip(block.data(), static_cast<int64_t>(block.size()));
}

// A sprite with two frames of different pictures, two intervals, a Rain step and a name.
TSprite* RichSprite(TVistamorScene& scene)
{
  // Recording stays off until this function returns, so a test starts with an empty journal even
  // though a sprite was built. DamagedBlocksPasteNothing relies on that.
  TUndoRecordingOff quiet; // the fixture is no edit
  TBitmap a = Picture(6, 4, Pattern);
  TBitmap b = Solid(3, 5, RGB(10, 200, 30));
  TSprite* s = AddPictureSprite(scene, a, 1, RGB(255, 255, 255));
  // The second frame differs from the first in size, picture and duration, so swapped or repeated
  // frames would be noticed.
  s->AddFrame()->SetPicture(b, 0, clWhite, -1, -1);
  s->Frames()[1]->Duration = 3;
  s->AddAppearanceRange(5, 40);
  s->AddAppearanceRange(60, 90);
  s->MoveWhileHidden = 1;
  const int32_t step = s->Motion->AddStep();
  TMovingStep& m = *s->Motion->Steps[step];
  m.Kind = mkRain;
  m.X1 = 10;
  m.Y1 = 20;
  m.X2 = 90;
  m.Y2 = 80;
  m.ObjectCount = 7;
  m.AppearanceDelay = 150;
  s->Name = "Rainy day";
  return s;
}

class SceneClipTest : public testing::Test {
protected:
  // The journal is reached through a global pointer, which TearDown must reset because Journal is
  // destroyed with the fixture.
  void SetUp() override { UndoJournal = &Journal; }
  void TearDown() override { UndoJournal = nullptr; }
  TUndo Journal;
  TVistamorScene_VM Scene;
};

TEST_F(SceneClipTest, SpriteComesBackWholeAsANewSpriteWithItsOwnId)
{
  TSprite* original = RichSprite(Scene);
  const std::vector<uint8_t> block = SceneClipOfSprite(*original);
  ASSERT_GE(block.size(), 8u);
  // The total size counts the whole block, including its own four bytes and those of the kind.
  EXPECT_EQ(Int32At(block, 0), static_cast<int32_t>(block.size()));
  EXPECT_EQ(Int32At(block, 4), 1);

  const TSceneClipView clip = Open(block);
  ASSERT_EQ(clip.Kind, sckSprite);
  // Starts at a value no sprite can have, so the 1 expected below must have been set by the paste.
  int32_t index = -1;
  TSprite* copy = PasteClipSprite(Scene, clip, index);
  ASSERT_NE(copy, nullptr);
  // The original is sprite 0 and the copy goes behind it in the list.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Scene.Sprites.Count(), 2);
  EXPECT_NE(copy->Id, original->Id);
  EXPECT_EQ(copy->Name, "Rainy day");
  EXPECT_EQ(copy->MoveWhileHidden, 1);
  ASSERT_EQ(copy->Appearances().Count(), 2);
  EXPECT_EQ(copy->Appearances()[1]->StartStep, 60);
  EXPECT_EQ(copy->Appearances()[1]->EndStep, 90);
  ASSERT_EQ(copy->Motion->Steps.Count(), 1);
  EXPECT_EQ(copy->Motion->Steps[0]->Kind, mkRain);
  EXPECT_EQ(copy->Motion->Steps[0]->ObjectCount, 7);
  EXPECT_DOUBLE_EQ(copy->Motion->Steps[0]->X2, 90);
  ASSERT_EQ(copy->Frames().Count(), 2);
  EXPECT_EQ(copy->Frames()[1]->Duration, 3);
  for (int i = 0; i < 2; ++i) {
    original->Frames()[i]->Image->RestoreImage();
    copy->Frames()[i]->Image->RestoreImage();
    EXPECT_TRUE(SamePixels(*copy->Frames()[i]->Image, *original->Frames()[i]->Image)) << i;
  }
  // One entry, made once the record was read: Undo takes the copy away again.
  EXPECT_EQ(Journal.Current.Caption, "Add Sprite");
  // One undo must leave the journal empty, which shows that the copy's frames, intervals and
  // motion step made no entries of their own.
  Journal.UndoLast();
  EXPECT_TRUE(Journal.IsEmpty());
}

TEST_F(SceneClipTest, FrameComesBackWithItsPicture)
{
  TBitmap a = Picture(5, 7, Pattern);
  TSprite* s = AddPictureSprite(Scene, a, 1, RGB(255, 255, 255));
  s->Frames()[0]->Duration = 4;
  ASSERT_FALSE(Journal.IsEmpty()); // "Add Sprite"; a pasted frame records nothing of its own
  // This sprite was built with recording on, so the journal cannot be expected to be empty. An
  // unchanged Top after the paste shows that nothing was added.
  const int32_t top = Journal.Top;
  const std::vector<uint8_t> block = SceneClipOfFrame(*s->Frames()[0]);
  EXPECT_EQ(Int32At(block, 4), 2);
  TFrame* copy = PasteClipFrame(*s, Open(block));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(s->Frames().Count(), 2);
  EXPECT_EQ(s->Frames()[1], copy);
  EXPECT_EQ(copy->Duration, 4);
  EXPECT_EQ(copy->Transparent, 1);
  copy->Image->RestoreImage();
  EXPECT_TRUE(SamePixels(*copy->Image, a));
  EXPECT_EQ(Journal.Top, top);
}

// Worked out from the block's table and the sprite record: one interval, no frames, a motion
// without steps, and the name.
TEST_F(SceneClipTest, HandBuiltSpriteBlockIsRead)
{
  // The fields follow one another without padding, and their order matters, since the reader has
  // no other way to tell them apart.
  std::vector<uint8_t> record;
  Append(record, Int32Bytes(1)); // intervals
  Append(record, Int32Bytes(12));
  Append(record, Int32Bytes(34));
  Append(record, Int32Bytes(0));  // frames
  Append(record, Int32Bytes(0));  // motion steps
  Append(record, Int32Bytes(-1)); // repeat count
  record.insert(record.end(), {1, 0, 1}); // position units, speed units, relative units
  Append(record, Int32Bytes(25));         // relative x
  Append(record, Int32Bytes(75));         // relative y
  record.insert(record.end(), {0, 1});    // stretch to screen, proportional stretch
  record.insert(record.end(), {1, 0});    // moves while hidden, reserved
  // The name is a length byte followed by that many characters.
  record.insert(record.end(), {4, 'H', 'a', 'n', 'd'});
  // The record comes to 44 bytes: 24 up to the repeat count, 3 for the units, 8 for the relative
  // position, 4 single-byte fields and 5 for the name. With the 8 header bytes the total is 52.
  std::vector<uint8_t> block = Int32Bytes(static_cast<int32_t>(8 + record.size()));
  Append(block, Int32Bytes(1));
  Append(block, record);

  int32_t index = -1;
  TSprite* s = PasteClipSprite(Scene, Open(block), index);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Name, "Hand");
  EXPECT_EQ(s->MoveWhileHidden, 1);
  ASSERT_EQ(s->Appearances().Count(), 1);
  EXPECT_EQ(s->Appearances()[0]->StartStep, 12);
  EXPECT_EQ(s->Appearances()[0]->EndStep, 34);
  EXPECT_EQ(s->Motion->RepeatCount, -1);
  EXPECT_EQ(s->Motion->PositionUnits, 1);
  EXPECT_EQ(s->Motion->RelativeX, 25);
  EXPECT_EQ(s->Motion->RelativeY, 75);
  EXPECT_EQ(s->Motion->ProportionalStretch, 1);

  // Our writer gives the same record back.
  const std::vector<uint8_t> again = SceneClipOfSprite(*s);
  // Comparing all bytes also covers fields not checked above, such as the speed units and the
  // reserved byte.
  EXPECT_EQ(again, block);
}

TEST_F(SceneClipTest, BlockThatHoldsNothingIsFourBytes)
{
  const std::vector<uint8_t> empty = EmptySceneClip();
  EXPECT_EQ(empty, Int32Bytes(4));
  EXPECT_EQ(Open(empty).Kind, sckNothing);
}

// Every damaged block pastes nothing; a record cut short leaves scene and sprite unchanged.
TEST_F(SceneClipTest, DamagedBlocksPasteNothing)
{
  TSprite* s = RichSprite(Scene);
  const std::vector<uint8_t> sprite = SceneClipOfSprite(*s);
  const std::vector<uint8_t> frame = SceneClipOfFrame(*s->Frames()[0]);
  // The claimed total and the real size are given separately so that they can disagree. Bytes
  // after the header are zero, and a size of 7 cuts into the kind itself.
  const auto header = [](int32_t total, int32_t kind, std::size_t size) {
    std::vector<uint8_t> b = Int32Bytes(total);
    Append(b, Int32Bytes(kind));
    b.resize(size, 0);
    return b;
  };
  // Takes the block by value, so the full one stays usable for other cases. The total is rewritten
  // to the new size; otherwise the header check would already reject the block and the record
  // would never be read.
  const auto cut = [](std::vector<uint8_t> b, std::size_t size) {
    b.resize(size);
    const std::vector<uint8_t> total = Int32Bytes(static_cast<int32_t>(size));
    std::copy(total.begin(), total.end(), b.begin());
    return b;
  };
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Block;
    int32_t Kind; // what the header check gives
  };
  // A total of 4 means an empty block whatever follows it, while 6 is neither that nor enough for
  // the 8 header bytes.
  const std::vector<TCase> cases = {
      {"0 bytes", {}, sckDamaged},
      {"3 bytes", {4, 0, 0}, sckDamaged},
      {"4 bytes, TotalSize 4", Int32Bytes(4), sckNothing},
      {"7 bytes", header(7, 1, 7), sckDamaged},
      {"TotalSize negative", header(-8, 1, 16), sckDamaged},
      {"TotalSize 4 in a larger block", header(4, 1, 16), sckNothing},
      {"TotalSize 6", header(6, 1, 16), sckDamaged},
      {"TotalSize larger than the block", header(64, 1, 16), sckDamaged},
      {"Kind 0", header(16, 0, 16), sckDamaged},
      {"Kind 3", header(16, 3, 16), sckDamaged},
      {"sprite record cut short", cut(sprite, sprite.size() - 9), sckSprite},
      {"sprite header only", header(8, 1, 8), sckSprite},
      {"frame record cut short", cut(frame, frame.size() / 2), sckFrame},
      {"sprite block claiming less than it holds", cut(sprite, 40), sckSprite},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSceneClipView clip = Open(c.Block);
    ASSERT_EQ(clip.Kind, c.Kind);
    int32_t index = -1;
    if (c.Kind == sckSprite) {
      // The header is valid here, so the error comes up only while the record is read, and the
      // checks after the branches make sure no half-read sprite stays behind.
      EXPECT_THROW(PasteClipSprite(Scene, clip, index), std::exception);
      // A block of the wrong kind gives null and does not throw, unlike a record that cannot be
      // read.
      EXPECT_EQ(PasteClipFrame(*s, clip), nullptr); // a sprite is no frame
    } else if (c.Kind == sckFrame) {
      EXPECT_THROW(PasteClipFrame(*s, clip), std::exception);
    } else {
      EXPECT_EQ(PasteClipSprite(Scene, clip, index), nullptr);
      EXPECT_EQ(PasteClipFrame(*s, clip), nullptr);
    }
    // Checked after each case, as the cases share one scene and a leftover would otherwise be
    // blamed on a later one.
    EXPECT_EQ(Scene.Sprites.Count(), 1);
    EXPECT_EQ(s->Frames().Count(), 2);
    EXPECT_TRUE(Journal.IsEmpty());
  }
}

// The reader never reads past TotalSize, even when the block goes on.
TEST_F(SceneClipTest, RecordIsReadOnlyUpToTotalSize)
{
  TSprite* s = RichSprite(Scene);
  std::vector<uint8_t> block = SceneClipOfSprite(*s);
  const std::size_t size = block.size();
  // The extra bytes are FF, not zero, so reading into them would be more likely to upset the
  // result.
  block.resize(size + 64, 0xFF);
  // Opened only after the resize, which may move the bytes and changes the size that Open passes
  // on.
  const TSceneClipView clip = Open(block);
  // The record is the total size less the 8 header bytes; the 64 extra bytes must not count.
  EXPECT_EQ(clip.RecordSize, static_cast<int64_t>(size) - 8);
  int32_t index = -1;
  EXPECT_NE(PasteClipSprite(Scene, clip, index), nullptr);
}

} // namespace
} // namespace vm
