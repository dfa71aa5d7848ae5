/*
 * Tests AVI reading and writing by making files in a temporary folder, opening them again through
 * TAVIObject and comparing frames, rates, text and sound with what went in. Writing follows one
 * order: create the file, create the video stream, write frames, release the stream, add sound or
 * text, close the file. Creating a video stream asks the compression dialog, so writers hold a
 * TRawCompression that answers for it. Opening a stream fills FrameCount and FirstFrame on the
 * TAVIObject, which the tests then check. The DIB tests need no file and compare header and pixel
 * bytes directly.
 */
#include "engine/codecs/AviAccess.h"

#include "TestSupport.h"
#include "engine/codecs/AviTest_support.h"
#include "engine/codecs/Cancel.h"
#include "platform/ByteOrder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vm;
using namespace vmtest;

namespace {

// Returns a marker text when nothing was raised, so a comparison with the expected message fails
// and shows both texts. Only Exception and types derived from it are caught; others reach the test
// framework.
std::string Message(const std::function<void()>& f)
{
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Offset of the first occurrence of id in bytes.
std::size_t Find(const Bytes& bytes, const std::string& id)
{
  // An id that is not found gives bytes.size(), which callers must rule out before indexing.
  const auto it = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  return static_cast<std::size_t>(it - bytes.begin());
}

} // namespace

TEST(AviAccess, WithoutTheLibraryOnlyCreatingAnObjectFails)
{
  ASSERT_TRUE(AVILibraryAvailable);
  // The flag is global, so it has to be set back before the test ends or later tests could not
  // create a TAVIObject.
  AVILibraryAvailable = 0;
  EXPECT_EQ(Message([] { TAVIObject avi; }),
            "The Windows AVI library has not found. Please check the file avifil32.dll.");
  AVILibraryAvailable = 1;
  BindAVILibrary(); // binding again keeps the library
  EXPECT_TRUE(AVILibraryAvailable);
  EXPECT_NO_THROW(TAVIObject());
}

TEST(AviAccess, DibHeaderDepthAndSizes)
{
  struct TCase {
    TPixelFormat Format;
    int Colors;
    int Bits, ClrUsed, HeaderSize, ImageSize; // for 5 x 3 pixels
  };
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16, and 3 rows give
  // 48. The header is 40 bytes plus 4 per colour table entry, so 16 colours give 40 + 64 = 104.
  // With Colors at 0 the bitmap's format decides: palette formats keep their depth and report
  // ClrUsed 0 although the full table is counted, and the others all become 24 bits. A Colors of
  // 2, 16 or 256 sets the depth to 1, 4 or 8.
  const TCase cases[] = {
      {pf1bit, 0, 1, 0, 48, 12},        {pf4bit, 0, 4, 0, 104, 12},  {pf8bit, 0, 8, 0, 1064, 24},
      {pf15bit, 0, 24, 0, 40, 48},      {pf16bit, 0, 24, 0, 40, 48}, {pf24bit, 0, 24, 0, 40, 48},
      {pf32bit, 0, 24, 0, 40, 48},      {pf24bit, 2, 1, 2, 48, 12},  {pf24bit, 16, 4, 16, 104, 12},
      {pf24bit, 256, 8, 256, 1064, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format << " colours " << c.Colors);
    const TBitmap b = SolidBitmap(5, 3, clRed, c.Format);
    TDibInfoHeader h;
    DibHeaderFromBitmap(b, h, c.Colors);
    EXPECT_EQ(h.BitCount, c.Bits);
    EXPECT_EQ(h.ClrUsed, static_cast<uint32_t>(c.ClrUsed));
    EXPECT_EQ(h.SizeImage, static_cast<uint32_t>(c.ImageSize));
    int32_t hs = 0, is = 0;
    DibSizesOfBitmap(b, hs, is, c.Colors);
    EXPECT_EQ(hs, c.HeaderSize);
    EXPECT_EQ(is, c.ImageSize);
  }
}

TEST(AviAccess, DibBitsAreBottomUpRowsAfterALittleEndianHeader)
{
  TBitmap b(2, 2, pf24bit);
  // Each channel has its own value, so swapped rows, columns or channels all change the expected
  // bytes.
  b.SetPixel(0, 0, RGB(1, 2, 3));
  b.SetPixel(1, 0, RGB(4, 5, 6));
  b.SetPixel(0, 1, RGB(7, 8, 9));
  b.SetPixel(1, 1, RGB(10, 11, 12));
  Bytes header, bits;
  ASSERT_TRUE(DibBitsOfBitmap(b, nullptr, header, 0, bits));
  // size 40, width 2, height 2, planes 1, 24 bits, no compression, 2 rows of 8 bytes.
  EXPECT_EQ(header, Cat({LE32(40), LE32(2), LE32(2), LE16(1), LE16(24), LE32(0), LE32(16), LE32(0),
                         LE32(0), LE32(0), LE32(0)}));
  // The bottom row first, pixels as B, G, R, rows padded to 4 bytes.
  EXPECT_EQ(bits, (Bytes{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));

  // Two colours mapped to a given palette: its entries form the colour table.
  const std::vector<TColor> pal = {clBlack, clWhite};
  // Neither grey is in the palette exactly: 250 has to go to white (index 1) and 5 to black (index
  // 0), which gives the bits 1 0 1.
  TBitmap w = SolidBitmap(3, 1, RGB(250, 250, 250));
  w.SetPixel(1, 0, RGB(5, 5, 5));
  ASSERT_TRUE(DibBitsOfBitmap(w, &pal, header, 2, bits));
  ASSERT_EQ(header.size(), 48u);
  EXPECT_EQ(Bytes(header.begin() + 40, header.end()), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
  EXPECT_EQ(bits, (Bytes{0xA0, 0, 0, 0})); // 1 0 1, most significant bit first
}

TEST(AviAccess, WrittenFramesAndDisplayTextReadBack)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "round.avi");
  std::vector<TColor> colors;
  for (int k = 0; k < 4; ++k)
    colors.push_back(FrameColor(k));
  // The text ends in a line break, which must not come back as an empty third line.
  WriteAvi(path, colors, 12, {}, 0, "First line\r\nSecond line\r\n");

  TAVIObject avi;
  const PAVIFILE file = avi.OpenFile(path);
  EXPECT_EQ(avi.AudioStreamCount, 0);
  const PAVISTREAM video = avi.OpenVideoStream(file);
  ASSERT_NE(video, 0);
  EXPECT_EQ(avi.FrameCount, 4);
  EXPECT_EQ(avi.FirstFrame, 0);
  EXPECT_EQ(avi.FramesPerSecond, 12);
  for (int k = 0; k < 4; ++k) {
    const auto frame = avi.GetFrameBitmap(k);
    EXPECT_FALSE(avi.FrameError);
    ASSERT_EQ(frame->Width(), 8);
    ASSERT_EQ(frame->Height(), 6);
    EXPECT_EQ(frame->PixelFormat(), pf24bit);
    EXPECT_EQ(frame->Pixel(3, 2), colors[static_cast<std::size_t>(k)]);
  }
  // Past the end: the 2 x 2 bitmap and the error flag, no exception.
  const auto missing = avi.GetFrameBitmap(4);
  EXPECT_TRUE(avi.FrameError);
  EXPECT_EQ(missing->Width(), 2);
  EXPECT_EQ(avi.ReadDisplayText(file).Lines,
            (std::vector<std::string>{"First line", "Second line"}));
  avi.CloseVideoStream(video);
  avi.CloseFile(file);

  // Without a "DISP" chunk the list is empty.
  const std::string plain = PathIn(dir, "plain.avi");
  WriteAvi(plain, {clRed}, 5);
  const PAVIFILE f2 = avi.OpenFile(plain);
  EXPECT_EQ(avi.ReadDisplayText(f2).Count(), 0);
  avi.CloseFile(f2);
}

TEST(AviAccess, EightBitFramesComeBackAsFifteenBitWithTheSameColours)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "pal.avi");
  TBitmap b(4, 2, pf8bit);
  // Colours whose 5-bit channels widen back to the same 8 bits.
  const std::vector<TColor> pal = {RGB(8, 16, 24), RGB(255, 0, 0x84), RGB(0, 0xCE, 0x29)};
  // Example: 0xCE is 11001110; its top five bits 11001 followed by their own top three, 110, give
  // 0xCE again. A value such as 200 (11001000) would return as 206 and fail the comparison.
  b.SetPalette(pal);
  for (int x = 0; x < 4; ++x) {
    b.ScanLine(0)[x] = static_cast<uint8_t>(x % 3);
    b.ScanLine(1)[x] = static_cast<uint8_t>((x + 1) % 3);
  }
  {
    TRawCompression raw;
    TAVIObject w;
    const PAVIFILE file = w.CreateFile(path, 10);
    const PAVISTREAM s = w.CreateVideoStream(file, b);
    ASSERT_NE(s, 0);
    w.WriteFrame(file, s, AVIIF_KEYFRAME, 0, b);
    w.ReleaseStream(s);
    w.CloseFile(file);
  }
  TAVIObject avi;
  const PAVIFILE file = avi.OpenFile(path);
  const PAVISTREAM video = avi.OpenVideoStream(file);
  const auto frame = avi.GetFrameBitmap(0);
  ASSERT_FALSE(avi.FrameError);
  // Offset 14 follows size, width and height (4 bytes each) and planes (2 bytes); this is the low
  // byte of the 16-bit bit count.
  EXPECT_EQ(avi.FrameHeader[14], 8); // the frame's own bit count, kept in the header copy
  EXPECT_EQ(frame->PixelFormat(), pf15bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(frame->Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
  avi.CloseVideoStream(video);
  avi.CloseFile(file);
}

// The rate is the stream's rate / scale rounded; a scale of 0 reads as 20 frames per second and
// a quotient past 32 bits is held at the largest rate.
TEST(AviAccess, FramesPerSecondFromTheStreamsRateAndScale)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "scale.avi");
  WriteAvi(path, {clRed, clBlue}, 7);
  const Bytes written = ReadFileBytes(path);
  // The file has one video stream and no sound, so the first "strh" is the video stream's header.
  // Its data starts 8 bytes on, past the id and the size; scale is at 20 and rate at 24 within it,
  // so the last byte touched is at strh + 35.
  const std::size_t strh = Find(written, "strh");
  ASSERT_LT(strh + 36, written.size());
  struct TCase {
    uint32_t Scale, Rate;
    int32_t Want;
  };
  // 30000 / 1001 is 29.97 and rounds to 30; 0xFFFFFFFF / 2 is 2147483647.5, which rounds to one
  // more than INT32_MAX and has to be held there. With a scale of 0 the rate of 7 plays no part.
  for (const TCase c : {TCase{0, 7, 20}, TCase{1001, 30000, 30}, TCase{1, 0xFFFFFFFFu, INT32_MAX},
                        TCase{2, 0xFFFFFFFFu, INT32_MAX}}) {
    SCOPED_TRACE(c.Rate);
    Bytes bytes = written;
    // Scale and rate follow type, handler, flags, priority, language and initial frames.
    PutLE32(&bytes[strh + 8 + 20], c.Scale);
    PutLE32(&bytes[strh + 8 + 24], c.Rate);
    WriteFileBytes(path, bytes);

    TAVIObject avi;
    const PAVIFILE file = avi.OpenFile(path);
    const PAVISTREAM video = avi.OpenVideoStream(file);
    ASSERT_NE(video, 0);
    EXPECT_EQ(avi.FramesPerSecond, c.Want);
    avi.CloseVideoStream(video);
    avi.CloseFile(file);
  }
}

TEST(AviAccess, FailuresRaiseTheirMessages)
{
  QTemporaryDir dir;
  TAVIObject avi;
  const std::string missing = PathIn(dir, "missing.avi");
  EXPECT_EQ(Message([&] { avi.OpenFile(missing); }),
            "Cannot open the file \"" + missing + "\". Probably file is busy.");

  // A folder in the way cannot be replaced.
  const std::string folder = PathIn(dir, "folder.avi");
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
  EXPECT_EQ(Message([&] { avi.CreateFile(folder, 10); }),
            "Cannot write to the file. Probably file is busy.");

  // Cancelling the compression dialog.
  TRawCompression raw;
  raw.Dialog.Cancel = true;
  const std::string path = PathIn(dir, "cancel.avi");
  // Creating the file does not raise the dialog's cancel; CreateVideoStream does, so the file
  // handle is valid here and still has to be closed.
  const PAVIFILE file = avi.CreateFile(path, 10);
  ASSERT_NE(file, 0);
  EXPECT_EQ(Message([&] { avi.CreateVideoStream(file, SolidBitmap(4, 4, clRed)); }),
            "Video Compression was canceled.");
  avi.CloseFile(file);
}

TEST(AviAccess, AnExistingFileIsReplacedOnlyByTheFinishedFile)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "old.avi");
  const Bytes old = Str("the user's earlier file");
  WriteFileBytes(path, old);
  TRawCompression raw;
  TAVIObject avi;
  const PAVIFILE file = avi.CreateFile(path, 10);
  ASSERT_NE(file, 0);
  const PAVISTREAM s = avi.CreateVideoStream(file, SolidBitmap(4, 4, clRed));
  avi.WriteFrame(file, s, AVIIF_KEYFRAME, 0, SolidBitmap(4, 4, clRed));
  // The frame is written but the file is not closed yet, so the path must still hold the old
  // bytes.
  EXPECT_EQ(ReadFileBytes(path), old);
  avi.ReleaseStream(s);
  avi.CloseFile(file);
  const Bytes now = ReadFileBytes(path);
  ASSERT_GE(now.size(), 12u);
  EXPECT_EQ(Bytes(now.begin() + 8, now.begin() + 12), Str("AVI "));
}

// A failed write, a cancelled compression dialog and a job stopped through CancelRequested all
// leave the earlier file as it was.
TEST(AviAccess, FailedOrCancelledWritesLeaveNoFile)
{
  enum TStop { FailedWrite, CancelledDialog, CancelRequest };
  for (TStop stop : {FailedWrite, CancelledDialog, CancelRequest}) {
    SCOPED_TRACE(stop);
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "old.avi");
    const Bytes old = Str("the user's earlier file");
    WriteFileBytes(path, old);
    TRawCompression raw;
    raw.Dialog.Cancel = stop == CancelledDialog;
    TAVIObject avi;
    const PAVIFILE file = avi.CreateFile(path, 10);
    ASSERT_NE(file, 0);
    try {
      // Each stop takes its own path: a cancelled dialog throws here and jumps to the catch, with
      // no stream to release; the failed write is caught by EXPECT_ANY_THROW and goes on to
      // release the stream; the cancel request is set only just before CloseFile.
      const PAVISTREAM s = avi.CreateVideoStream(file, SolidBitmap(4, 4, clRed));
      avi.WriteFrame(file, s, AVIIF_KEYFRAME, 3, SolidBitmap(4, 4, clRed));
      if (stop == FailedWrite) { // a frame that was already written cannot be written again
        EXPECT_ANY_THROW(avi.WriteFrame(file, s, AVIIF_KEYFRAME, 1, SolidBitmap(4, 4, clRed)));
      }
      avi.ReleaseStream(s);
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Video Compression was canceled.");
    }
    // The flag is global, so it is cleared right after CloseFile; left set, it would carry over to
    // later passes and tests.
    CancelRequested = stop == CancelRequest;
    avi.CloseFile(file);
    CancelRequested = 0;
    EXPECT_EQ(ReadFileBytes(path), old);
    // One entry means that only the old file is in the folder: no partly written output is left
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  }
}

TEST(AviAccess, WaveAudioIsPlacedAtItsStartFrame)
{
  struct TCase {
    const char* Name;
    TWavShape Shape;
  };
  // The variants move the sample data within the file, so a reader that expects it at a fixed
  // offset would fail.
  const TCase cases[] = {
      {"plain", {}},
      {"18-byte fmt chunk", {.FmtExtra = true}},
      {"LIST before data", {.ListBefore = true}},
      {"odd chunk and its pad byte before data", {.OddBefore = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const std::string wav = PathIn(dir, "sound.wav");
    const Bytes wavBytes = MakeWav(8000, 1000, c.Shape);
    WriteFileBytes(wav, wavBytes);
    const std::string path = PathIn(dir, "sound.avi");
    {
      TRawCompression raw;
      TAVIObject avi;
      const PAVIFILE file = avi.CreateFile(path, 15);
      const PAVISTREAM s = avi.CreateVideoStream(file, SolidBitmap(4, 4, clRed));
      avi.WriteFrame(file, s, AVIIF_KEYFRAME, 0, SolidBitmap(4, 4, clRed));
      avi.ReleaseStream(s);
      ASSERT_TRUE(avi.AddWaveAudio(file, wav, 30));
      // 1000 samples of 2 bytes make 2000 bytes, and at 8000 samples per second they last 0.125 s.
      EXPECT_EQ(avi.WaveFormat.SamplesPerSec, 8000u);
      EXPECT_EQ(avi.WaveFormat.BlockAlign, 2);
      EXPECT_EQ(avi.WaveFormat.BitsPerSample, 16);
      EXPECT_EQ(avi.WaveDataSize, 2000);
      EXPECT_DOUBLE_EQ(avi.GetWaveDuration(), 0.125);
      avi.CloseFile(file);
    }
    TAVIObject avi;
    const PAVIFILE file = avi.OpenFile(path);
    EXPECT_EQ(avi.AudioStreamCount, 1);
    const PAVISTREAM audio = avi.OpenAudioStream(file);
    ASSERT_NE(audio, 0);
    EXPECT_EQ(avi.FirstFrame, 16000); // frame 30 at 15 frames per second: 2 s
    EXPECT_EQ(avi.FrameCount, 1000);
    Bytes samples(2000);
    int32_t got = 0;
    ASSERT_EQ(AVIStreamRead(audio, 16000, 1000, samples.data(), 2000, &got, nullptr), AVIERR_OK);
    // "data" is the last chunk MakeWav writes, so the samples are the last 2000 bytes of the WAV.
    EXPECT_EQ(samples, Bytes(wavBytes.end() - 2000, wavBytes.end()));
    avi.ReleaseStream(audio);
    avi.CloseFile(file);
  }
}

TEST(AviAccess, WaveFilesThatCannotBeAdded)
{
  QTemporaryDir dir;
  TRawCompression raw;
  TAVIObject avi;
  const std::string path = PathIn(dir, "out.avi");
  const PAVIFILE file = avi.CreateFile(path, 15);
  const PAVISTREAM s = avi.CreateVideoStream(file, SolidBitmap(4, 4, clRed));
  avi.WriteFrame(file, s, AVIIF_KEYFRAME, 0, SolidBitmap(4, 4, clRed));
  avi.ReleaseStream(s);
  // An empty path counts as no sound and returns false, while a WAV without a "data" chunk raises
  // an exception.
  EXPECT_FALSE(avi.AddWaveAudio(file, "", 0));
  const std::string noData = PathIn(dir, "nodata.wav");
  WriteFileBytes(noData, MakeWav(8000, 10, {.NoData = true}));
  EXPECT_EQ(Message([&] { avi.AddWaveAudio(file, noData, 0); }),
            "Cannot open the file \"" + noData + "\". Probably file is busy.");
  avi.CloseFile(file);
}

TEST(AviAccess, ReadsFilesOfOtherWriters)
{
  QTemporaryDir dir;
  const char* codecs[][2] = {{"mjpeg", "-q:v"}, {"msvideo1", nullptr}, {"cinepak", nullptr}};
  for (const auto& c : codecs) {
    SCOPED_TRACE(c[0]);
    const std::string path = PathIn(dir, std::string(c[0]) + ".avi");
    QStringList args{"-f",        "lavfi", "-i",   "color=c=0x3366CC:s=32x16:r=10",
                     "-frames:v", "5",     "-c:v", c[0]};
    if (c[1])
      args << c[1] << "2";
    ASSERT_TRUE(RunFfmpeg(args << QString::fromStdString(path)));
    TAVIObject avi;
    const PAVIFILE file = avi.OpenFile(path);
    const PAVISTREAM video = avi.OpenVideoStream(file);
    ASSERT_NE(video, 0);
    EXPECT_EQ(avi.FrameCount, 5);
    EXPECT_EQ(avi.FramesPerSecond, 10);
    const auto frame = avi.GetFrameBitmap(avi.FirstFrame + 4);
    ASSERT_FALSE(avi.FrameError);
    EXPECT_EQ(frame->Width(), 32);
    const TColor px = frame->Pixel(10, 8);
    // The codecs are lossy, so each channel may be off by up to 16.
    EXPECT_NEAR(GetRValue(px), 0x33, 16);
    EXPECT_NEAR(GetGValue(px), 0x66, 16);
    EXPECT_NEAR(GetBValue(px), 0xCC, 16);
    avi.CloseVideoStream(video);
    avi.CloseFile(file);
  }
}
