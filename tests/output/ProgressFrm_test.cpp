/*
 * Runs the progress dialog's packing job on memory streams, either straight through
 * WritePackedData or by exec, where the dialog's timer starts it, and then takes the written bytes
 * apart. A packed payload is the byte 1, three little-endian words (block count and the two buffer
 * sizes) and then, per block, a length word with that many bytes behind it; a plain payload is the
 * byte 0 and the source. The cancel flag, the buffer sizes and the message box handler are
 * globals, so the fixture sets them before each test. The recording dialog lets a test act in the
 * middle of a job, from inside a progress message.
 */
#include "output/ProgressFrm.h"

#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"
#include "output/FailingStream_support.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vm {
namespace {

// Lowest byte first, so 128 gives 128, 0, 0, 0. The shifts work on the unsigned copy, which keeps
// them well defined for a negative v.
std::vector<uint8_t> Le32(int32_t v)
{
  const auto u = static_cast<uint32_t>(v);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// Reads without a range check, so at + 3 must lie inside b. The top byte is made unsigned before
// its shift, because 128 << 24 does not fit a signed int.
int32_t GetInt(const std::vector<uint8_t>& b, std::size_t at)
{
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}

// The seed is fixed, so the same n gives the same bytes on every run and a failure can be
// repeated.
std::vector<uint8_t> Pattern(std::size_t n)
{
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. The byte below is taken from
    // the top bits, since the low bits of such a generator repeat after few steps.
    x = x * 1103515245u + 12345u;
    // Compressible but not trivial: runs of text-like bytes.
    v[i] = static_cast<uint8_t>('a' + (x >> 24) % 7);
  }
  return v;
}

// A dialog that records its progress messages and can click Abort or close itself at one.
class TRecordingProgressFrm : public TProgressFrm {
public:
  using TProgressFrm::TProgressFrm;
  // The message is recorded before the base class handles it and the callback runs afterwards, so
  // a callback finds its own message already in Progress. It still runs inside the job's call,
  // before the job can go on.
  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override
  {
    if (msg == WM_JOBPROGRESS)
      Progress.emplace_back(wParam, lParam);
    const intptr_t result = TProgressFrm::HandleMessage(msg, wParam, lParam);
    if (OnProgress)
      OnProgress(wParam, lParam);
    return result;
  }
  // The pairs are the current block and the block count, in the order they came in.
  std::vector<std::pair<intptr_t, intptr_t>> Progress;
  std::function<void(intptr_t, intptr_t)> OnProgress;
};

using vmtest::TFailingStream;

class ProgressFrmTest : public testing::Test {
protected:
  void SetUp() override
  {
    SetMessageBoxHandler(&Boxes);
    // Both sizes end up in the payload's header, where the tests look for 128 and 64.
    StringBufferSize = 128;
    LookAheadBufferSize = 64;
    CancelRequested = 0;
  }
  void TearDown() override
  {
    SetMessageBoxHandler(nullptr);
    CancelRequested = 0;
  }
  // Returns all of Out and not just this run's bytes, so a test that calls it twice clears Out in
  // between. Dlg keeps a pointer to the local source stream, which is valid only during the call;
  // another run has to set its own.
  std::vector<uint8_t> Write(const std::vector<uint8_t>& source, bool pack = true)
  {
    TMemoryStream in(source);
    Dlg.SourceStream = &in;
    Dlg.TargetStream = &Out;
    Dlg.PackData = pack ? 1 : 0;
    Dlg.WritePackedData();
    // The job leaves PackData at 1 even when it was started with 0, so a plain run has to ask for
    // it anew each time.
    EXPECT_EQ(Dlg.PackData, 1);
    return Out.Bytes();
  }
  // The payload's blocks unpacked again; checks the block structure on the way.
  std::vector<uint8_t> Unpack(const std::vector<uint8_t>& payload)
  {
    EXPECT_EQ(payload.at(0), 1);
    const int32_t count = GetInt(payload, 1);
    // The first block starts behind the format byte and three words: 1 + 3 * 4 = 13.
    std::size_t at = 13;
    std::vector<uint8_t> result;
    std::vector<uint8_t> buffer(PackedBufferSize);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t length = GetInt(payload, at);
      at += 4;
      // A length of 0 marks an empty block, which has no bytes to hand to the unpacker.
      if (length > 0) {
        int32_t n = 0;
        // n receives the unpacked size; the buffer is reused for each block, so only its first n
        // bytes belong to this one.
        LzhUnpackMemory(payload.data() + at, buffer.data(), length, n, PackedBufferSize);
        result.insert(result.end(), buffer.begin(), buffer.begin() + n);
      }
      at += static_cast<std::size_t>(length);
    }
    // The last block has to end exactly at the payload's end, so stray or missing bytes fail here.
    EXPECT_EQ(at, payload.size());
    return result;
  }

  TRecordingMessageBox Boxes;
  TRecordingProgressFrm Dlg;
  TMemoryStream Out;
};

TEST_F(ProgressFrmTest, EmptySourceIsOneEmptyBlockAfterTheSettings)
{
  std::vector<uint8_t> expected{1};
  // One block, the two buffer sizes and the block's zero length: 17 bytes with the leading 1.
  for (int32_t v : {1, 128, 64, 0})
    for (uint8_t b : Le32(v))
      expected.push_back(b);
  EXPECT_EQ(Write({}), expected);
  EXPECT_EQ(Dlg.Progress, (std::vector<std::pair<intptr_t, intptr_t>>{{1, 1}}));
}

TEST_F(ProgressFrmTest, PlainSourceIsAZeroByteAndTheBytes)
{
  // The 0 and the 255 show that bytes pass through as they are, neither ending the data nor being
  // changed.
  const std::vector<uint8_t> source{'a', 'b', 0, 255};
  EXPECT_EQ(Write(source, false), (std::vector<uint8_t>{0, 'a', 'b', 0, 255}));
  EXPECT_EQ(Dlg.ProgressBar->value(), 100);
  EXPECT_EQ(Dlg.ModalResult(), mrOk);
}

// Sizes at the block edges: a multiple of the block size ends in an empty block, and a
// 1-byte last block (which packs larger than it is) is written, not refused.
TEST_F(ProgressFrmTest, BlocksFollowTheSourceSize)
{
  struct Case {
    std::size_t Size;
    int32_t Blocks;
    std::vector<int32_t> Unpacked; // each block's own length word
  };
  // The block count is size / 65000 + 1: 130000 gives 3, the third one empty, and 65001 gives 2,
  // the second holding a single byte.
  for (const Case& c : {Case{130000, 3, {65000, 65000}}, Case{65001, 2, {65000, 1}}}) {
    SCOPED_TRACE(c.Size);
    Out.Clear();
    const std::vector<uint8_t> source = Pattern(c.Size);
    const std::vector<uint8_t> payload = Write(source);
    EXPECT_EQ(GetInt(payload, 1), c.Blocks);
    EXPECT_EQ(GetInt(payload, 5), 128);
    EXPECT_EQ(GetInt(payload, 9), 64);
    std::size_t at = 13;
    for (int32_t unpacked : c.Unpacked) {
      const int32_t length = GetInt(payload, at);
      // The length word also counts the 4 bytes of the unpacked size that follows it, so a block
      // with data is longer than 4.
      EXPECT_GT(length, 4);
      EXPECT_EQ(GetInt(payload, at + 4), unpacked);
      at += 4 + static_cast<std::size_t>(length);
    }
    if (c.Size % PackedBlockSize == 0) {
      EXPECT_EQ(GetInt(payload, at), 0);
      at += 4;
    }
    EXPECT_EQ(at, payload.size());
    EXPECT_EQ(Unpack(payload), source);
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_EQ(CancelRequested, 0);
    EXPECT_EQ(Dlg.Progress.back(), (std::pair<intptr_t, intptr_t>{c.Blocks, c.Blocks}));
    // Dlg serves both cases; without this a missing message in the second could be hidden by one
    // from the first.
    Dlg.Progress.clear();
  }
}

TEST_F(ProgressFrmTest, ReadFailureShowsTheBoxAndCancels)
{
  for (bool pack : {false, true}) {
    SCOPED_TRACE(pack);
    Boxes.Shown.clear();
    Dlg.Progress.clear();
    CancelRequested = 0;
    TFailingStream in(Pattern(1000));
    Dlg.SourceStream = &in;
    Dlg.TargetStream = &Out;
    Dlg.PackData = pack;
    Dlg.WritePackedData();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    // The same text appears although it is the source that fails.
    EXPECT_EQ(Boxes.Shown[0].Text, "An error occured during writing to the file.");
    EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
    EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(MB_ICONERROR));
    // The progress still reaches its end after a failure: 1000 bytes are one block, hence 1 of 1.
    EXPECT_EQ(Dlg.Progress.back(), (std::pair<intptr_t, intptr_t>{1, 1}));
    EXPECT_EQ(CancelRequested, 1);
  }
}

// The whole dialog: the job starts on its timer; Abort or Escape, given through the dialog's
// window while block 2 packs, stops the job once block 2 is written and never closes the dialog
// under it.
TEST_F(ProgressFrmTest, AbortOrEscapeStopsAfterTheCurrentBlock)
{
  // 324999 bytes make five blocks with no empty one at the end, so a stop after block 2 is well
  // short of the end.
  const std::vector<uint8_t> source = Pattern(5 * PackedBlockSize - 1);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Abort");
    CancelRequested = 0;
    TMemoryStream in(source);
    TMemoryStream out;
    TRecordingProgressFrm dlg;
    dlg.SourceStream = &in;
    dlg.TargetStream = &out;
    dlg.Timer1.SetInterval(10);
    dlg.OnProgress = [&dlg, escape](intptr_t current, intptr_t) {
      if (current == 2) {
        // The click is delivered at once, inside this callback, so the flag can be checked right
        // before and right after it.
        EXPECT_EQ(CancelRequested, 0);
        if (escape)
          QTest::keyClick(dlg.windowHandle(), Qt::Key_Escape);
        else
          QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {},
                            dlg.AbortBtn->geometry().center());
        EXPECT_EQ(CancelRequested, 1);
      }
      EXPECT_TRUE(dlg.isVisible());
    };
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.ModalResult(), mrCancel);
    EXPECT_EQ(CancelRequested, 1);
    // No third message: the job sees the flag before it begins block 3.
    ASSERT_EQ(dlg.Progress.size(), 2u);
    const std::vector<uint8_t>& payload = out.Bytes();
    std::size_t at = 13;
    for (int block = 0; block < 2; ++block)
      at += 4 + static_cast<std::size_t>(GetInt(payload, at));
    // The output ends with the whole of block 2, so nothing is cut off in its middle and nothing
    // follows it.
    EXPECT_EQ(at, payload.size());
  }
}

TEST_F(ProgressFrmTest, CloseBoxCountsAsAbort)
{
  TMemoryStream in(Pattern(3 * PackedBlockSize));
  Dlg.SourceStream = &in;
  Dlg.TargetStream = &Out;
  Dlg.Timer1.SetInterval(10);
  Dlg.OnProgress = [this](intptr_t current, intptr_t) {
    if (current == 1) {
      // The close is turned into a cancel request. The dialog has to stay up because its job is
      // still running further up the call stack.
      Dlg.close();
      EXPECT_TRUE(Dlg.isVisible());
    }
  };
  EXPECT_EQ(Dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(CancelRequested, 1);
  EXPECT_EQ(Dlg.Progress.size(), 1u);
}

// Abort before the job's timer has fired: the job never starts and the owner sees the flag.
TEST_F(ProgressFrmTest, AbortBeforeTheJobStartsWritesNothing)
{
  TMemoryStream in(Pattern(3 * PackedBlockSize));
  Dlg.SourceStream = &in;
  Dlg.TargetStream = &Out;
  // The zero delay runs out before the job's timer, whose interval this test leaves alone, so the
  // click finds the job still waiting.
  QTimer::singleShot(0, Dlg.AbortBtn, [this] { QTest::mouseClick(Dlg.AbortBtn, Qt::LeftButton); });
  EXPECT_EQ(Dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(CancelRequested, 1);
  EXPECT_TRUE(Dlg.Progress.empty());
  // Not even the format byte is written.
  EXPECT_TRUE(Out.Bytes().empty());
}

TEST_F(ProgressFrmTest, SceneJobGivesTheOwnerWindowBack)
{
  TMessageRecorder owner;
  // A window other than the scene's owner control, which a tick would put back by itself.
  TVistamorScene_VM scene(nullptr);
  scene.OwnerWindow = &owner;
  // With a scene set and no source stream, the job's data comes from the scene.
  Dlg.Scene = &scene;
  Dlg.TargetStream = &Out;
  Dlg.Timer1.SetInterval(10);
  EXPECT_EQ(Dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(scene.OwnerWindow, &owner);
  EXPECT_FALSE(Dlg.Progress.empty());
  // The owner gets no messages during the job, since the dialog takes its place until the end.
  EXPECT_TRUE(owner.Received.empty());
  ASSERT_FALSE(Out.Bytes().empty());
  EXPECT_EQ(Out.Bytes()[0], 1); // packed
}

} // namespace
} // namespace vm
