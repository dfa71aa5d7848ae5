/*
 * Checks the container around a scene body: header, version name, optional preview, plain or
 * packed blocks, and the trailer of files on disk. The body itself is opaque here, written and
 * read by small callbacks, so failures point at the framing and not at the scene model. One table
 * of hand-built streams drives both directions, reading to known bodies and writing to identical
 * bytes; later tests damage, truncate or cancel the same material. The code under test works
 * through globals (versions, coder settings, cancel flag), so tests set them just before a call,
 * and the fixture class restores them afterwards.
 */
#include "engine/scenefile/SceneFile.h"

#include "TestSupport.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/LzhBlocks.h"
#include "engine/codecs/Lzw_old.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using namespace vm;

namespace {

// Compared as whole strings with the recorded boxes, so a change of wording or spelling on one
// side alone fails the tests.
const char* const ReadError = "Cannot read data from file.";
const char* const WriteError = "An error occured during writing to the file.";

std::vector<uint8_t> Bytes(const std::string& s)
{
  return {s.begin(), s.end()};
}
// With blocks of 16 bytes, Body20 leaves a short second block of 4 bytes, while Body16 fills one
// block exactly.
const std::vector<uint8_t> Body20 = Bytes("0123456789ABCDEFGHIJ");
const std::vector<uint8_t> Body16 = Bytes("0123456789ABCDEF");

std::vector<uint8_t> Fixture(const std::string& name)
{
  return vmtest::ReadFileBytes(vmtest::FixturePath("scene/" + name));
}

// Restores the globals a test may change, and answers message boxes.
struct SceneFileTest : ::testing::Test {
  TRecordingMessageBox Boxes;
  // Holds a pointer to Boxes and so must stay declared after it: members are destroyed in reverse
  // order, which removes the handler while the recorder still exists.
  TScopedMessageBoxHandler Handler{&Boxes};
  // Taken when the fixture is constructed, before a test body can change the settings.
  int32_t Ring = StringBufferSize;
  int32_t LookAhead = LookAheadBufferSize;
  // Runs even when an ASSERT leaves the test early, so one failing test cannot pass its settings
  // on to the next.
  ~SceneFileTest() override
  {
    SceneWriteVersion = CurrentSceneVersion;
    SceneReadVersion = CurrentSceneVersion;
    StringBufferSize = Ring;
    LookAheadBufferSize = LookAhead;
    CancelRequested = 0;
  }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> out;
    for (const auto& b : Boxes.Shown)
      out.push_back(b.Text);
    return out;
  }
};

// Reads a stream with a body reader that takes everything left.
struct ReadOutcome {
  TSceneReadResult Result;
  std::vector<uint8_t> Body;
  // Stays -1, which is no version, if the body reader is not called.
  int32_t VersionSeen = -1;
  // Needed beside Body because an empty body and a reader that was never called both leave Body
  // empty.
  bool BodyRead = false;
};
// The callback notes SceneReadVersion while the body is being read, since the global is expected
// to be back at the current version once the call returns.
ReadOutcome ReadAll(TStream& in, bool previewOnly = false)
{
  ReadOutcome o;
  o.Result = ReadSceneContainer(in, previewOnly, [&](TStream& body) {
    o.BodyRead = true;
    o.VersionSeen = SceneReadVersion;
    o.Body = body.ReadBytes(body.Remaining());
  });
  return o;
}
ReadOutcome ReadAll(const std::vector<uint8_t>& bytes, bool previewOnly = false)
{
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  return ReadAll(in, previewOnly);
}

// One row describes a stream from both sides: what reading the file must give, and which settings
// make the writer produce it.
struct WriteCase {
  const char* File;
  int32_t Version;
  uint8_t Compress;
  int32_t BlockSize;
  // Globals for the coder, not fields of the options, which is why the writer test has to assign
  // them before each call.
  int32_t Ring, LookAhead; // the coder settings at the time of the call
  const std::vector<uint8_t>* Body;
  bool Preview;
};

// The packed rows from version 6 on use blocks of 16 bytes, so that these tiny bodies meet block
// boundaries. Version 4 is given 1024 / 30 on purpose, to show that those settings do not reach
// its stream.
const WriteCase FixtureCases[] = {
    {"v01_plain.bin", 1, 0, 65000, 4096, 60, &Body20, false},
    // Version 4 packs with 4096 / 60 whatever the settings are.
    {"v04_packed.bin", 4, 1, 65000, 1024, 30, &Body20, false},
    {"v06_packed_ring1024.bin", 6, 1, 16, 1024, 30, &Body20, false},
    {"v08_packed_exact.bin", 8, 1, 16, 4096, 60, &Body16, false},
    {"v09_plain.bin", 9, 0, 65000, 4096, 60, &Body20, false},
    {"v10_plain.bin", 10, 0, 65000, 4096, 60, &Body20, false},
    {"v14_plain.bin", 14, 0, 65000, 4096, 60, &Body20, false},
    {"v15_packed_preview.bin", 15, 1, 16, 4096, 60, &Body20, true},
    {"v16_plain.bin", 16, 0, 65000, 4096, 60, &Body20, false},
};

} // namespace

TEST_F(SceneFileTest, HandBuiltStreamsOfEveryVersionGroupRead)
{
  for (const WriteCase& c : FixtureCases) {
    SCOPED_TRACE(c.File);
    const ReadOutcome o = ReadAll(Fixture(c.File));
    EXPECT_FALSE(o.Result.Failed);
    EXPECT_EQ(o.Result.FileVersion, c.Version);
    // The name table is indexed by the version number itself, not by the number less one.
    EXPECT_EQ(o.Result.VersionName, SceneVersionNames[static_cast<std::size_t>(c.Version)]);
    EXPECT_EQ(o.VersionSeen, c.Version);
    EXPECT_EQ(o.Body, *c.Body);
    // Only the row with a preview may yield a bitmap; for the others the pointer must be null.
    EXPECT_EQ(o.Result.PreviewBitmap != nullptr, c.Preview);
    if (c.Preview) {
      EXPECT_EQ(o.Result.PreviewBitmap->Width(), 4);
      EXPECT_EQ(o.Result.PreviewBitmap->Height(), 2);
    }
    EXPECT_EQ(SceneReadVersion, CurrentSceneVersion);
    EXPECT_EQ(StringBufferSize, Ring); // the stored settings only served this read
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

TEST_F(SceneFileTest, WriterProducesTheHandBuiltStreams)
{
  const std::vector<uint8_t> jpeg = Fixture("preview4x2.jpg");
  for (const WriteCase& c : FixtureCases) {
    SCOPED_TRACE(c.File);
    StringBufferSize = c.Ring;
    LookAheadBufferSize = c.LookAhead;
    // Set on every pass because each write puts the global back to the current version, as checked
    // at the end of the loop.
    SceneWriteVersion = c.Version;
    TSceneWriteOptions options;
    options.Compress = c.Compress;
    options.BlockSize = c.BlockSize;
    if (c.Preview)
      options.MakePreview = [&] { return jpeg; };
    int32_t versionSeen = 0;
    TMemoryStream out;
    const TSceneWriteResult r = WriteSceneContainer(out, options, [&](TStream& body) {
      // Read inside the callback, since a body writer depends on the version while it is running.
      versionSeen = SceneWriteVersion;
      body.WriteBuffer(c.Body->data(), static_cast<int64_t>(c.Body->size()));
    });
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(versionSeen, c.Version);
    // The size reported is that of the body before packing, so it is 20 for Body20 whether or not
    // the row compresses.
    EXPECT_EQ(r.BodySize, static_cast<int32_t>(c.Body->size()));
    EXPECT_EQ(r.VersionName, SceneVersionNames[static_cast<std::size_t>(c.Version)]);
    EXPECT_EQ(out.Bytes(), Fixture(c.File));
    EXPECT_EQ(SceneWriteVersion, CurrentSceneVersion);
    // The version goes back to its default, but the coder settings must be left as the caller set
    // them, even after version 4 has used its own.
    EXPECT_EQ(StringBufferSize, c.Ring);
    EXPECT_EQ(LookAheadBufferSize, c.LookAhead);
  }
}

TEST_F(SceneFileTest, BodiesRoundTripInEveryVersionPlainAndPacked)
{
  // Longer than two blocks of 65000 bytes, leaving 20000 for a third. Every seventh byte is
  // pseudo-random and the rest follow a cycle of 13 letters, so the data has both repeats and
  // noise. The fixed seed keeps it the same on each run.
  std::vector<uint8_t> body(150000);
  uint32_t x = 12345;
  for (std::size_t i = 0; i < body.size(); ++i) {
    x = x * 1103515245u + 12345u;
    body[i] = static_cast<uint8_t>(i % 7 == 0 ? (x >> 16) : 'a' + i % 13);
  }
  for (int32_t v = 1; v <= CurrentSceneVersion; ++v) {
    for (uint8_t compress : {0, 1}) {
      // The cast is needed because a uint8_t would be printed as a character, not as 0 or 1.
      SCOPED_TRACE(::testing::Message() << "version " << v << " packed " << int(compress));
      SceneWriteVersion = v;
      TSceneWriteOptions options;
      options.Compress = compress;
      TMemoryStream out;
      ASSERT_FALSE(WriteSceneContainer(out, options, [&](TStream& s) {
                     s.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
                   }).Failed);
      // Writing leaves the position at the end, so the stream is rewound before reading.
      out.SetPosition(0);
      const ReadOutcome o = ReadAll(out);
      ASSERT_FALSE(o.Result.Failed);
      EXPECT_EQ(o.Result.FileVersion, v);
      EXPECT_TRUE(o.Body == body);
    }
  }
}

TEST_F(SceneFileTest, BlockFramingAtTheEdges)
{
  struct Case {
    std::size_t Size;
    std::vector<int32_t> Lengths; // 0 = empty block, -1 = a coded block
  };
  // The number of blocks is size / 65000 + 1 in whole numbers: 0 gives 1, 65000 gives 2, 65001
  // gives 2 and 130001 gives 3. A body that ends on a block boundary is therefore closed by an
  // empty block.
  const Case cases[] = {
      {0, {0}},
      {65000, {-1, 0}},
      // A tiny last block codes to more than twice its size; it still fits the buffers.
      {65001, {-1, -1}},
      {130001, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    const std::vector<uint8_t> body(c.Size, 'x');
    TMessageRecorder owner;
    TSceneWriteOptions options;
    options.Compress = 1;
    options.OwnerWindow = &owner;
    TMemoryStream out;
    ASSERT_FALSE(WriteSceneContainer(out, options, [&](TStream& s) {
                   s.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
                 }).Failed);

    // Skip the header of version 16 without a preview: flag, name, marker, length, settings.
    out.SetPosition(1 + 1 + 20 + 1 + 19 + 4 + 8);
    const auto n = static_cast<int32_t>(c.Lengths.size());
    ASSERT_EQ(out.ReadInt32(), n);
    for (int32_t expected : c.Lengths) {
      const int32_t length = out.ReadInt32();
      if (expected == 0)
        EXPECT_EQ(length, 0);
      else
        EXPECT_GT(length, 4);
      out.Seek(length, TSeekOrigin::soCurrent);
    }
    EXPECT_EQ(out.Remaining(), 0);

    // Progress is reported once per block, the empty one included, counting from 1 up to the
    // total.
    ASSERT_EQ(owner.Received.size(), c.Lengths.size());
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(owner.Received[i].Msg, WM_JOBPROGRESS);
      EXPECT_EQ(owner.Received[i].WParam, i + 1);
      EXPECT_EQ(owner.Received[i].LParam, n);
    }
    out.SetPosition(0);
    EXPECT_TRUE(ReadAll(out).Body == body);
  }
}

TEST_F(SceneFileTest, DamagedStreamsFailWithTheReadError)
{
  std::vector<uint8_t> v15 = Fixture("v15_packed_preview.bin");
  const std::size_t previewAt = 1 + 22 + 20; // flag, name, marker
  // Only the two low bytes of the four-byte length are combined, which is enough while the
  // fixture's picture stays below 65536 bytes.
  const std::size_t jpegLength = v15[previewAt] | (v15[previewAt + 1] << 8);
  const std::size_t settingsAt = previewAt + 4 + jpegLength;
  const std::size_t blocksAt = settingsAt + 8;
  const std::vector<uint8_t> v06 = Fixture("v06_packed_ring1024.bin");
  const std::size_t v06Settings = 1 + 22;
  const std::size_t v06Blocks = v06Settings + 8;

  // A single patch: Bytes overwrite the stream at offset At. Base points to the intact stream,
  // which is copied for each case.
  struct Case {
    const char* What;
    const std::vector<uint8_t>* Base;
    std::size_t At;
    std::vector<uint8_t> Bytes;
  };
  // Numbers are stored low byte first: FE FF FF FF is -2, E8 03 is 1000, 00 20 is 8192 and D1 FB
  // 01 is 130001, one more than twice 65000. At blocksAt lies the count, 4 bytes on the length of
  // the first block, and 8 bytes on the size it announces.
  const Case cases[] = {
      {"absurd block count", &v15, blocksAt, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"negative block count", &v15, blocksAt, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"negative block length", &v15, blocksAt + 4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"block length past the end", &v15, blocksAt + 4, {0x00, 0x01, 0x00, 0x00}},
      {"block shorter than its header", &v15, blocksAt + 4, {0x02, 0x00, 0x00, 0x00}},
      {"block announcing more than the buffer", &v15, blocksAt + 8, {0xD1, 0xFB, 0x01, 0x00}},
      {"block announcing more than it holds", &v15, blocksAt + 8, {0x00, 0x10, 0x00, 0x00}},
      {"absurd preview length", &v15, previewAt, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"damaged preview picture", &v15, previewAt + 4, {0x00, 0x00, 0x00, 0x00}},
      {"ring size not a power of two", &v06, v06Settings, {0xE8, 0x03, 0x00, 0x00}},
      {"ring size above 4096", &v06, v06Settings, {0x00, 0x20, 0x00, 0x00}},
      {"look-ahead below 3", &v06, v06Settings + 4, {0x02, 0x00, 0x00, 0x00}},
      {"older block announcing more than it holds", &v06, v06Blocks + 8, {0, 0x10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh copy, so that each case carries one damage only.
    std::vector<uint8_t> bytes = *c.Base;
    std::memcpy(bytes.data() + c.At, c.Bytes.data(), c.Bytes.size());
    Boxes.Shown.clear();
    const ReadOutcome o = ReadAll(bytes);
    EXPECT_TRUE(o.Result.Failed);
    // For these short streams the damage must be found before the body reader gets control, so no
    // half-read scene is built.
    EXPECT_FALSE(o.BodyRead);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{ReadError});
    EXPECT_EQ(SceneReadVersion, CurrentSceneVersion);
  }
}

// A packed body is parsed while its later blocks are still packed: the parse starts with most
// of the file unread, reads in pieces and skips forward, and sees the size the blocks add up
// to. A damaged block the parse never reaches still fails the load, and going back raises.
TEST_F(SceneFileTest, PackedBodiesAreParsedAsTheirBlocksUnpack)
{
  // i * 7 alone would repeat every 256 bytes. The slowly growing i / 300 breaks that repeat, so
  // data taken from a wrong place is likely to show.
  std::vector<uint8_t> body(40000);
  for (std::size_t i = 0; i < body.size(); ++i)
    body[i] = static_cast<uint8_t>(i * 7 + i / 300);
  // Two coding threads read a few blocks ahead, however many cores there are.
  LzhBlockThreads = 2;
  // Resets the thread count on every way out, including an ASSERT that returns early; the
  // fixture's destructor does not cover this global.
  struct TThreadsReset {
    ~TThreadsReset() { LzhBlockThreads = 0; }
  } threadsReset;
  TSceneWriteOptions options;
  options.Compress = 1;
  // By the block rule above, 40000 bytes in blocks of 1000 make 41 blocks, the last one empty.
  options.BlockSize = 1000;
  TMemoryStream packed;
  ASSERT_FALSE(WriteSceneContainer(packed, options, [&](TStream& s) {
                 s.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
               }).Failed);
  // The header of version 16 without a preview, the block count, then the blocks.
  const std::size_t firstBlock = 1 + 1 + 20 + 1 + 19 + 4 + 8 + 4;

  struct Case {
    const char* What;
    bool DamageLastBlock;
    bool GoBack;
    bool Fails;
  };
  const Case cases[] = {
      {"whole body", false, false, false},
      {"damaged last block", true, false, true},
      {"seek back", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> bytes = packed.Bytes();
    if (c.DamageLastBlock) {
      // Walk to the last coded block and cut its announced length short of what it codes.
      std::size_t at = firstBlock;
      std::size_t last = at;
      while (at + 4 <= bytes.size()) {
        const std::size_t length =
            bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24);
        // Zero lengths are passed over because the stream ends in an empty block, which has no
        // announced size to damage.
        if (length > 0)
          last = at;
        at += 4 + length;
      }
      // The four bytes at last are the block length, and the announced size starts after them. Its
      // low half becomes 0x7FFF, so the block announces 32767 bytes where it codes 1000.
      bytes[last + 4] = 0xFF;
      bytes[last + 5] = 0x7F;
    }
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    Boxes.Shown.clear();
    int64_t unreadAtStart = 0;
    int64_t sizeSeen = 0;
    std::vector<uint8_t> seen;
    const TSceneReadResult r = ReadSceneContainer(in, false, [&](TStream& s) {
      // Has to be sampled inside the callback: once the call returns, the rest of the input may
      // have been consumed.
      unreadAtStart = in.Remaining();
      sizeSeen = s.Size();
      seen = s.ReadBytes(100);
      // 100 bytes read and 900 skipped bring the position to 1000, so the next read covers 1000 to
      // 3999 and crosses block boundaries.
      s.Seek(900, TSeekOrigin::soCurrent);
      const std::vector<uint8_t> more = s.ReadBytes(3000);
      seen.insert(seen.end(), more.begin(), more.end());
      if (c.GoBack)
        s.SetPosition(50);
      // With the damaged block the parse stops at 4000, well before the damage, so the failure
      // must come from the container working through the remaining blocks and not from a read made
      // here.
      if (!c.DamageLastBlock) {
        s.SetPosition(10000);
        const std::vector<uint8_t> rest = s.ReadBytes(s.Remaining());
        seen.insert(seen.end(), rest.begin(), rest.end());
      }
    });
    EXPECT_EQ(r.Failed, c.Fails);
    EXPECT_EQ(BoxTexts(),
              c.Fails ? std::vector<std::string>{ReadError} : std::vector<std::string>{});
    EXPECT_GT(unreadAtStart, static_cast<int64_t>(bytes.size()) / 2);
    // Not checked for the damaged stream, because the altered block size changes the sum.
    if (!c.DamageLastBlock) {
      EXPECT_EQ(sizeSeen, static_cast<int64_t>(body.size()));
    }
    // Mirrors the reads above: 0 to 99, 1000 to 3999 and, where the load succeeds, 10000 to the
    // end.
    std::vector<uint8_t> expected(body.begin(), body.begin() + 100);
    expected.insert(expected.end(), body.begin() + 1000, body.begin() + 4000);
    if (!c.Fails)
      expected.insert(expected.end(), body.begin() + 10000, body.end());
    EXPECT_TRUE(seen == expected);
  }
}

TEST_F(SceneFileTest, EveryTruncationFails)
{
  for (const char* file : {"v15_packed_preview.bin", "v06_packed_ring1024.bin"}) {
    const std::vector<uint8_t> whole = Fixture(file);
    // Runs from the empty stream up to one byte short of the whole. The full length is left out
    // because it would load.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << file << " cut to " << n);
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      Boxes.Shown.clear();
      const ReadOutcome o = ReadAll(cut);
      EXPECT_TRUE(o.Result.Failed);
      EXPECT_FALSE(o.BodyRead);
      ASSERT_FALSE(Boxes.Shown.empty());
      // Only the last box is compared, so another one shown first, such as the unknown version
      // box, does not fail the test.
      EXPECT_EQ(Boxes.Shown.back().Text, ReadError);
    }
  }
}

TEST_F(SceneFileTest, UnknownVersionNameShowsBothBoxes)
{
  std::vector<uint8_t> bytes = Fixture("v01_plain.bin");
  // Byte 0 is the flag and byte 1 the length of the name, so the text starts at 2 and its 21st and
  // last character is at 2 + 20.
  bytes[2 + 20] = '9'; // "Vistamor Scene v.1.19"
  const ReadOutcome o = ReadAll(bytes);
  EXPECT_TRUE(o.Result.Failed);
  // An unknown name is reported as version 0, which is also refused when writing.
  EXPECT_EQ(o.Result.FileVersion, 0);
  EXPECT_FALSE(o.BodyRead);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Data file has been created with Vistamor "
                                                  "Scene v.1.19\rPlease upgrade your copy of "
                                                  "Vistamor.",
                                                  ReadError}));
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Boxes.Shown[0].Icon(), static_cast<unsigned>(MB_ICONERROR));
  EXPECT_EQ(SceneReadVersion, CurrentSceneVersion);
}

TEST_F(SceneFileTest, PreviewOnlyStopsAfterThePreviewBlock)
{
  // Stopping after the preview is a success, not a failure: the result carries the bitmap and a
  // flag, and the body reader is not called.
  const ReadOutcome withPreview = ReadAll(Fixture("v15_packed_preview.bin"), true);
  EXPECT_FALSE(withPreview.Result.Failed);
  EXPECT_TRUE(withPreview.Result.StoppedAfterPreview);
  EXPECT_FALSE(withPreview.BodyRead);
  ASSERT_TRUE(withPreview.Result.PreviewBitmap);
  EXPECT_EQ(withPreview.Result.PreviewBitmap->Width(), 4);

  // Streams without the block are read in full.
  const ReadOutcome v14 = ReadAll(Fixture("v14_plain.bin"), true);
  EXPECT_FALSE(v14.Result.StoppedAfterPreview);
  EXPECT_EQ(v14.Body, Body20);
}

TEST_F(SceneFileTest, WriteErrorsAndCancelEndAsFailed)
{
  // A body writer that raises: the write error box, (1, 1) and the cancel flag for the job.
  {
    TMessageRecorder owner;
    TSceneWriteOptions options;
    options.OwnerWindow = &owner;
    CancelRequested = 1; // cleared when the save starts
    TMemoryStream out;
    const TSceneWriteResult r =
        WriteSceneContainer(out, options, [](TStream&) { throw EWriteError("disk full"); });
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{WriteError});
    // The body raised before any block was made, so the only message is the closing (1, 1), which
    // lets the owner window see the job as finished.
    ASSERT_EQ(owner.Received.size(), 1u);
    EXPECT_EQ(owner.Received[0].WParam, 1);
    EXPECT_EQ(owner.Received[0].LParam, 1);
    EXPECT_EQ(CancelRequested, 1);
  }
  // An output stream that takes nothing.
  {
    Boxes.Shown.clear();
    const uint8_t none = 0;
    TReadOnlyMemoryStream out(&none, 0);
    EXPECT_TRUE(WriteSceneContainer(out, {}, [](TStream&) {}).Failed);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{WriteError});
  }
  // Abort pressed while the first of three blocks is reported: no box, no more blocks.
  {
    Boxes.Shown.clear();
    TMessageRecorder owner;
    // Pressing abort is simulated from inside the progress message. The condition matches the
    // first of three blocks and not the closing (1, 1).
    owner.OnMessage = [](const TMessageRecorder::Entry& e) {
      if (e.WParam == 1 && e.LParam == 3)
        CancelRequested = 1;
    };
    TSceneWriteOptions options;
    options.Compress = 1;
    options.BlockSize = 16;
    options.OwnerWindow = &owner;
    TMemoryStream out;
    const TSceneWriteResult r = WriteSceneContainer(out, options, [](TStream& s) {
      // 36 bytes in blocks of 16 give 36 / 16 + 1 = 3 blocks, the total the handler above waits
      // for.
      s.WriteBuffer("0123456789ABCDEF0123456789ABCDEF0123", 36);
    });
    EXPECT_TRUE(r.Failed);
    EXPECT_TRUE(Boxes.Shown.empty());
    // The report of block 1 and the closing (1, 1). A third message would mean that coding went on
    // after the cancel.
    ASSERT_EQ(owner.Received.size(), 2u);
    EXPECT_EQ(owner.Received[1].WParam, 1);
    EXPECT_EQ(owner.Received[1].LParam, 1);
  }
  // Settings the older coder cannot use, and a version that does not exist.
  {
    Boxes.Shown.clear();
    // 1000 is not a power of two, and version 6 is one that stores and uses these settings, so the
    // save has to be refused.
    StringBufferSize = 1000;
    SceneWriteVersion = 6;
    TSceneWriteOptions options;
    options.Compress = 1;
    TMemoryStream out;
    EXPECT_TRUE(WriteSceneContainer(out, options, [](TStream& s) { s.WriteInt32(1); }).Failed);
    // Put back first, so that the next failure can only come from version 0.
    StringBufferSize = Ring;
    SceneWriteVersion = 0;
    EXPECT_TRUE(WriteSceneContainer(out, {}, [](TStream& s) { s.WriteInt32(1); }).Failed);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{WriteError, WriteError}));
  }
  // A body writer that stops early on cancel does not make a good plain save either.
  {
    Boxes.Shown.clear();
    TMemoryStream out;
    // The callback returns normally and only sets the flag, so the writer has to look at it after
    // the body. A cancel is the user's choice and shows no box.
    EXPECT_TRUE(WriteSceneContainer(out, {}, [](TStream&) { CancelRequested = 1; }).Failed);
    EXPECT_TRUE(Boxes.Shown.empty());
  }
  // Holds after the failed saves too, including the one that started from version 0.
  EXPECT_EQ(SceneWriteVersion, CurrentSceneVersion);
}

TEST_F(SceneFileTest, CancelledLoadFailsQuietly)
{
  CancelRequested = 1; // a load clears it when it starts
  const std::vector<uint8_t> bytes = Fixture("v16_plain.bin");
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  bool started = false;
  const TSceneReadResult r = ReadSceneContainer(in, false, [&](TStream&) {
    // Records that the flag set before the call was already cleared when the body reader began.
    started = CancelRequested == 0;
    CancelRequested = 1; // the body reader stops after its current sprite
  });
  EXPECT_TRUE(started);
  EXPECT_TRUE(r.Failed);
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(SceneFileTest, SceneFilesCarryTheTrailerAndAreReplacedOnlyOnSuccess)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("scene.vmd").toStdString();
  const auto writeBody = [](TStream& s) { s.WriteBuffer("0123456789ABCDEFGHIJ", 20); };

  // The saved file is compared byte for byte, so the coder settings are fixed to those listed for
  // the version 16 row of the table.
  StringBufferSize = 4096;
  LookAheadBufferSize = 60;
  ASSERT_FALSE(SaveSceneFile(path, {}, writeBody).Failed);
  EXPECT_EQ(vmtest::ReadFileBytes(path), Fixture("v16_plain.vmd"));

  const ReadOutcome loaded = [&] {
    ReadOutcome o;
    o.Result = LoadSceneFile(vmtest::FixturePath("scene/v16_plain.vmd"), false,
                             [&](TStream& body) { o.Body = body.ReadBytes(body.Remaining()); });
    return o;
  }();
  EXPECT_FALSE(loaded.Result.Failed);
  EXPECT_EQ(loaded.Body, Body20); // the trailer is not part of the body

  // A failed save leaves the old file and no leftovers.
  EXPECT_TRUE(SaveSceneFile(path, {}, [](TStream&) { throw EWriteError("no room"); }).Failed);
  EXPECT_EQ(vmtest::ReadFileBytes(path), Fixture("v16_plain.vmd"));
  // Counts the files in the directory: a temporary one left by the failed save would make it two.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  // A damaged file shows the corruption box and is not read.
  std::vector<uint8_t> damaged = Fixture("v16_plain.vmd");
  // Flips one bit and keeps the length. Byte 30 lies in the header, yet the corruption box must be
  // the only one shown, so the file is checked before the container is parsed.
  damaged[30] ^= 1;
  vmtest::WriteFileBytes(path, damaged);
  Boxes.Shown.clear();
  bool bodyRead = false;
  EXPECT_TRUE(LoadSceneFile(path, false, [&](TStream&) { bodyRead = true; }).Failed);
  EXPECT_FALSE(bodyRead);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  // A result of 0 from rfind with position 0 means the text starts with this. The rest is left
  // open, and the file is named without its directory.
  EXPECT_EQ(Boxes.Shown[0].Text.rfind("File scene.vmd is corrupted.", 0), 0u);
}

TEST_F(SceneFileTest, PreviewFitsFourHundredSquare)
{
  struct Case {
    int W, H, ExpectW, ExpectH;
  };
  // Both sides shrink by the factor that brings the longer one to 400: 300 x 500 becomes 240 x
  // 400. Smaller pictures are not enlarged. 800 x 3 gives 1.5, rounded to 2, and 4000 x 1 gives
  // 0.1, raised to 1.
  const Case cases[] = {
      {400, 400, 400, 400}, {120, 80, 120, 80}, {800, 600, 400, 300},
      {300, 500, 240, 400}, {800, 5, 400, 2},  // 2.5 rounds to even
      {800, 3, 400, 2},     {4000, 1, 400, 1}, // never thinner than a pixel
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    ScenePreviewSize(c.W, c.H, w, h);
    EXPECT_EQ(w, c.ExpectW) << c.W << "x" << c.H;
    EXPECT_EQ(h, c.ExpectH) << c.W << "x" << c.H;
  }

  // Left half red, right half blue: the reduced picture keeps both.
  TBitmap large(800, 600);
  large.Canvas().Brush.Color = clRed;
  large.Canvas().FillRect(Rect(0, 0, 400, 600));
  large.Canvas().Brush.Color = clBlue;
  large.Canvas().FillRect(Rect(400, 0, 800, 600));
  const std::unique_ptr<TBitmap> reduced = DecodeScenePreview(EncodeScenePreview(large));
  ASSERT_EQ(reduced->Width(), 400);
  ASSERT_EQ(reduced->Height(), 300);
  // Scaling and encoding may shift colours slightly, so a threshold is used. The colours meet at x
  // = 200 in the reduced picture, and 50 and 350 are both 150 pixels away from it.
  EXPECT_GT(GetRValue(reduced->Pixel(50, 150)), 200);
  EXPECT_GT(GetBValue(reduced->Pixel(350, 150)), 200);
  TBitmap small(100, 50);
  EXPECT_EQ(DecodeScenePreview(EncodeScenePreview(small))->Width(), 100);
}
