/*
 * Checks the JPEG image class from the outside: pictures are drawn in memory, encoded to bytes,
 * often altered at known marker positions, and loaded again. The helpers carry that path, with
 * Encode and Load going through memory streams, MeanDifference judging lossy results by a
 * tolerance and HasMarker looking into the encoded bytes. The tests cover the encoding and
 * decoding options, progress calls, damaged, short or oversized files, and the reuse of picture
 * memory between loads.
 */
#include "engine/codecs/JpgImg.h"

#include "TestSupport.h"
#include "platform/PictureBudget.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vm;

namespace {

using Bytes = std::vector<uint8_t>;

// A smooth colour picture with a few hard edges.
TBitmap TestPicture(int w = 64, int h = 48)
{
  TBitmap b(w, h, pf24bit);
  // At the default size red climbs to 252 and green to 235 in small steps, while blue jumps
  // between 200 and 40 in diagonal stripes 16 pixels wide, which gives the hard edges.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, RGB(x * 4, y * 5, (x + y) % 32 < 16 ? 200 : 40));
  return b;
}

Bytes Encode(const TBitmap& picture, int quality = 90)
{
  TJPEGImage img;
  img.Picture.Assign(picture);
  img.SetQuality(quality);
  TMemoryStream s;
  img.SaveToStream(&s);
  return s.Bytes();
}

void Load(TJPEGImage& img, const Bytes& bytes)
{
  TMemoryStream s(bytes);
  img.LoadFromStream(&s);
}

// Averages the absolute difference over the three channels, so pixels that are all off by 3 in
// red, green and blue give 3.0. The loops follow the size of a; b must be at least as large, and a
// must not be empty, since the sum is divided by its area.
double MeanDifference(const TBitmap& a, const TBitmap& b)
{
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor p = a.Pixel(x, y), q = b.Pixel(x, y);
      sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
             std::abs(GetBValue(p) - GetBValue(q));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

// Searches the raw bytes without parsing segments. Inside scan data a 0xFF byte is followed by a
// stuffed zero or a restart marker, so compressed pixels cannot pass for a frame header.
bool HasMarker(const Bytes& b, uint8_t marker)
{
  for (std::size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker)
      return true;
  return false;
}

} // namespace

TEST(JpgImg, NewImageIsEmptyAndEmptyNameKeepsItEmpty)
{
  TJPEGImage img;
  EXPECT_TRUE(img.Picture.Empty());
  EXPECT_EQ(img.NumOfColors(), TNumOfColors::TrueColor);
  EXPECT_EQ(img.Quality(), 75);
  EXPECT_EQ(img.ProgressStep(), 10);
  img.SetFileName("");
  EXPECT_TRUE(img.Picture.Empty());
  TMemoryStream out;
  img.SaveToStream(&out);
  // Saving an empty picture to a stream writes nothing and does not raise, unlike saving it to a
  // file, which EmptyPictureDoesNotReplaceAFile expects to throw.
  EXPECT_EQ(out.Size(), 0);
}

TEST(JpgImg, RoundTripThroughFile)
{
  QTemporaryDir dir;
  const std::string path = dir.filePath("pic.jpg").toStdString();
  const TBitmap original = TestPicture();
  {
    TJPEGImage img;
    img.Picture.Assign(original);
    img.SetQuality(95);
    img.SaveToFile(path);
  }
  TJPEGImage img;
  img.SetFileName(path);
  EXPECT_EQ(img.FileName(), path);
  ASSERT_EQ(img.Picture.Width(), 64);
  ASSERT_EQ(img.Picture.Height(), 48);
  EXPECT_EQ(img.Picture.PixelFormat(), pf24bit);
  // JPEG is lossy, so even at quality 95 the pixels are held to a mean difference and not to
  // equality.
  EXPECT_LT(MeanDifference(img.Picture, original), 8.0);
  EXPECT_THROW(img.SetFileName(dir.filePath("missing.jpg").toStdString()), EFOpenError);
}

TEST(JpgImg, SavingEncodesThePictureAgainAtTheQuality)
{
  const Bytes file = Encode(TestPicture(), 95);
  TJPEGImage img;
  Load(img, file);
  // Data holds the file's bytes exactly as loaded. The save below must not simply hand them out
  // again, but encode the picture at the quality now set.
  EXPECT_EQ(img.Data.Bytes(), file);
  img.SetQuality(20);
  TMemoryStream low;
  img.SaveToStream(&low);
  EXPECT_NE(low.Bytes(), file);
  EXPECT_LT(low.Size(), static_cast<int64_t>(file.size()));
}

TEST(JpgImg, EncodingOptions)
{
  // Option setters decode the (empty) data again, which clears the picture: the picture is
  // put in after the options, as the export does.
  const TBitmap pic = TestPicture();
  TJPEGImage img;
  // Assigns the picture anew before every save, so that an option set in between cannot leave the
  // encoder with nothing to write.
  auto save = [&] {
    img.Picture.Assign(pic);
    TMemoryStream s;
    img.SaveToStream(&s);
    return s.Bytes();
  };
  const Bytes plain = save();
  EXPECT_TRUE(HasMarker(plain, 0xC0)); // baseline frame

  img.SetProgressive(true);
  const Bytes progressive = save();
  EXPECT_TRUE(HasMarker(progressive, 0xC2));
  // Options are switched back after use, so the next size or marker is compared with the plain
  // file under one changed option.
  img.SetProgressive(false);

  // Without Huffman optimisation the standard tables make a larger file.
  img.SetFastProcessing(true);
  EXPECT_GT(save().size(), plain.size());
  img.SetFastProcessing(false);

  // A greyscale encoding decodes to grey pixels whatever the decoding options.
  img.SetGrayScale(true);
  const Bytes grey = save();
  TJPEGImage back;
  Load(back, grey);
  // The second image has default options, so the 8-bit format comes from the file having a single
  // component and not from a setting.
  EXPECT_EQ(back.Picture.PixelFormat(), pf8bit);
  const TColor c = back.Picture.Pixel(10, 10);
  EXPECT_EQ(GetRValue(c), GetGValue(c));
  EXPECT_EQ(GetGValue(c), GetBValue(c));

  // A paletted picture is encoded from its colours.
  TBitmap eight(pic);
  eight.SetPixelFormat(pf8bit);
  EXPECT_GT(Encode(eight).size(), 100u);
}

TEST(JpgImg, DecodingOptionsGiveTheirBitmaps)
{
  const Bytes file = Encode(TestPicture());
  // One decoding setup and the bitmap expected from it. Tolerance is wider where few colours are
  // left: 40 for 16 colours, and 80 when a single pass and ordered dithering are added.
  struct Case {
    const char* Name;
    std::function<void(TJPEGImage&)> Set;
    TPixelFormat Format;
    std::size_t MaxColours; // palette entries, 0 for none
    bool Grey;
    double Tolerance = 12; // mean difference per channel from the original
  };
  const std::vector<Case> cases = {
      {"true colour", [](TJPEGImage&) {}, pf24bit, 0, false},
      {"256 colours", [](TJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_256); }, pf8bit, 256,
       false},
      {"16 colours", [](TJPEGImage& i) { i.SetNumOfColors(TNumOfColors::_16); }, pf8bit, 16, false,
       40},
      {"16 one pass, ordered",
       [](TJPEGImage& i) {
         i.SetNumOfColors(TNumOfColors::_16);
         i.SetOnePass(true);
         i.SetDither(TDither::Ordered);
       },
       pf8bit, 16, false, 80},
      {"256 no dither",
       [](TJPEGImage& i) {
         i.SetNumOfColors(TNumOfColors::_256);
         i.SetDither(TDither::None);
       },
       pf8bit, 256, false},
      {"fast",
       [](TJPEGImage& i) {
         i.SetNumOfColors(TNumOfColors::_256);
         i.SetFastProcessing(true);
       },
       pf8bit, 256, false, 25},
      {"grey", [](TJPEGImage& i) { i.SetGrayScale(true); }, pf8bit, 256, true},
      {"float, no smoothing",
       [](TJPEGImage& i) {
         i.SetDCTMethod(TDCTMethod::FloatingPoint);
         i.SetNoSmooth(true);
       },
       pf24bit, 0, false},
      {"fast integer", [](TJPEGImage& i) { i.SetDCTMethod(TDCTMethod::FastInteg); }, pf24bit, 0,
       false},
  };
  const TBitmap original = TestPicture();
  for (const auto& c : cases) {
    TJPEGImage img;
    Load(img, file);
    // The options are set after loading, so the setters themselves must decode the held data again
    // for the checks below to pass.
    c.Set(img);
    EXPECT_EQ(img.Picture.PixelFormat(), c.Format) << c.Name;
    EXPECT_EQ(img.Picture.Width(), 64) << c.Name;
    if (c.MaxColours) {
      EXPECT_LE(img.Picture.Palette().size(), c.MaxColours) << c.Name;
      // An upper bound alone would also accept an empty or one-colour palette, so at least two
      // entries are asked for.
      EXPECT_GE(img.Picture.Palette().size(), 2u) << c.Name;
    }
    // A grey result cannot be near the coloured original, so its palette is checked for equal
    // channels instead.
    if (c.Grey) {
      for (TColor p : img.Picture.Palette())
        EXPECT_TRUE(GetRValue(p) == GetGValue(p) && GetGValue(p) == GetBValue(p)) << c.Name;
    } else {
      EXPECT_LT(MeanDifference(img.Picture, original), c.Tolerance) << c.Name;
    }
  }
}

TEST(JpgImg, CommentMarkerIsSkipped)
{
  const Bytes file = Encode(TestPicture());
  Bytes withComment(file.begin(), file.begin() + 2); // SOI
  const std::string text = "made by hand";
  // The length field of a marker segment counts its own two bytes: 12 characters give 14, written
  // as 0x00 0x0E, high byte first.
  const int len = static_cast<int>(text.size()) + 2;
  withComment.insert(withComment.end(), {0xFF, 0xFE, uint8_t(len >> 8), uint8_t(len)});
  withComment.insert(withComment.end(), text.begin(), text.end());
  withComment.insert(withComment.end(), file.begin() + 2, file.end());
  TJPEGImage a, b;
  Load(a, file);
  Load(b, withComment);
  // Both files hold the same tables and scan data, so the pixels must be identical and no
  // tolerance is needed.
  EXPECT_EQ(MeanDifference(a.Picture, b.Picture), 0.0);
}

TEST(JpgImg, ProgressFiresAtMultiplesOfTheStep)
{
  const Bytes file = Encode(TestPicture(64, 200));
  TJPEGImage img;
  int calls = 0;
  img.OnProgress = [&](TCustomJPEGImage& sender) {
    EXPECT_EQ(&sender, &img);
    ++calls;
  };
  img.SetProgressStep(25);
  Load(img, file);
  EXPECT_EQ(calls, 4); // 25, 50, 75, 100
  calls = 0;
  TMemoryStream out;
  // Encoding reports progress by the same step, so saving makes four calls as well.
  img.SaveToStream(&out);
  EXPECT_EQ(calls, 4);
}

TEST(JpgImg, BadInputRaisesAndKeepsThePicture)
{
  const Bytes file = Encode(TestPicture());
  TJPEGImage img;
  Load(img, file);
  // Taken before the bad load, so the picture can be compared with what it was.
  const TBitmap before(img.Picture);

  try {
    Load(img, {'B', 'M', 1, 2, 3, 4, 5, 6});
    FAIL() << "not a JPEG was accepted";
  } catch (const EJPEGException& e) {
    EXPECT_NE(std::string(e.what()).find("Not a JPEG file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(MeanDifference(img.Picture, before), 0.0);

  // Cuts this short end within the headers, before any pixel data, and so there is nothing to
  // show. Files cut later, inside the scan, do load; see FilesDecodedWithWarningsLoad.
  for (std::size_t cut : {1u, 2u, 3u, 20u, 100u})
    EXPECT_THROW(Load(img, Bytes(file.begin(), file.begin() + cut)), EJPEGException) << cut;

  // Empty data clears the picture.
  Load(img, {});
  EXPECT_TRUE(img.Picture.Empty());
  // A null stream is accepted like empty data: it does not raise, and the picture stays empty.
  img.LoadFromStream(nullptr);
  EXPECT_TRUE(img.Picture.Empty());
}

// Files the library decodes with a warning load as it decodes them: rows of stray bytes before
// the end marker change nothing, data ending early keeps the rows it holds.
TEST(JpgImg, FilesDecodedWithWarningsLoad)
{
  const Bytes file = Encode(TestPicture(64, 64));
  TJPEGImage clean;
  Load(clean, file);
  ASSERT_EQ(file[file.size() - 2], 0xFF);
  // The end marker is taken off so that the stray bytes land between the scan data and a new 0xFF
  // 0xD9.
  Bytes stray(file.begin(), file.end() - 2);
  stray.insert(stray.end(), {0x00, 0x11, 0x22, 0xFF, 0xD9});
  const struct {
    const char* Name;
    Bytes Data;
    // For the shortened file 16 rows are asked for, the height of one row of coding units when
    // colour is halved in both directions.
    int SameRows; // rows from the top that must be as in the whole file
  } cases[] = {{"stray bytes before the end", stray, 64},
               {"cut short", Bytes(file.begin(), file.begin() + file.size() * 2 / 3), 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TJPEGImage img;
    ASSERT_NO_THROW(Load(img, c.Data));
    ASSERT_EQ(img.Picture.Width(), 64);
    ASSERT_EQ(img.Picture.Height(), 64);
    for (int y = 0; y < c.SameRows; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(img.Picture.Pixel(x, y), clean.Picture.Pixel(x, y)) << x << "," << y;
  }
}

TEST(JpgImg, FramesLargerThanTheirDataAreRefusedBeforeDecoding)
{
  const Bytes file = Encode(TestPicture());
  auto withFrameSize = [&](int w, int h) {
    Bytes b = file;
    // After the two marker bytes come a two-byte length and one precision byte, so height is at
    // offsets 5 and 6 and width at 7 and 8, high byte first. A height of 60000 is written as 0xEA
    // 0x60. The scan data stays as it was, so the header promises far more than the file holds.
    for (std::size_t i = 0; i + 9 < b.size(); ++i)
      if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
        b[i + 5] = uint8_t(h >> 8), b[i + 6] = uint8_t(h);
        b[i + 7] = uint8_t(w >> 8), b[i + 8] = uint8_t(w);
        return b;
      }
    ADD_FAILURE() << "no frame header";
    return b;
  };
  struct Case {
    int W, H;
    const char* Message;
  };
  // 13000 x 13000 is 169,000,000 pixels against a limit of 67,108,864. For 64 x 60000 there are 8
  // x 7500 = 60,000 brightness blocks and half as many for the two reduced colour planes, which
  // makes the 90,000.
  const Case cases[] = {
      {13000, 13000, "JPEG picture too large"},         // over 2^26 pixels
      {64, 60000, "JPEG picture larger than its data"}, // 90,000 blocks in a few KB
  };
  for (const Case& c : cases) {
    TJPEGImage img;
    try {
      Load(img, withFrameSize(c.W, c.H));
      ADD_FAILURE() << c.W << " x " << c.H << " was accepted";
    } catch (const EJPEGException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// Data that ends early is decoded to the picture's full height, as the library does it, with
// progress to the end.
TEST(JpgImg, DecodingGoesOnWhereTheDataEnds)
{
  const Bytes file = Encode(TestPicture(64, 400));
  TJPEGImage img;
  int percentReached = 0;
  img.OnProgress = [&](TCustomJPEGImage&) { ++percentReached; };
  // With a step of 1 there is one call per percent, so the number of calls equals the percentage
  // reached.
  img.SetProgressStep(1);
  EXPECT_NO_THROW(Load(img, Bytes(file.begin(), file.begin() + file.size() / 2)));
  EXPECT_EQ(img.Picture.Height(), 400);
  EXPECT_EQ(percentReached, 100);
}

TEST(JpgImg, EmptyPictureDoesNotReplaceAFile)
{
  QTemporaryDir dir;
  const std::string path = dir.filePath("pic.jpg").toStdString();
  TJPEGImage full;
  full.Picture.Assign(TestPicture());
  full.SaveToFile(path);
  const Bytes before = ReadWholeFile(path);
  TJPEGImage empty;
  // The error must come before the existing file is touched, which the comparison of its bytes
  // afterwards confirms.
  EXPECT_THROW(empty.SaveToFile(path), EJPEGException);
  EXPECT_EQ(ReadWholeFile(path), before);
}

TEST(JpgImg, PicturesAlikeAreDecodedIntoMemoryAlreadyHeld)
{
  // Two pictures of one size, one of another and a damaged file. Each load gives what a
  // new image gives; a load whose size the last two pictures had charges no new memory.
  TBitmap other = TestPicture(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      other.SetPixel(x, y, RGB(255 - x * 4, 90, y * 5));
  const Bytes a = Encode(TestPicture(64, 48)), b = Encode(other), c = Encode(TestPicture(40, 30));
  // A progressive file whose second scan asks for a mix of DC and AC coefficients: libjpeg stops
  // with an error while it takes in the scans, after the picture's memory was taken.
  Bytes cut;
  {
    TJPEGImage progressive;
    progressive.Picture.Assign(other);
    progressive.SetProgressive(true);
    TMemoryStream s;
    progressive.SaveToStream(&s);
    cut = s.Bytes();
    int scans = 0;
    for (std::size_t i = 0; i + 1 < cut.size(); ++i)
      if (cut[i] == 0xFF && cut[i + 1] == 0xDA && ++scans == 2) {
        // A scan header holds its length at offsets 2 and 3, the component count at 4 and two
        // bytes per component, then the first coefficient index Ss. With one component Ss is at
        // offset 7.
        const std::size_t ns = cut[i + 4];
        ASSERT_GT(cut[i + 5 + 2 * ns], 0) << "the second scan is an AC scan";
        cut[i + 5 + 2 * ns] = 0; // Ss = 0 with Se > 0
        break;
      }
    ASSERT_EQ(scans, 2);
  }
  struct Step {
    const Bytes* File;
    bool Charges;
  };
  // Memory is reused when both of the last two pictures had the size now loaded. So a charges
  // again after c, whose size differs. The first damaged load does not count as a picture: the
  // last two are then still c and a, and the b after it charges too.
  const Step steps[] = {{&a, true},  {&b, true},    {&a, false},  {&b, false},
                        {&c, true},  {&a, true},    {&cut, true}, {&b, true},
                        {&a, false}, {&cut, false}, {&b, false},  {&a, false}};
  TPictureBudgetScope budget;
  TJPEGImage img;
  const Bytes* shown = nullptr;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // What a user did to the last picture does not reach the next.
    if (!img.Picture.Empty()) {
      img.Picture.SetTransparentColor(clRed);
      img.Picture.Transparent = true;
    }
    const TBitmap last(img.Picture);
    // Read after the copy above is made, so that the copy cannot count as memory taken by the
    // load.
    const int64_t before = budget.Used();
    int64_t after = 0;
    if (steps[i].File == &cut) {
      try {
        Load(img, cut);
        ADD_FAILURE() << "a damaged file was accepted";
      } catch (const EJPEGException&) {
      }
      after = budget.Used();
      EXPECT_EQ(MeanDifference(img.Picture, last), 0.0) << i;
    } else {
      Load(img, *steps[i].File);
      // Read before the comparison image is created, because its own picture would be charged to
      // the same budget.
      after = budget.Used();
      shown = steps[i].File;
      TJPEGImage fresh;
      Load(fresh, *shown);
      ASSERT_EQ(img.Picture.Width(), fresh.Picture.Width()) << i;
      ASSERT_EQ(img.Picture.Height(), fresh.Picture.Height()) << i;
      EXPECT_EQ(img.Picture.PixelFormat(), pf24bit);
      EXPECT_TRUE(img.Picture.Palette().empty());
      EXPECT_EQ(MeanDifference(img.Picture, fresh.Picture), 0.0) << i;
      EXPECT_FALSE(img.Picture.Transparent) << i;
      EXPECT_EQ(img.Picture.TransparentMode, tmAuto) << i;
    }
    // The damaged file's scans also charge their coefficients (64 x 48 at 4:2:0: 72 blocks).
    const int64_t coefficients = steps[i].File == &cut ? 72 * 64 * 2 : 0;
    // The margin of 1000 lets small charges pass, yet is below the pixels of the smallest picture
    // here, 40 x 30 x 3 = 3600 bytes.
    EXPECT_EQ(after > before + coefficients + 1000, steps[i].Charges) << "load " << i;
  }
}
