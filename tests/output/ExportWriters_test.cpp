// The export writers: every file they write is read back by an independent reader (giflib,
// ImageMagick, ffprobe and ffmpeg), and a cancelled or failed export leaves the folder as it was.

#include "output/ExportWriters.h"

#include "engine/codecs/AviAccess.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/GifTest_support.h"
#include "engine/codecs/JpgImg.h"
#include "output/RawAvi_support.h"
#include "platform/Avi_support.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace vm {
namespace {

using vmtest::Bytes;

// A w x h 8-bit picture over a small palette whose pixel (x, y) is index(x, y).
std::unique_ptr<TSetOfBitmapsItem> Paletted(int w, int h, const std::vector<TColor>& palette,
                                            const std::function<int(int, int)>& index)
{
  auto item = std::make_unique<TSetOfBitmapsItem>();
  TBitmap& b = *item->Bitmap;
  b.SetPixelFormat(pf8bit);
  b.SetPalette(palette);
  b.SetSize(w, h);
  // The index is cut to one byte and nothing checks it against the palette, so callers keep it in
  // range themselves, as (x + y) % 4 does for a palette of four colours.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.ScanLine(y)[x] = static_cast<uint8_t>(index(x, y));
  return item;
}

// A 24-bit picture whose pixels tell their place and the image.
std::unique_ptr<TSetOfBitmapsItem> Rgb(int w, int h, int k)
{
  auto item = std::make_unique<TSetOfBitmapsItem>();
  TBitmap& b = *item->Bitmap;
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, h);
  // The casts wrap modulo 256 instead of clamping: at x = 15 with k = 2 the red is 15 * 20 + 2 *
  // 50 = 400, stored as 144. Wrapped values do no harm, because the tests compare with the
  // bitmap's own pixels and not with the formula.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 RGB(static_cast<uint8_t>(x * 20 + k * 50), static_cast<uint8_t>(y * 30),
                     static_cast<uint8_t>(200 - k * 60)));
  return item;
}

// The folder's files and their bytes.
std::map<std::string, Bytes> Snapshot(const QTemporaryDir& dir)
{
  // The map is sorted by name, so two snapshots compare equal whatever order the folder was listed
  // in. Hidden files are included so that a temporary with a leading dot would show up too;
  // subfolders are not looked at.
  std::map<std::string, Bytes> files;
  for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
    files[name.toStdString()] = vmtest::ReadFileBytes(dir.filePath(name).toStdString());
  return files;
}

// ImageMagick's reading of a picture file as top-down RGB bytes.
Bytes MagickRgb(const std::string& path)
{
  bool ok = false;
  // Raw "rgb:" output has no header, and the depth of 8 fixes one byte per channel, so a w x h
  // picture gives exactly w * h * 3 bytes. A 9 x 5 picture gives 135.
  const std::string out =
      vmtest::RunProgram(QStringLiteral("convert"),
                         {QString::fromStdString(path), QStringLiteral("-depth"),
                          QStringLiteral("8"), QStringLiteral("rgb:-")},
                         &ok);
  // This has to be an EXPECT: the ASSERT macros return without a value and so can't be used in a
  // function that returns one. The caller then compares whatever output there was.
  EXPECT_TRUE(ok) << "ImageMagick could not read " << path;
  return Bytes(out.begin(), out.end());
}

// Gives the same layout as MagickRgb, rows from the top and red first, so the two can be compared
// directly. A TColor keeps red in its lowest byte and blue in the third, hence the order of the
// shifts.
Bytes RgbOf(const TBitmap& b)
{
  Bytes out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Pixel(x, y);
      out.insert(out.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                             static_cast<uint8_t>((c >> 16) & 0xFF)});
    }
  return out;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own. The file counts and snapshots below depend on that.
class ExportWritersTest : public testing::Test {
protected:
  std::string Path(const char* name) const { return vmtest::PathIn(Dir, name); }
  QTemporaryDir Dir;
  vmtest::TRawAviScope Raw; // uncompressed frames
};

TEST(ExportNames, NumberedNamesRatesAndQuality)
{
  // The last two arguments are the image's number, from 1, and the total. One image gets no
  // number. With more, the number is padded to three digits, and a longer one such as 1234 is kept
  // whole.
  EXPECT_EQ(NumberedFileName("dir/film", ".bmp", 1, 1), "dir/film.bmp");
  EXPECT_EQ(NumberedFileName("dir/film", ".bmp", 1, 2), "dir/film_001.bmp");
  EXPECT_EQ(NumberedFileName("dir/film", ".bmp", 2, 2), "dir/film_002.bmp");
  EXPECT_EQ(NumberedFileName("film", ".jpg", 1234, 2000), "film_1234.jpg");
  // Only a dot in the last part of the path starts an extension; the one in the folder name "a.b"
  // must survive in both cases.
  EXPECT_EQ(FileNameBase("a.b/film.gif"), "a.b/film");
  EXPECT_EQ(FileNameBase("a.b/film"), "a.b/film");
  // The rows for 8 and 80 both come to 12.5 and expect 12, so an exact half goes to the even
  // neighbour, not upwards. 250 gives 0.4, which would round to 0 and is raised to 1.
  struct Rate {
    int32_t In, Out;
  };
  // Round(100 / delay), 100 for none, and never 0 (a delay above 200 hundredths).
  for (const Rate r : {Rate{7, 14}, Rate{0, 100}, Rate{10, 10}, Rate{8, 12}, Rate{250, 1}})
    EXPECT_EQ(AviRateOfDelay(r.In), r.Out) << r.In;
  // Round(1000 / interval), 20 for none, never 0 (an interval above 2000 ms).
  for (const Rate r : {Rate{50, 20}, Rate{0, 20}, Rate{3000, 1}, Rate{80, 12}})
    EXPECT_EQ(AviRateOfInterval(r.In), r.Out) << r.In;
  // The control runs against the quality: the result is 101 less the position, so 25 gives 76 and
  // position 1 gives the best quality, 100.
  for (const Rate r : {Rate{25, 76}, Rate{1, 100}, Rate{76, 25}})
    EXPECT_EQ(JpegQualityOf(r.In), r.Out) << r.In;
}

// ---- GIF ----------------------------------------------------------------------------------

// Three images with their own palettes (a local table each), positions, delays, disposals,
// interlacing and transparency.
TEST_F(ExportWritersTest, GifDecodesInGiflibToTheSameFramesDelaysDisposalsAndLoop)
{
  const std::vector<TColor> pal1 = {clBlack, clRed, clLime, clBlue};
  // Fuchsia is here twice, at 1 and 3, so the same picture can be stored with different indices.
  // That is why the frames are compared by colour further down.
  const std::vector<TColor> pal2 = {clWhite, clFuchsia, clYellow, clFuchsia, clNavy};
  TSetOfBitmaps list;
  list.Add(Paletted(12, 10, pal1, [](int x, int y) { return (x + y) % 4; }));
  list.Add(Paletted(6, 12, pal2, [](int x, int y) { return (x * y) % 5; }));
  list.Add(Paletted(5, 4, pal1, [](int x, int) { return x % 2; }));
  list[0]->Delay = 7;
  list[1]->Delay = 30;
  list[1]->Left = 4;
  list[1]->Top = 2;
  list[1]->Disposal = 2;
  // With 12 rows each of the four interlace passes has lines to carry (0 and 8, then 4, then 2, 6
  // and 10, then the odd ones), so a wrong row order would show in the pixel comparison.
  list[1]->SetInterlaced(true);
  list[1]->Transparent = 1;
  list[1]->Bitmap->SetTransparentColor(clFuchsia);
  list[2]->Delay = 2;
  list[2]->Left = 1;
  list[2]->Top = 5;
  list[2]->Disposal = 3;
  TGifExportOptions options;
  options.LocalPalettes = true;
  options.Comment.Add("first line");
  options.Comment.Add("second");
  TGifFile gif;
  ASSERT_EQ(AssembleGifFile(list, options, gif, {}), TGifAssembly::Done);
  ASSERT_TRUE(gif.SaveToFile(Path("film.gif")));

  const vmtest::RefGif ref = vmtest::DecodeWithGiflib(vmtest::ReadFileBytes(Path("film.gif")));
  ASSERT_EQ(ref.Frames.size(), 3u);
  // In a GIF's loop block 0 means repeat without end. The options above leave the repeat settings
  // at their defaults.
  EXPECT_EQ(ref.LoopCount, 0);
  ASSERT_EQ(ref.Comments.size(), 1u);
  // The two comment lines end up in one GIF comment, each closed by CR LF, the last one included.
  EXPECT_EQ(ref.Comments[0], "first line\r\nsecond\r\n");
  struct Expect {
    int Left, Top, Delay, Disposal;
    bool Transparent, Interlaced;
  };
  // The first image sets neither place nor disposal, so its row also pins the defaults: 0, 0 and
  // disposal 0.
  const Expect expected[] = {
      {0, 0, 7, 0, false, false}, {4, 2, 30, 2, true, true}, {1, 5, 2, 3, false, false}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const vmtest::RefFrame& f = ref.Frames[static_cast<std::size_t>(i)];
    EXPECT_EQ(f.Left, expected[i].Left);
    EXPECT_EQ(f.Top, expected[i].Top);
    EXPECT_EQ(f.Delay, expected[i].Delay);
    EXPECT_EQ(f.Disposal, expected[i].Disposal);
    EXPECT_EQ(f.Interlaced, expected[i].Interlaced);
    // The pixels, through whichever colour table the frame uses.
    const TBitmap& b = *list[i]->Bitmap;
    ASSERT_EQ(f.Width, b.Width());
    ASSERT_EQ(f.Height, b.Height());
    const auto& table = f.HasLocalTable ? f.LocalTable : ref.GlobalTable;
    const auto colour = [&](int index) {
      // at() throws on an index beyond the table, so a bad index fails the test instead of reading
      // stray memory.
      const auto& c = table.at(static_cast<std::size_t>(index));
      return RGB(c[0], c[1], c[2]);
    };
    int differ = 0;
    // Mismatches are added up and checked once, so a broken frame gives one failure with a count
    // and not one message per pixel. The mask leaves only the three colour bytes of the TColor.
    for (int y = 0; y < f.Height; ++y)
      for (int x = 0; x < f.Width; ++x)
        differ += colour(f.Pixels[static_cast<std::size_t>(y * f.Width + x)]) !=
                  (b.Pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
    // A negative index stands for no transparency. This must be an ASSERT, since the index is
    // looked up in the colour table next.
    ASSERT_EQ(f.TransparentIndex >= 0, expected[i].Transparent);
    if (expected[i].Transparent) {
      EXPECT_EQ(colour(f.TransparentIndex), clFuchsia);
    }
  }

  // The window's list takes the GIF's pictures with their transparent colours.
  TakeGifFrames(list, gif);
  EXPECT_EQ(list[1]->Bitmap->TransparentColor() & 0xFFFFFF, clFuchsia);
}

// One global table made from a palette that holds the key colour twice: worked out by hand,
// the table is the palette (5 entries, rounded up to 8), and the key's last entry is 3.
TEST_F(ExportWritersTest, GifTransparentIndexIsTheKeysLastEntry)
{
  const std::vector<TColor> pal = {clWhite, clFuchsia, clYellow, clFuchsia, clNavy};
  TSetOfBitmaps list;
  // The index is x, so each row reads white, fuchsia, yellow, fuchsia and uses both entries of the
  // doubled colour.
  list.Add(Paletted(4, 2, pal, [](int x, int) { return x; }));
  list[0]->Transparent = 1;
  list[0]->Bitmap->SetTransparentColor(clFuchsia);
  TGifFile gif;
  ASSERT_EQ(AssembleGifFile(list, {}, gif, {}), TGifAssembly::Done);
  const Bytes bytes = vmtest::Save(gif);
  const vmtest::RefGif ref = vmtest::DecodeWithGiflib(bytes);
  ASSERT_EQ(ref.Frames.size(), 1u);
  // A GIF frame can name just one transparent index. Pixel 1 was drawn with index 1 and so has to
  // be moved to 3; left as it was, it would show as solid fuchsia.
  EXPECT_EQ(ref.Frames[0].TransparentIndex, 3);
  EXPECT_EQ(ref.GlobalTable.size(), 8u);
  // Both fuchsia pixels carry the index that is transparent.
  EXPECT_EQ(ref.Frames[0].Pixels[1], 3);
  EXPECT_EQ(ref.Frames[0].Pixels[3], 3);
}

TEST_F(ExportWritersTest, GifOfOneImageHasNoLoopAndRepeatCountsAreWritten)
{
  const std::vector<TColor> pal = {clBlack, clWhite};
  TGifExportOptions options;
  options.RepeatForever = false;
  options.RepeatCount = 5;
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    TSetOfBitmaps list;
    for (int i = 0; i < count; ++i)
      list.Add(Paletted(4, 4, pal, [i](int x, int) { return (x + i) % 2; }));
    TGifFile gif;
    ASSERT_EQ(AssembleGifFile(list, options, gif, {}), TGifAssembly::Done);
    ASSERT_TRUE(gif.SaveToFile(Path("loop.gif")));
    const vmtest::RefGif ref = vmtest::DecodeWithGiflib(vmtest::ReadFileBytes(Path("loop.gif")));
    // -1 is the reader's value for a file without a loop block. A single image gets none even
    // though a repeat count of 5 was asked for; two images carry the 5.
    EXPECT_EQ(ref.LoopCount, count == 1 ? -1 : 5);
  }
  // Looping off: no block.
  options.Looping = false;
  TSetOfBitmaps two;
  two.Add(Paletted(4, 4, pal, [](int, int) { return 0; }));
  two.Add(Paletted(4, 4, pal, [](int, int) { return 1; }));
  TGifFile gif;
  ASSERT_EQ(AssembleGifFile(two, options, gif, {}), TGifAssembly::Done);
  EXPECT_EQ(vmtest::DecodeWithGiflib(vmtest::Save(gif)).LoopCount, -1);
}

TEST_F(ExportWritersTest, GifRefusesEmptyAndNotPalettedListsAndStopsOnCancel)
{
  TGifFile gif;
  TSetOfBitmaps list;
  EXPECT_EQ(AssembleGifFile(list, {}, gif, {}), TGifAssembly::Empty);
  list.Add(Paletted(4, 4, {clBlack, clWhite}, [](int x, int) { return x % 2; }));
  list.Add(Rgb(4, 4, 0));
  // One 24-bit picture is enough to refuse the whole list, and the paletted picture before it must
  // not stay behind in the GIF.
  EXPECT_EQ(AssembleGifFile(list, {}, gif, {}), TGifAssembly::NotPaletted);
  EXPECT_EQ(gif.FrameCount(), 0);

  TSetOfBitmaps three;
  for (int i = 0; i < 3; ++i)
    three.Add(Paletted(4, 4, {clBlack, clWhite}, [](int x, int) { return x % 2; }));
  CancelRequested = 1; // left from an earlier job: cleared at the start
  const TGifAssembly result = AssembleGifFile(three, {}, gif, [](int32_t done, int32_t) {
    if (done == 1)
      CancelRequested = 1;
  });
  EXPECT_EQ(result, TGifAssembly::Cancelled);
  // The frames taken in before the cancel are dropped as well, so the caller never holds part of
  // an animation.
  EXPECT_EQ(gif.FrameCount(), 0);
}

// ---- Numbered BMP and JPEG ----------------------------------------------------------------

TEST_F(ExportWritersTest, BmpFilesAreNumberedFromTwoImagesAndReadBackInImageMagick)
{
  TSetOfBitmaps one;
  one.Add(Rgb(9, 5, 0));
  ASSERT_TRUE(WriteBmpFiles(one, Path("film"), {}));
  EXPECT_EQ(Snapshot(Dir).size(), 1u);
  // Rows in a BMP are padded to a multiple of four bytes. Nine 24-bit pixels take 27 and are
  // padded to 28, so a writer that left out the padding would skew the picture here.
  EXPECT_EQ(MagickRgb(Path("film.bmp")), RgbOf(*one[0]->Bitmap));

  TSetOfBitmaps two;
  two.Add(Rgb(9, 5, 1));
  // Each image becomes a file of its own, so unlike the GIF a list may mix 24-bit and paletted
  // pictures. The comparison goes through the palette to the colours.
  two.Add(Paletted(7, 3, {clRed, clBlue, clYellow}, [](int x, int y) { return (x + y) % 3; }));
  std::vector<std::pair<int32_t, int32_t>> heard;
  ASSERT_TRUE(
      WriteBmpFiles(two, Path("clip"), [&](int32_t d, int32_t t) { heard.emplace_back(d, t); }));
  EXPECT_EQ(MagickRgb(Path("clip_001.bmp")), RgbOf(*two[0]->Bitmap));
  EXPECT_EQ(MagickRgb(Path("clip_002.bmp")), RgbOf(*two[1]->Bitmap));
  EXPECT_EQ(Snapshot(Dir).size(), 3u); // no temporaries left
  // Progress counts from 0 and its total is the last index, so two images finish at 1 of 1, not 2
  // of 2.
  EXPECT_EQ(heard.back(), std::make_pair(1, 1));
}

TEST_F(ExportWritersTest, CancelOrFailureLeavesTheOldSequenceAndNoTemporaries)
{
  TSetOfBitmaps five;
  for (int k = 0; k < 5; ++k)
    five.Add(Rgb(6, 4, k));
  // Only numbers 1 and 4 of the five exist beforehand. The snapshot thus covers both kinds of
  // name: old files that must keep their bytes, and new ones that must not appear.
  vmtest::WriteFileBytes(Path("film_001.bmp"), {'o', 'l', 'd'});
  vmtest::WriteFileBytes(Path("film_004.bmp"), {'o', 'l', 'd', '4'});
  const auto before = Snapshot(Dir);
  EXPECT_FALSE(WriteBmpFiles(five, Path("film"), [](int32_t done, int32_t) {
    if (done == 1) // after the second image
      CancelRequested = 1;
  }));
  EXPECT_EQ(Snapshot(Dir), before);

  // An encoder that fails on the third image.
  CancelRequested = 0;
  // Images 0 and 1 have been encoded by the time the third one throws, so there is finished work
  // to take back. The encoder's own exception must also reach the caller.
  EXPECT_THROW(WriteNumberedFiles(5, Path("film"), ".bmp",
                                  [&](int32_t i, TStream& out) {
                                    if (i == 2)
                                      throw EWriteError("disk full");
                                    five[i]->Bitmap->SaveToStream(out);
                                  },
                                  {}),
               EWriteError);
  EXPECT_EQ(Snapshot(Dir), before);

  // A folder that cannot hold files: an error, nothing written.
  vmtest::WriteFileBytes(Path("plain"), {'x'});
  EXPECT_ANY_THROW(WriteBmpFiles(five, Path("plain") + "/film", {}));
}

TEST_F(ExportWritersTest, JpegFilesCarryTheQualityAndDecodeInImageMagickAsInOurs)
{
  TSetOfBitmaps list;
  list.Add(Rgb(16, 16, 0));
  list.Add(Rgb(16, 16, 2));
  ASSERT_TRUE(WriteJpegFiles(list, Path("shot"), JpegQualityOf(25), {}));
  for (const char* name : {"shot_001.jpg", "shot_002.jpg"}) {
    SCOPED_TRACE(name);
    bool ok = false;
    const std::string quality = vmtest::RunProgram(
        QStringLiteral("identify"),
        {QStringLiteral("-format"), QStringLiteral("%Q"), QString::fromStdString(Path(name))}, &ok);
    ASSERT_TRUE(ok);
    // A JPEG doesn't store its quality as a number; ImageMagick works it out from the quantisation
    // tables. The 76 is therefore evidence of how the file was really encoded: 101 - 25.
    EXPECT_EQ(quality, "76");
    TJPEGImage ours;
    ours.SetFileName(Path(name));
    // JPEG loses detail, so the decoded file can't be compared with the source picture. The two
    // decoders are compared with each other instead, and must agree on every byte.
    EXPECT_EQ(MagickRgb(Path(name)), RgbOf(ours.Picture));
  }
}

// ---- AVI ----------------------------------------------------------------------------------

// Our composed frames and the AVI's decoded frames, hashed by ffmpeg in the same way.
std::vector<std::string> FrameHashes(const std::vector<std::string>& inputArgs)
{
  QStringList args = {QStringLiteral("-v"), QStringLiteral("error")};
  for (const std::string& a : inputArgs)
    args << QString::fromStdString(a);
  // Both inputs are turned into the same pixel layout before hashing, so equal pictures give equal
  // hashes whatever format they were stored in.
  args << QStringLiteral("-pix_fmt") << QStringLiteral("bgr24") << QStringLiteral("-f")
       << QStringLiteral("framemd5") << QStringLiteral("-");
  bool ok = false;
  const std::string out = vmtest::RunProgram(QStringLiteral("ffmpeg"), args, &ok);
  EXPECT_TRUE(ok) << "ffmpeg failed";
  // The framemd5 output has header lines starting with # and then one comma-separated line per
  // frame with the hash last. Only the hash is kept, so timestamps play no part.
  std::vector<std::string> hashes;
  for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n')))
    if (!line.startsWith(QLatin1Char('#')) && line.contains(QLatin1Char(',')))
      hashes.push_back(line.section(QLatin1Char(','), -1).trimmed().toStdString());
  return hashes;
}

TEST_F(ExportWritersTest, AviOfImagesHasTheComposedFramesAtTheFirstDelaysRate)
{
  TSetOfBitmaps list;
  list.Add(Rgb(12, 8, 0));
  list.Add(Rgb(4, 4, 1));
  list.Add(Rgb(8, 6, 2));
  list[0]->Delay = 7;
  list[1]->Delay = 20;
  list[1]->Left = 3;
  list[1]->Top = 2;
  EXPECT_TRUE(DelaysDiffer(list));
  // The composition: each image drawn at its place over what the frame holds.
  Bytes raw;
  // The writer calls this for each image. The frame isn't cleared here, so the small second image
  // lies on top of the first. The pixels are noted right after drawing, blue first to match bgr24:
  // 12 * 8 * 3 = 288 bytes a frame.
  const auto compose = [&](TBitmap& frame, int32_t i) {
    TCanvas& canvas = frame.Canvas();
    canvas.Draw(list[i]->Left, list[i]->Top, *list[i]->Bitmap);
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        const TColor c = frame.Pixel(x, y);
        raw.insert(raw.end(),
                   {static_cast<uint8_t>((c >> 16) & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                    static_cast<uint8_t>(c & 0xFF)});
      }
  };
  TStringList comment;
  comment.Add("made here");
  ASSERT_TRUE(WriteImagesAvi(list, Path("film.avi"), compose, comment, {}));
  const vmtest::TProbe probe = vmtest::Probe(Path("film.avi"));
  EXPECT_EQ(probe.VideoFrames, 3);
  // The first delay alone sets the rate: 100 / 7 is 14.3, rounded to 14. The second image's 20
  // hundredths have no effect.
  EXPECT_DOUBLE_EQ(probe.FrameRate, 14.0);
  EXPECT_EQ(probe.Width, 12);
  EXPECT_EQ(probe.Height, 8);
  vmtest::WriteFileBytes(Path("frames.raw"), raw);
  const std::vector<std::string> written = FrameHashes({"-i", Path("film.avi")});
  // Two empty lists would compare equal, so the count is checked by itself.
  EXPECT_EQ(written.size(), 3u);
  // Raw video has no header, so ffmpeg must be told the pixel format, size and rate that the AVI
  // states for itself.
  EXPECT_EQ(written, FrameHashes({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "12x8", "-r", "14",
                                  "-i", Path("frames.raw")}));
  // The display text.
  TAVIObject reader;
  const PAVIFILE file = reader.OpenFile(Path("film.avi"));
  EXPECT_EQ(reader.ReadDisplayText(file).Text(), "made here\r\n");
  reader.CloseFile(file);
}

TEST_F(ExportWritersTest, AviCancelledHalfWayLeavesTheOldFileByteForByte)
{
  TSetOfBitmaps list;
  for (int k = 0; k < 6; ++k)
    list.Add(Rgb(8, 8, k));
  vmtest::WriteFileBytes(Path("film.avi"), {'o', 'l', 'd', ' ', 'a', 'v', 'i'});
  const auto before = Snapshot(Dir);
  const auto draw = [&](TBitmap& frame, int32_t i) { frame.Canvas().Draw(0, 0, *list[i]->Bitmap); };
  // The flag goes up at progress 2 in a list of six, while the export is under way. A cancel is
  // reported by returning false, not by an exception.
  EXPECT_FALSE(WriteImagesAvi(list, Path("film.avi"), draw, {}, [](int32_t done, int32_t) {
    if (done == 2)
      CancelRequested = 1;
  }));
  // The old content isn't even a valid AVI, so it can match only if the file was left alone or put
  // back exactly; a leftover temporary would add an entry.
  EXPECT_EQ(Snapshot(Dir), before);
}

} // namespace
} // namespace vm
