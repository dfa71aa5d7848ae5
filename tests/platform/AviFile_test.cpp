/*
 * Tests reading, decoding and writing of AVI and WAV files through the AVI calls, and in places
 * straight through TAviReader and TAviWriter. The input is laid out byte by byte by Build and its
 * helpers, written by the library itself, or made by the ffmpeg program. A reading test puts the
 * bytes into a temporary directory, opens them with TOpened and compares the packed bitmaps that
 * Frame returns; a writing test reads its file back and, in one case, lets ffprobe and libavformat
 * judge it too. The save options handler, the backend failure switch and the picture budget act
 * beyond the object at hand, so tests undo them before they end.
 */
#include "Avi_support.h"
#include "TestSupport.h"
#include "platform/AviCodec.h"
#include "platform/AviReader.h"
#include "platform/AviWriter.h"
#include "platform/PictureBudget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vm;
using namespace vmtest;

namespace {

// A small AVI put together by hand: one video stream of 2 x 2 pixels at 5 frames per second,
// two frames, an idx1 index and a "DISP" chunk.
struct THandAvi {
  // Build writes these fields as they stand and checks none against another, so a test can change
  // one and leave the rest contradicting it. The bytes in Frames do not follow Width, Height or
  // Bits.
  int32_t Width = 2, Height = 2;
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  uint32_t Colours = 0;
  Bytes Palette;
  // Rate / Scale gives the 5 frames per second. HeaderLength is merely what the two headers claim;
  // the number of chunks and index entries comes from Frames, so the two can be set apart.
  uint32_t Scale = 1, Rate = 5, HeaderLength = 2;
  std::vector<Bytes> Frames = {
      // bottom row: (1,2,3) (4,5,6) + 2 pad bytes; top row: (7,8,9) (10,11,12) + pad
      {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
      {21, 22, 23, 24, 25, 26, 0, 0, 27, 28, 29, 30, 31, 32, 0, 0}};
  // Counted from the "movi" type like the other index offsets; 0 keeps the true offset.
  uint32_t BadIndexOffset = 0; // when set: the second index entry points there

  // Works from the inside out, because a chunk or list header holds the byte size of its finished
  // content. The palette follows the 40-byte bitmap header directly within "strf".
  Bytes Build() const
  {
    const Bytes strf = Cat({Bih(Width, Height, Bits, Compression, Colours), Palette});
    const Bytes hdrl = List("hdrl", Cat({Chunk("avih", Avih(200000, HeaderLength, 1, 2, 2)),
                                         List("strl", Cat({Chunk("strh", Strh("vids", "", Scale, Rate, 0,
                                                                              HeaderLength, 0, 2, 2)),
                                                           Chunk("strf", strf)}))}));
    const Bytes disp = Chunk("DISP", Cat({LE32(1), Text("Line one\r\nLine two")}));
    Bytes movi, idx;
    // The same id goes into the chunk header and its index entry, so that both name the same
    // chunk.
    const char* id = Compression == 0 ? "00db" : "00dc";
    for (std::size_t k = 0; k < Frames.size(); ++k) {
      // The first chunk is at 4, just past the type. With 16-byte frames the second is at 4 + 8 +
      // 16 = 28, the 8 being the header of the first chunk.
      uint32_t offset = static_cast<uint32_t>(4 + movi.size()); // from the "movi" type
      if (k == 1 && BadIndexOffset)
        offset = BadIndexOffset;
      idx = Cat({idx, Text(id), LE32(0x10), LE32(offset), LE32(static_cast<uint32_t>(Frames[k].size()))});
      movi = Cat({movi, Chunk(id, Frames[k])});
    }
    const Bytes body = Cat({Text("AVI "), hdrl, disp, List("movi", movi), Chunk("idx1", idx)});
    // The RIFF size leaves out its own eight bytes, so the whole file is body.size() + 8 long.
    return Cat({Text("RIFF"), LE32(static_cast<uint32_t>(body.size())), body});
  }
};

// The pixel at (x, y from the top) of a packed 24-bit bitmap, as B, G, R.
std::array<int, 3> Pixel24(const Bytes& dib, int x, int y)
{
  TDibHeader h;
  EXPECT_TRUE(ReadDibHeader(dib.data(), dib.size(), h));
  EXPECT_EQ(h.BitCount, 24);
  // Rows are stored bottom-up, so y is turned round. In a 2 x 2 bitmap the stride is 8, and (1, 0)
  // lies at 40 + 1 * 8 + 3 = 51, the second pixel of the last stored row.
  const std::size_t at = 40 + std::size_t(h.Height - 1 - y) * DibStride(h.Width, 24) + 3 * x;
  // A bitmap too short for the pixel gives -1, which no byte can be, instead of a read past its
  // end.
  if (at + 3 > dib.size())
    return {-1, -1, -1};
  return {dib[at], dib[at + 1], dib[at + 2]};
}

} // namespace

TEST(AviFile, ReadsHandBuiltFileStreamInfoFramesAndDisplayText)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "hand.avi");
  WriteFileBytes(path, THandAvi().Build());
  TOpened avi(path);
  ASSERT_EQ(avi.OpenResult, AVIERR_OK);
  TAVIStreamInfo info;
  ASSERT_EQ(AVIStreamInfo(avi.Video, &info), AVIERR_OK);
  EXPECT_EQ(info.Type, streamtypeVIDEO);
  EXPECT_EQ(info.Scale, 1u);
  EXPECT_EQ(info.Rate, 5u);
  EXPECT_EQ(AVIStreamStart(avi.Video), 0);
  EXPECT_EQ(AVIStreamLength(avi.Video), 2);
  EXPECT_EQ(info.Frame.Right, 2);
  EXPECT_EQ(info.Frame.Bottom, 2);
  // Starts as a nonzero value to show that a failed lookup sets the handle to 0 and does not just
  // leave it alone.
  PAVISTREAM audio = 1234;
  EXPECT_EQ(AVIFileGetStream(avi.File, &audio, streamtypeAUDIO, 0), AVIERR_NODATA);
  EXPECT_EQ(audio, 0);

  // The frame comes back as a packed bitmap: header, then the same bottom-up rows.
  const Bytes f1 = avi.Frame(1);
  // Only the length is compared with the whole of this. The headers differ by design: Bih leaves
  // the image size at 0, while the returned header has it filled in as 2 rows of 8 bytes, 16.
  const Bytes expected = Cat({Bih(2, 2, 24, 0, 0), THandAvi().Frames[1]});
  ASSERT_EQ(f1.size(), expected.size());
  EXPECT_EQ(Bytes(f1.begin() + 40, f1.end()), THandAvi().Frames[1]);
  TDibHeader h;
  ASSERT_TRUE(ReadDibHeader(f1.data(), f1.size(), h));
  EXPECT_EQ(h.SizeImage, 16u);
  EXPECT_EQ(avi.Frame(0)[40], 1);
  // Frame numbers run from 0 to 1 here; one past the end and one before the start both give no
  // picture.
  EXPECT_TRUE(avi.Frame(2).empty());
  EXPECT_TRUE(avi.Frame(-1).empty());

  char buf[64] = {};
  // The size goes in as the room in buf and comes back as the bytes stored, so it has to be set
  // again before the next call.
  int32_t size = sizeof buf;
  ASSERT_EQ(AVIFileReadData(avi.File, MakeFourCC('D', 'I', 'S', 'P'), buf, &size), AVIERR_OK);
  // The data is the 32-bit 1 and then the text: 4 + 8 + 2 + 8 = 22 bytes. The length is given
  // because the string has zero bytes inside, where a plain literal would end.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(size)), std::string("\1\0\0\0Line one\r\nLine two", 22));
  size = sizeof buf;
  EXPECT_EQ(AVIFileReadData(avi.File, MakeFourCC('N', 'O', 'N', 'E'), buf, &size), AVIERR_NODATA);
}

TEST(AviFile, TopDownPalettedAndRunLengthFramesComeBackBottomUp)
{
  QTemporaryDir dir;
  struct TCase {
    const char* Name;
    THandAvi Avi;
    Bytes ExpectedBits;
    // Bytes of colour table expected between the header and the pixels, at four per colour. The
    // two-colour file gives back 8, while the run-length file with three colours comes back with a
    // full table of 256, 1024 bytes.
    std::size_t PaletteBytes;
    // Place of red in the returned table: first in the 8-bit file, second in the run-length one,
    // whose first colour is black.
    int RedIndex = 0;
  };
  THandAvi topDown;
  topDown.Height = -2; // rows stored from the top
  THandAvi pal8;
  pal8.Bits = 8;
  pal8.Colours = 2;
  pal8.Palette = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}; // red, green
  pal8.Frames = {{1, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0}};
  // Run-length frame, 6 x 2: "6 times colour 1", end of line, "6 times colour 2", end.
  THandAvi rle;
  rle.Width = 6;
  rle.Bits = 8;
  rle.Compression = 1;
  rle.Colours = 3;
  rle.Palette = {0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
  // A pair is a count and a colour, and rows come from the bottom. Frame 1 is thus six 2s and then
  // six 1s, each row padded from 6 to 8 bytes in the decoded bitmap.
  rle.Frames = {{6, 1, 0, 0, 6, 2, 0, 1}, {6, 2, 0, 0, 6, 1, 0, 1}};
  const std::vector<TCase> cases = {
      {"top-down", topDown, {27, 28, 29, 30, 31, 32, 0, 0, 21, 22, 23, 24, 25, 26, 0, 0}, 0},
      {"8-bit", pal8, {0, 0, 0, 0, 1, 1, 0, 0}, 8},
      {"rle8", rle, {2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}, 1024, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathIn(dir, "case.avi");
    WriteFileBytes(path, c.Avi.Build());
    TOpened avi(path);
    ASSERT_NE(avi.Frames, 0);
    ASSERT_FALSE(avi.Frame(0).empty()); // run-length frames build on the one before
    const Bytes f = avi.Frame(1);
    ASSERT_EQ(f.size(), 40 + c.PaletteBytes + c.ExpectedBits.size());
    EXPECT_EQ(Bytes(f.begin() + 40 + static_cast<std::ptrdiff_t>(c.PaletteBytes), f.end()), c.ExpectedBits);
    if (c.PaletteBytes) {
      TDibHeader h;
      ASSERT_TRUE(ReadDibHeader(f.data(), f.size(), h));
      EXPECT_EQ(h.BitCount, 8);
      // A table entry is four bytes in the order blue, green, red, zero, so red is 0, 0, 0xFF, 0.
      const auto red = f.begin() + 40 + 4 * c.RedIndex;
      EXPECT_EQ(Bytes(red, red + 4), (Bytes{0, 0, 0xFF, 0}));
    }
  }
}

TEST(AviFile, ReadsOpenDmlIndexAcrossAvixPart)
{
  const Bytes f0 = THandAvi().Frames[0], f1 = THandAvi().Frames[1];
  // Makes the whole file for given offsets and also returns where the index chunk and both frames
  // really ended up. The offsets have a fixed width, so their values do not change the layout.
  auto build = [&](uint64_t ixAt, uint32_t f0At, uint32_t f1At) {
    // The upper index has one entry: the 64-bit file position of the "ix00" chunk, that chunk's
    // full size (8 header, 24 fixed fields, 16 for two entries) and the two frames it covers.
    const Bytes indx = Cat({LE16(4), Bytes{0, 0}, LE32(1), Text("00db"), LE32(0), LE32(0), LE32(0),
                            LE32(static_cast<uint32_t>(ixAt)), LE32(0), LE32(8 + 24 + 16), LE32(2)});
    const Bytes hdrl = List("hdrl", Cat({Chunk("avih", Avih(200000, 2, 1, 2, 2)),
                                         List("strl", Cat({Chunk("strh", Strh("vids", "", 1, 5, 0, 2, 0, 2, 2)),
                                                           Chunk("strf", Bih(2, 2, 24, 0, 0)),
                                                           Chunk("indx", indx)}))}));
    // The base offset is 0, so the entries hold positions from the start of the file. They point
    // at the frame data, past the chunk header. The second size has its top bit set, yet the frame
    // must come back with 16 bytes, so that bit may not be taken as part of the size.
    const Bytes ix = Cat({LE16(2), Bytes{0, 1}, LE32(2), Text("00db"), LE32(0), LE32(0), LE32(0),
                          LE32(f0At), LE32(16), LE32(f1At), LE32(16 | 0x80000000u)});
    const Bytes movi = List("movi", Cat({Chunk("00db", f0), Chunk("ix00", ix)}));
    const Bytes riff1 = Cat({Text("AVI "), hdrl, movi});
    // The second frame lies in a RIFF part of its own. There is no idx1 chunk, so the reader can
    // reach this frame just by following the index in the first part.
    const Bytes avix = Cat({Text("AVIX"), List("movi", Chunk("00db", f1))});
    const Bytes file = Cat({Text("RIFF"), LE32(static_cast<uint32_t>(riff1.size())), riff1, Text("RIFF"),
                            LE32(static_cast<uint32_t>(avix.size())), avix});
    // The first 12 is "RIFF", size and "AVI "; the second is "LIST", size and "movi". The index
    // chunk follows the 8 + 16 bytes of frame 0. Frame 1 comes after the whole first part (8 +
    // riff1.size()), two more such 12-byte headers and its own chunk header.
    return std::make_tuple(file, 12 + hdrl.size() + 12 + 8 + 16, 12 + hdrl.size() + 12 + 8,
                           8 + riff1.size() + 12 + 12 + 8);
  };
  // A first pass with zero offsets tells the positions, and the second pass writes them in. The
  // equal sizes checked below show that the positions still hold.
  auto [draft, ixAt, f0At, f1At] = build(0, 0, 0);
  const Bytes file = std::get<0>(build(ixAt, static_cast<uint32_t>(f0At), static_cast<uint32_t>(f1At)));
  ASSERT_EQ(file.size(), draft.size());
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "odml.avi");
  WriteFileBytes(path, file);
  TOpened avi(path);
  ASSERT_EQ(AVIStreamLength(avi.Video), 2);
  // The later frame is asked for first, so reading does not depend on going through the parts in
  // order.
  const Bytes got1 = avi.Frame(1), got0 = avi.Frame(0);
  ASSERT_EQ(got1.size(), 56u);
  EXPECT_EQ(Bytes(got1.begin() + 40, got1.end()), f1);
  EXPECT_EQ(Bytes(got0.begin() + 40, got0.end()), f0);
}

TEST(AviFile, DamagedFilesFailTheCallWithoutCrashing)
{
  struct TCase {
    const char* Name;
    std::function<Bytes()> Make;
    // Damage shows at three levels: the file does not open; it opens and tells its length but
    // gives no decoder; or it can be decoded, perhaps with fewer frames. Length is compared only
    // where the file opens.
    bool Opens;
    bool FramesOpen;
    int Length;
  };
  // Turns a change to the fields into a function that builds a fresh file with just that change,
  // so no case inherits the damage of another.
  auto with = [](std::function<void(THandAvi&)> f) {
    return [f] {
      THandAvi a;
      f(a);
      return a.Build();
    };
  };
  // A cut at 60 bytes falls inside the "avih" data, which runs from 32 to 88. A colour table of
  // 256 entries would need 1024 bytes where 8 are given. With a bad second index entry one frame
  // is left, and a header claiming a million frames still gives the two that are there.
  const std::vector<TCase> cases = {
      {"cut in the header", [] { Bytes b = THandAvi().Build(); b.resize(60); return b; }, false, false, 0},
      {"header list larger than the file",
       [] {
         Bytes b = THandAvi().Build();
         // Bytes 16 to 19 are the size of the "hdrl" list, after the 12-byte RIFF header and
         // "LIST". Little-endian, they now read 0x7FFFFFF0.
         b[16] = 0xF0, b[17] = 0xFF, b[18] = 0xFF, b[19] = 0x7F;
         return b;
       },
       false, false, 0},
      {"not RIFF", [] { return Text("this is no AVI file at all"); }, false, false, 0},
      {"colour table beyond the format", with([](THandAvi& a) { a.Bits = 8; a.Colours = 256; a.Palette = Bytes(8); }),
       true, false, 2},
      {"absurd width", with([](THandAvi& a) { a.Width = 100000; }), true, false, 2},
      {"absurd height", with([](THandAvi& a) { a.Height = INT32_MIN; }), true, false, 2},
      {"more pixels than one frame may have",
       with([](THandAvi& a) { a.Width = 8192, a.Height = 4097; }), true, false, 2},
      {"index entry beyond the file", with([](THandAvi& a) { a.BadIndexOffset = 0x7FFFFFF0; }), true, true, 1},
      {"header claims a million frames", with([](THandAvi& a) { a.HeaderLength = 1000000; }), true, true, 2},
      {"zero scale", with([](THandAvi& a) { a.Scale = 0; }), true, true, 2},
      {"unknown codec", with([](THandAvi& a) { a.Compression = MakeFourCC('Z', 'Z', 'Z', 'Z'); }), true, false, 2},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathIn(dir, "bad.avi");
    WriteFileBytes(path, c.Make());
    TOpened avi(path);
    EXPECT_EQ(avi.OpenResult == AVIERR_OK, c.Opens);
    EXPECT_EQ(avi.Frames != 0, c.FramesOpen);
    if (c.Opens) {
      EXPECT_EQ(AVIStreamLength(avi.Video), c.Length);
    }
    if (avi.Frames) {
      EXPECT_FALSE(avi.Frame(0).empty());
    }
  }
  // A frame chunk too short for its picture.
  THandAvi shortFrame;
  // Both the chunk and its index entry say 4 bytes, where a 2 x 2 picture needs 16. Just this
  // frame fails; the one after it can still be read.
  shortFrame.Frames[0].resize(4);
  const std::string path = PathIn(dir, "short.avi");
  WriteFileBytes(path, shortFrame.Build());
  TOpened avi(path);
  EXPECT_TRUE(avi.Frame(0).empty());
  EXPECT_FALSE(avi.Frame(1).empty());
}

// Decoded frames are picture memory of the file being read.
TEST(AviFile, DecodedFramesCountAgainstThePictureBudget)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "budget.avi");
  WriteFileBytes(path, THandAvi().Build());
  TOpened avi(path);
  {
    // The reader was opened before this scope and is not handed the budget, so the charge goes to
    // the scope in force when the frame is decoded.
    TPictureBudgetScope budget(1 << 20);
    EXPECT_FALSE(avi.Frame(0).empty());
    EXPECT_GT(budget.Used(), 0);
  }
  // The bitmap takes 40 + 16 = 56 bytes. Frame 1 has not been asked for before, so a picture kept
  // from the first block cannot answer the call.
  TPictureBudgetScope budget(40); // less than one 2 x 2 bitmap
  EXPECT_TRUE(avi.Frame(1).empty());
}

TEST(AviFile, VideoDecodersChargeThePicturesTheyKeep)
{
  QTemporaryDir dir;
  // Only the bitmap header gets the new size and codec; the other headers still say 2 x 2 and the
  // frames stay 16 bytes of filler. That is enough, since these cases open a decoder and read no
  // frame.
  const auto fileOf = [&](const char* name, uint32_t compression, int32_t w, int32_t h) {
    THandAvi avi;
    avi.Compression = compression;
    avi.Width = w;
    avi.Height = h;
    const std::string path = PathIn(dir, name);
    WriteFileBytes(path, avi.Build());
    return path;
  };
  // 16 references of 8192 x 4096: more than any one file may take, refused before decoding.
  const std::string huge = fileOf("huge.avi", MakeFourCC('H', '2', '6', '4'), 8192, 4096);
  {
    TOpened avi(huge);
    ASSERT_EQ(avi.OpenResult, AVIERR_OK);
    // The file itself opens; it is the decoder that is refused.
    EXPECT_EQ(avi.Frames, PGETFRAME{});
  }
  // A high-definition stream opens and counts its pictures against the file's budget; with
  // too little left for them, it is refused.
  const std::string hd = fileOf("hd.avi", MakeFourCC('H', '2', '6', '4'), 1920, 1080);
  {
    // The scope has to be there before TOpened, whose constructor opens the decoder, and it
    // outlives the reader because locals are destroyed in reverse order.
    TPictureBudgetScope budget;
    TOpened avi(hd);
    EXPECT_NE(avi.Frames, PGETFRAME{});
    // At least 18 pictures of three bytes per pixel: 6,220,800 * 18 = 111,974,400 bytes.
    EXPECT_GE(budget.Used(), int64_t{1920} * 1080 * 3 * 18);
  }
  {
    // Room for ten such pictures, 62,208,000 bytes, which is below the amount the block above
    // requires.
    TPictureBudgetScope budget(int64_t{1920} * 1080 * 3 * 10);
    TOpened avi(hd);
    EXPECT_EQ(avi.Frames, PGETFRAME{});
  }
}

TEST(AviFile, ManyOpenFilesShareAFewDescriptors)
{
  // Counts the open descriptors of this process through its /proc directory. QDir::System adds the
  // entries that do not lead to regular files.
  const auto descriptors = [] {
    return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size();
  };
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "many.avi");
  WriteFileBytes(path, THandAvi().Build());
  const auto before = descriptors();
  std::vector<std::unique_ptr<TOpened>> opened;
  for (int i = 0; i < 300; ++i) {
    opened.push_back(std::make_unique<TOpened>(path));
    ASSERT_EQ(opened.back()->OpenResult, AVIERR_OK);
  }
  // Three hundred open readers may add at most 40 descriptors, so most of them have to be without
  // one at this point.
  EXPECT_LE(descriptors() - before, 40);
  // Every one still reads its frames, the first ones opening their file again.
  const Bytes frame = opened.back()->Frame(1);
  // Without this check the comparisons below would also hold if every read failed and gave an
  // empty result.
  ASSERT_FALSE(frame.empty());
  for (const auto& avi : opened)
    ASSERT_EQ(avi->Frame(1), frame);
  EXPECT_LE(descriptors() - before, 40);

  // A file replaced under a closed reader is not read as if it were the same.
  const std::string other = PathIn(dir, "other.avi");
  WriteFileBytes(other, THandAvi().Build());
  // The new file has the same bytes and size as the old one, so content cannot tell them apart. A
  // descriptor that is still open would go on reading the old file after the rename.
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  // The first reader was used first in the loop above, with 299 others after it, so its descriptor
  // has been given up. Frame 0 is new to it, which forces a real read.
  EXPECT_TRUE(opened.front()->Frame(0).empty());
  opened.clear();
  // Once the readers are gone, not one descriptor may be left over.
  EXPECT_EQ(descriptors(), before);
}

TEST(AviFile, WaveFileOpensAsOneAudioStream)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "s.wav");
  WriteFileBytes(path, MakeWav(8000, 1000, true, true)); // 18-byte format and a LIST first
  PAVIFILE f = 0;
  ASSERT_EQ(AVIFileOpen(&f, path, OF_READ | OF_SHARE_DENY_NONE), AVIERR_OK);
  PAVISTREAM s = 0;
  ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeAUDIO, 0), AVIERR_OK);
  TAVIStreamInfo info;
  ASSERT_EQ(AVIStreamInfo(s, &info), AVIERR_OK);
  // One sample is 2 bytes and a second takes 16000 of them, so Rate / Scale gives the 8000 samples
  // per second.
  EXPECT_EQ(info.Scale, 2u);
  EXPECT_EQ(info.Rate, 16000u);
  EXPECT_EQ(info.Length, 1000u);
  int32_t bytes = 0, samples = 0;
  // A null buffer with a count of -1 asks for the size of everything from the position on: 1000
  // samples of 2 bytes.
  EXPECT_EQ(AVIStreamRead(s, 0, -1, nullptr, 0, &bytes, &samples), AVIERR_OK);
  EXPECT_EQ(bytes, 2000);
  Bytes data(100);
  // The buffer has room for all 50 samples, so the end of the stream is what limits this read.
  EXPECT_EQ(AVIStreamRead(s, 990, 50, data.data(), 100, &bytes, &samples), AVIERR_OK);
  EXPECT_EQ(samples, 10); // only ten samples are left
  EXPECT_EQ(AVIStreamRead(s, 1000, 1, data.data(), 100, &bytes, &samples), AVIERR_NODATA);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

// Every encoder: the file we write plays elsewhere (ffprobe, libavformat) and reads back here
// with the frames, the sound placed at its start frame in one chunk, and the display text.
TEST(AviFile, WrittenFilesPlayElsewhereAndReadBack)
{
  QTemporaryDir dir;
  const std::string wav = PathIn(dir, "a.wav");
  WriteFileBytes(wav, MakeWav(8000, 12000));
  const auto encoders = AviAvailableEncoders();
  // A build that lacks an encoder stops here, where the loop would otherwise just test fewer.
  ASSERT_EQ(encoders.size(), 6u);
  for (const auto& enc : encoders) {
    SCOPED_TRACE(enc.Name);
    const std::string path = PathIn(dir, "out.avi");
    // The sound has 12000 samples, 1.5 seconds, and is placed at video frame 30, well after the 12
    // pictures end.
    ASSERT_EQ(WriteTestAvi(path, 64, 48, 12, 15, enc.Handler, wav, 30, "Hello\r\nWorld"), AVIERR_OK);

    const TProbe p = Probe(path);
    EXPECT_EQ(p.Width, 64);
    EXPECT_EQ(p.Height, 48);
    EXPECT_EQ(p.VideoFrames, 12);
    EXPECT_DOUBLE_EQ(p.FrameRate, 15.0);
    EXPECT_TRUE(p.HasAudio);
    EXPECT_NEAR(p.AudioStart, 2.0, 0.001); // start frame 30 at 15 frames per second
    EXPECT_EQ(CountPacketsWithLibavformat(path), 12);

    TOpened avi(path);
    ASSERT_NE(avi.Frames, 0);
    EXPECT_EQ(AVIStreamLength(avi.Video), 12);
    // These two have to give back the exact colours; the other encoders may be off by 24 per
    // channel.
    const bool lossless = enc.Handler == MakeFourCC('D', 'I', 'B', ' ') ||
                          enc.Handler == MakeFourCC('Z', 'M', 'B', 'V');
    // Red is 20 times the frame number, so these frames have 0, 140, 60 and 220. A picture left
    // over from the previous request is therefore beyond the tolerance.
    for (int k : {0, 7, 3, 11}) { // forwards and back again
      SCOPED_TRACE(k);
      const Bytes f = avi.Frame(k);
      ASSERT_FALSE(f.empty());
      const Bytes want = MakeFrame24(64, 48, k);
      TDibHeader h;
      ASSERT_TRUE(ReadDibHeader(f.data(), f.size(), h));
      if (h.BitCount != 24)
        continue; // 16-bit output is checked by the other readers above
      // One point in the upper left and one in the lower right quarter, both well away from the
      // colour edges at x = 32 and y = 24, where lossy coders blur.
      for (auto [x, y] : {std::pair{8, 8}, {56, 40}}) {
        const auto a = Pixel24(f, x, y), b = Pixel24(want, x, y);
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)], lossless ? 0 : 24);
      }
    }
    PAVISTREAM audio = 0;
    ASSERT_EQ(AVIFileGetStream(avi.File, &audio, streamtypeAUDIO, 0), AVIERR_OK);
    // Counted in samples: 30 frames / 15 per second * 8000 = 16000.
    EXPECT_EQ(AVIStreamStart(audio), 16000);
    EXPECT_EQ(AVIStreamLength(audio), 12000);
    AVIStreamRelease(audio);
    char buf[32000];
    int32_t size = sizeof buf;
    ASSERT_EQ(AVIFileReadData(avi.File, MakeFourCC('D', 'I', 'S', 'P'), buf, &size), AVIERR_OK);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(size)), std::string("\1\0\0\0Hello\r\nWorld", 16));

    TAviReader reader;
    ASSERT_EQ(reader.Open(OpenAviFileSource(path)), AVIERR_OK);
    ASSERT_EQ(reader.Streams().size(), 2u);
    ASSERT_EQ(reader.Streams()[1].Chunks.size(), 1u); // all the sound in one chunk
    // 12000 samples of 2 bytes.
    EXPECT_EQ(reader.Streams()[1].Chunks[0].Size, 24000u);
  }
}

TEST(AviFile, WriteFailuresLeaveNoFile)
{
  QTemporaryDir dir;
  PAVIFILE f = 0;
  // The directory does not exist, so opening fails at once and the handle stays 0.
  EXPECT_EQ(AVIFileOpen(&f, PathIn(dir, "missing/x.avi"), OF_CREATE | OF_WRITE), AVIERR_FILEOPEN);
  EXPECT_EQ(f, 0);
  const std::string path = PathIn(dir, "x.avi");
  ASSERT_EQ(AVIFileOpen(&f, path, OF_CREATE | OF_WRITE), AVIERR_OK);
  TAVIStreamInfo info;
  info.Type = streamtypeVIDEO;
  info.Scale = 1;
  info.Rate = 10;
  PAVISTREAM raw = 0, comp = 0;
  ASSERT_EQ(AVIFileCreateStream(f, &raw, info), AVIERR_OK);
  TAVICompressOptions o;
  o.Handler = MakeFourCC('n', 'o', 'p', 'e');
  EXPECT_EQ(AVIMakeCompressedStream(&comp, raw, &o), AVIERR_NOCOMPRESSOR);
  o.Handler = MakeFourCC('M', 'J', 'P', 'G');
  ASSERT_EQ(AVIMakeCompressedStream(&comp, raw, &o), AVIERR_OK);
  const Bytes a = MakeFrame24(16, 16, 0), b = MakeFrame24(32, 16, 0);
  EXPECT_EQ(AVIStreamSetFormat(comp, 0, a.data(), 40), AVIERR_OK);
  // A 16 x 16 picture takes 16 rows of 48 bytes, 768 in all, so 10 bytes are refused.
  EXPECT_EQ(AVIStreamWrite(comp, 0, 1, a.data() + 40, 10, 0, nullptr, nullptr), AVIERR_BADSIZE);
  EXPECT_EQ(AVIStreamSetFormat(comp, 0, b.data(), 40), AVIERR_UNSUPPORTED); // size changed
  // Position 0 is still free in the raw stream, as the refused write above took no place there.
  // The second write to the same position is turned down.
  EXPECT_EQ(AVIStreamWrite(raw, 0, 1, a.data(), 4, 0, nullptr, nullptr), AVIERR_OK);
  EXPECT_EQ(AVIStreamWrite(raw, 0, 1, a.data(), 4, 0, nullptr, nullptr), AVIERR_UNSUPPORTED);
  AVIStreamRelease(comp);
  AVIStreamRelease(raw);
  // Nothing lands at the path until the file is released, and no temporary is left behind.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  AVIFileRelease(f);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
  // Counting the files in the directory shows that the finished file is the only one there.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// The headers are written when the file closes, into room left for them at the first sample;
// a stream or data chunk added or changed after the samples moves the frames (several
// megabytes: the move goes by blocks, both ways). The file is the same whatever the order.
TEST(AviFile, HeadersChangedAfterTheSamplesGiveTheSameFile)
{
  QTemporaryDir dir;
  const int w = 1000, h = 600;
  TAVIStreamInfo video;
  video.Type = streamtypeVIDEO;
  video.Scale = 1;
  video.Rate = 10;
  video.Frame = {0, 0, w, h};
  TAVIStreamInfo audio;
  audio.Type = streamtypeAUDIO;
  audio.Scale = 1;
  audio.Rate = 8000;
  audio.SampleSize = 2;
  audio.Start = 4000;
  const Bytes videoFormat = Bih(w, h, 24, 0, 0);
  const Bytes audioFormat = Cat({LE16(1), LE16(1), LE32(8000), LE32(16000), LE16(2), LE16(16)});
  std::vector<Bytes> frames;
  for (int k = 0; k < 3; ++k) {
    // Each frame is 600 rows of 3000 bytes, 1.8 million in all.
    Bytes f(DibStride(w, 24) * h);
    // Without the i / 4099 term the pattern would repeat every 251 bytes, and a block moved by a
    // multiple of that would look right. The k term makes the frames differ from each other.
    for (std::size_t i = 0; i < f.size(); ++i)
      f[i] = static_cast<uint8_t>((i * 31 + static_cast<std::size_t>(k) * 7 + i / 4099) % 251);
    frames.push_back(std::move(f));
  }
  const Bytes sound(3001, 0x5A); // odd: the chunk has a pad byte
  const Bytes text = Cat({LE32(1), Text("Comment")});
  const Bytes longText = Cat({LE32(1), Text(std::string(5000, 'x'))});
  const FOURCC disp = MakeFourCC('D', 'I', 'S', 'P');

  enum TStep { AddVideo, AddAudio, Frames, Sound, Disp, LongDisp };
  // Runs the steps in the given order on a new writer and returns the bytes of the finished file.
  // Frames and Sound write to streams 0 and 1 by number, so AddVideo has to come before AddAudio,
  // and each stream before its samples.
  auto write = [&](const std::string& path, const std::vector<TStep>& steps) {
    TAviWriter writer(path);
    int index = 0;
    for (TStep step : steps) {
      switch (step) {
      case AddVideo:
        EXPECT_EQ(writer.AddStream(video, index), AVIERR_OK);
        EXPECT_EQ(writer.SetFormat(index, videoFormat.data(), videoFormat.size()), AVIERR_OK);
        break;
      case AddAudio:
        EXPECT_EQ(writer.AddStream(audio, index), AVIERR_OK);
        EXPECT_EQ(writer.SetFormat(index, audioFormat.data(), audioFormat.size()), AVIERR_OK);
        break;
      case Frames:
        // Position -1 puts a frame after the last one: the three writes become three chunks in
        // order, as checked below.
        for (const Bytes& f : frames)
          EXPECT_EQ(writer.Write(0, -1, 1, f.data(), f.size(), AVIIF_KEYFRAME, nullptr), AVIERR_OK);
        break;
      case Sound:
        EXPECT_EQ(writer.Write(1, -1, 0, sound.data(), sound.size(), AVIIF_KEYFRAME, nullptr),
                  AVIERR_OK);
        break;
      case Disp:
        EXPECT_EQ(writer.WriteData(disp, text.data(), text.size()), AVIERR_OK);
        break;
      case LongDisp:
        EXPECT_EQ(writer.WriteData(disp, longText.data(), longText.size()), AVIERR_OK);
        break;
      }
    }
    EXPECT_EQ(writer.Finish(), AVIERR_OK);
    return ReadFileBytes(path);
  };

  // Here all headers are known before the first sample. The result is the model for the other
  // orders.
  const Bytes want = write(PathIn(dir, "first.avi"), {AddVideo, AddAudio, Disp, Frames, Sound});
  TAviReader reader;
  ASSERT_EQ(reader.Open(OpenAviFileSource(PathIn(dir, "first.avi"))), AVIERR_OK);
  ASSERT_EQ(reader.Streams().size(), 2u);
  ASSERT_EQ(reader.Streams()[0].Chunks.size(), 3u);
  Bytes second(frames[1].size());
  // Equal files could still be equally wrong, so the middle frame of the model is compared with
  // its source first.
  ASSERT_TRUE(reader.ReadAt(reader.Streams()[0].Chunks[1].Offset, second.data(), second.size()));
  EXPECT_EQ(second, frames[1]);

  // In the last case the frames are written behind a data chunk of 5004 bytes, which a second one
  // of the same kind then replaces with 11. The file has to match the model, which never had the
  // long text.
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
  } cases[] = {
      {"data chunk after the samples", {AddVideo, AddAudio, Frames, Sound, Disp}},
      {"sound stream after the frames", {AddVideo, Disp, Frames, AddAudio, Sound}},
      {"data chunk shorter after the samples", {AddVideo, AddAudio, LongDisp, Frames, Sound, Disp}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(write(PathIn(dir, "later.avi"), c.Steps) == want);
  }

  // A writer dropped half way leaves the file it was to replace as it was, and nothing else.
  const std::string old = PathIn(dir, "first.avi");
  {
    // Finish is not called, so leaving the block destroys a writer that has samples but no
    // finished file.
    TAviWriter writer(old);
    int index = 0;
    ASSERT_EQ(writer.AddStream(video, index), AVIERR_OK);
    ASSERT_EQ(writer.SetFormat(index, videoFormat.data(), videoFormat.size()), AVIERR_OK);
    ASSERT_EQ(writer.Write(0, -1, 1, frames[2].data(), frames[2].size(), 0, nullptr), AVIERR_OK);
  }
  EXPECT_TRUE(ReadFileBytes(old) == want);
  // Just first.avi and later.avi. Hidden files are listed too, so a temporary file with a leading
  // dot would be counted.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(AviFile, SaveOptionsAskTheInstalledHandler)
{
  QTemporaryDir dir;
  PAVIFILE f = 0;
  ASSERT_EQ(AVIFileOpen(&f, PathIn(dir, "o.avi"), OF_CREATE | OF_WRITE), AVIERR_OK);
  TAVIStreamInfo info;
  info.Type = streamtypeVIDEO;
  info.Frame = {0, 0, 320, 200};
  PAVISTREAM s = 0;
  ASSERT_EQ(AVIFileCreateStream(f, &s, info), AVIERR_OK);
  TAVICompressOptions o;
  TAVICompressOptions* list[] = {&o};

  EXPECT_TRUE(AVISaveOptions(0, 0, 1, &s, list)); // nobody to ask: kept as given
  EXPECT_EQ(o.Handler, 0u);

  TRecordingAviSaveOptions rec;
  // The handler is kept as a pointer, so an answer set afterwards still counts. The request it
  // records carries the stream's own data, here the width of 320, and the encoders to choose from.
  SetAviSaveOptionsHandler(&rec);
  rec.Answer.Handler = MakeFourCC('c', 'v', 'i', 'd');
  EXPECT_TRUE(AVISaveOptions(0, 0, 1, &s, list));
  EXPECT_EQ(o.Handler, MakeFourCC('c', 'v', 'i', 'd'));
  ASSERT_EQ(rec.Requests.size(), 1u);
  EXPECT_EQ(rec.Requests[0].Stream.Frame.Right, 320);
  EXPECT_FALSE(rec.Requests[0].Encoders.empty());
  // A cancelled request makes the call return false, which tells the caller not to save.
  rec.Cancel = true;
  EXPECT_FALSE(AVISaveOptions(0, 0, 1, &s, list));
  // The handler is a local object, so it has to be taken out before the test ends, or later calls
  // would go through a dangling pointer.
  SetAviSaveOptionsHandler(nullptr);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

TEST(AviFile, LibraryBindingHasAnUnavailablePath)
{
  const TAviLibrary* lib = LoadAviLibrary();
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->FileOpen, &AVIFileOpen);
  EXPECT_EQ(lib->SaveOptions, &AVISaveOptions);
  // The switch stays on until it is turned off again; left on, it would make later loads in this
  // process fail as well.
  SetAviBackendFailure(true);
  EXPECT_EQ(LoadAviLibrary(), nullptr);
  SetAviBackendFailure(false);
  EXPECT_NE(LoadAviLibrary(), nullptr);
}

// Files made by the ffmpeg program with the codecs a user's AVIs may carry.
TEST(AviFile, DecodesFilesOfOtherWriters)
{
  QTemporaryDir dir;
  struct TCase {
    const char* Name;
    QStringList Args;
    int Width;
  };
  // A row of 34 pixels takes 102 bytes and is padded to 104, while 32 pixels give 96 and need no
  // padding. The raw case therefore tests that padded rows are read correctly.
  const std::vector<TCase> cases = {
      {"raw, rows padded", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 34},
      {"ms video 1", {"-c:v", "msvideo1"}, 32},
      {"cinepak", {"-c:v", "cinepak"}, 32},
      {"mjpeg", {"-c:v", "mjpeg", "-q:v", "2"}, 32},
      {"mpeg-4", {"-c:v", "mpeg4", "-q:v", "2"}, 32},
      {"ms mpeg-4", {"-c:v", "msmpeg4", "-q:v", "2"}, 32},
      {"zmbv", {"-c:v", "zmbv", "-pix_fmt", "bgr0"}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathIn(dir, "other.avi");
    bool ok = false;
    // ffmpeg applies options to the file named after them, so the codec arguments stand between
    // the input and the output path. With -y the file of the previous case is overwritten without
    // a question.
    RunProgram("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QString("color=c=0x3366CC:s=%1x24:r=10").arg(c.Width),
                                     "-frames:v", "5"} +
                             c.Args + QStringList{QString::fromStdString(path)},
               &ok);
    ASSERT_TRUE(ok);
    TOpened avi(path);
    ASSERT_NE(avi.Frames, 0);
    EXPECT_EQ(AVIStreamLength(avi.Video), 5);
    for (int k = 0; k < 5; ++k) {
      const Bytes f = avi.Frame(k);
      ASSERT_FALSE(f.empty());
      TDibHeader h;
      ASSERT_TRUE(ReadDibHeader(f.data(), f.size(), h));
      EXPECT_EQ(h.Width, c.Width);
      EXPECT_EQ(h.Height, 24);
      // Other depths are checked for size only, since Pixel24 reads three bytes per pixel. The
      // colour 0x3366CC is red, green, blue, and the bitmap holds it the other way round, so 0xCC
      // comes first.
      if (h.BitCount == 24) {
        const auto px = Pixel24(f, 5, 5);
        EXPECT_NEAR(px[0], 0xCC, 12);
        EXPECT_NEAR(px[1], 0x66, 12);
        EXPECT_NEAR(px[2], 0x33, 12);
      }
    }
  }
}
