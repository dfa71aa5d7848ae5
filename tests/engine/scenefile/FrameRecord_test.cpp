// Frame records without picture bytes (undo states), whose pictures the reader draws again,
// and frames whose kept source is gone.
#include "engine/Frame.h"
#include "engine/FrameSource.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>

using namespace vm;

namespace {

// The undo flag is a global, so it is on only for the write and off again before returning. The
// state comes back rewound, ready for a reader to start at its first byte.
TMemoryStream UndoStateOf(TFrame& frame)
{
  TMemoryStream state;
  UndoStreaming = true;
  frame.WriteUndoState(state);
  UndoStreaming = false;
  state.SetPosition(0);
  return state;
}

void ReadUndoState(TFrame& frame, TStream& state)
{
  UndoStreaming = true;
  try {
    frame.ReadFromStream(state);
  } catch (...) {
    // Two tests below expect this read to throw, so the flag is cleared on that path too; left on,
    // it would still be set when later tests stream their frames.
    UndoStreaming = false;
    throw;
  }
  UndoStreaming = false;
}

TEST(FrameRecord, PicturesLeftOutOfUndoStatesAreDrawnAgain)
{
  for (int32_t kind : {fkText, fkRectangle, fkEllipse, fkLine}) {
    SCOPED_TRACE(kind);
    TFrame frame;
    TBitmap picture(20, 12);
    frame.SetPicture(picture, 1, 0, 0, 0);
    frame.Kind = kind;
    frame.Text = "Ab";
    frame.FontName = "Arial";
    frame.FontHeight = -12;
    frame.TextColor = clBlack;
    frame.TextBackColor = clWhite;
    frame.BackColor = RGB(10, 200, 30);
    frame.FillColor1 = clRed;
    frame.FillColor2 = clBlue;
    frame.OutlineWidth = 1;
    frame.OutlineColor = clBlack;
    frame.LineStart = {0, 0};
    frame.LineEnd = {19, 11};
    frame.TransparentPoint = {0, 0};
    TMemoryStream state = UndoStateOf(frame);
    EXPECT_EQ(frame.KeepData, 1);

    TFrame read;
    ReadUndoState(read, state);
    EXPECT_EQ(state.Remaining(), 0);
    EXPECT_EQ(read.Id, frame.Id);
    read.Image->RestoreImage();
    ASSERT_FALSE(read.Image->Empty());
    // Text is left out because its redrawn size follows the font and need not be 20 x 12.
    if (kind != fkText) {
      EXPECT_EQ(read.Image->Width(), 20);
      EXPECT_EQ(read.Image->Height(), 12);
    }
    // The key colour is what the new picture shows at the transparent point.
    read.Display->RestoreImage();
    EXPECT_EQ(read.KeyColorValid, 1);
    // The mask keeps the three colour bytes, so a fourth byte in the picture's pixel cannot upset
    // the comparison.
    EXPECT_EQ(read.KeyColor, read.Display->Pixel(0, 0) & 0xFFFFFF);
  }
}

TEST(FrameRecord, AbsurdSizesForRedrawnPicturesFailTheRead)
{
  // The rows mix several kinds of bad size: 100000 x 100000 is 10^10 pixels, past 32 bits; a width
  // of -5 is no size at all; the huge font hides behind a stored 1 x 1; and the last line spans
  // 4294967295 columns, so subtracting its ends in 32 bits would overflow.
  struct TCase {
    int32_t Kind;
    int32_t Width, Height, FontHeight;
    TPoint LineStart{}, LineEnd{};
  } cases[] = {
      {fkRectangle, 100000, 100000, 0},
      {fkLine, -5, 10, 0},
      {fkText3D, 40000, 40000, 0},
      {fkText, 1, 1, 2000000000},
      // A line's picture is sized from its points, whatever size the record stores.
      {fkLine, 20, 12, 0, {0, 0}, {15000, 15000}},
      {fkLine, 20, 12, 0, {INT32_MIN, 0}, {INT32_MAX, 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    TFrame frame;
    frame.Kind = c.Kind;
    frame.Width = c.Width;
    frame.Height = c.Height;
    frame.FontHeight = c.FontHeight;
    frame.LineStart = c.LineStart;
    frame.LineEnd = c.LineEnd;
    frame.Text = "text";
    TMemoryStream state = UndoStateOf(frame);
    TFrame read;
    EXPECT_THROW(ReadUndoState(read, state), EReadError);
  }
}

TEST(FrameRecord, ShapesTheBudgetCannotKeepAreRefusedBeforeTheyAreDrawn)
{
  for (int32_t kind : {fkRectangle, fkEllipse, fkLine, fkText}) {
    SCOPED_TRACE(kind);
    TFrame frame;
    frame.Kind = kind;
    frame.Width = 400;
    frame.Height = 400;
    frame.LineEnd = {399, 399};
    frame.FontHeight = -200;
    frame.FontName = "Arial";
    frame.Text = "large";
    // Written before the budget scope opens, so the limit of 1048576 bears on the read alone.
    TMemoryStream state = UndoStateOf(frame);
    TPictureBudgetScope budget(1 << 20);
    TFrame read;
    EXPECT_THROW(ReadUndoState(read, state), std::bad_alloc);
    EXPECT_LT(budget.Used(), 1024) << "the picture was made before it was refused";
  }
}

TEST(FrameRecord, ShapeValuesAreHeldToThePictureWhenRead)
{
  TFrame frame;
  frame.Kind = fkRectangle;
  frame.Width = 20;
  frame.Height = 12;
  frame.OutlineWidth = INT32_MAX;
  // INT32_MIN has no positive counterpart in 32 bits, so a limit that negated it first would
  // overflow; the expected -42 shows that the sign is kept.
  frame.BorderWidth = INT32_MIN;
  frame.CornerRadius = INT32_MAX;
  TMemoryStream state = UndoStateOf(frame);
  TFrame read;
  ReadUndoState(read, state);
  EXPECT_EQ(read.OutlineWidth, 42); // twice the larger side, plus 2
  EXPECT_EQ(read.BorderWidth, -42);
  EXPECT_EQ(read.CornerRadius, 42);
  read.Image->RestoreImage();
  EXPECT_EQ(read.Image->Width(), 20);
}

TEST(FrameRecord, Version12LightFlagsOfOneOrMoreAreOn)
{
  // The destructor puts both version globals back even when the test leaves early through an
  // exception, so later tests stream in the current version.
  struct TGlobals {
    ~TGlobals() { SceneWriteVersion = SceneReadVersion = CurrentSceneVersion; }
  } restore;
  // The stored doubles 0.4 and 0.6 lie either side of the point where a light turns on, 1e9 is far
  // too large for a one-byte flag, and -1.0 must count as off.
  const struct {
    double Stored;
    uint8_t On;
  } cases[] = {{0.0, 0}, {0.4, 0}, {0.6, 1}, {1.0, 1}, {1.5, 1}, {2.0, 1}, {1e9, 1}, {-1.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    TFrame frame;
    TBitmap picture(2, 2);
    frame.SetPicture(picture, 0, 0, 0, 0);
    SceneWriteVersion = 12;
    TMemoryStream record;
    frame.WriteToStream(record);
    // The record ends with the 1212-byte settings; lights 2 and 3 keep their flags as doubles
    // at 700 and 776.
    std::vector<uint8_t> bytes = record.Bytes();
    const std::size_t form = bytes.size() - 1212;
    const auto bits = std::bit_cast<uint64_t>(c.Stored);
    // Both doubles are overwritten in place, lowest byte first whatever the host's byte order, so
    // 1.0 puts 0xF0 at offset 706 and 0x3F at 707.
    for (std::size_t at : {form + 700, form + 776})
      for (std::size_t k = 0; k < 8; ++k)
        bytes[at + k] = static_cast<uint8_t>(bits >> (8 * k));
    SceneReadVersion = 12;
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    TFrame read;
    read.ReadFromStream(in);
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(read.Settings3D[0].Lights[1].Enabled, c.On);
    EXPECT_EQ(read.Settings3D[0].Lights[2].Enabled, c.On);
  }
}

// The frame claims an AVI source it does not have, so writer and reader must get by with the
// stored picture, and the reader must still use up the whole record.
TEST(FrameRecord, AFrameWhoseSourceIsGoneKeepsItsPicture)
{
  TFrame frame;
  TBitmap picture(3, 2);
  picture.SetPixel(2, 1, clRed);
  frame.SetPicture(picture, 0, 0, 0, 0);
  frame.HasSource = 1;
  frame.SourceKind = skAvi; // and no AVI object
  TMemoryStream record;
  frame.WriteToStream(record);
  record.SetPosition(0);
  TFrame read;
  read.ReadFromStream(record);
  EXPECT_EQ(record.Remaining(), 0);
  EXPECT_EQ(read.HasSource, 1);
  read.Image->RestoreImage();
  ASSERT_EQ(read.Image->Width(), 3);
  EXPECT_EQ(read.Image->Pixel(2, 1) & 0xFFFFFF, clRed);
}

} // namespace
