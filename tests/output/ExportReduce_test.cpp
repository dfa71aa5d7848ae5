// Frame reduction on hand-built lists, checked by sizes, positions, delays and pixels, and the
// reduced list carried through to a GIF that giflib must show as the original animation.

#include "output/ExportReduce.h"

#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/GifTest_support.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

const TColor Ground = RGB(40, 90, 160);
const TColor Spot = RGB(250, 250, 20);

// A w x h 24-bit image filled with fill, delay 10.
std::unique_ptr<TSetOfBitmapsItem> Plain(int w, int h, TColor fill)
{
  auto item = std::make_unique<TSetOfBitmapsItem>();
  item->Bitmap->SetPixelFormat(pf24bit);
  item->Bitmap->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      item->Bitmap->SetPixel(x, y, fill);
  return item;
}

TSetOfBitmaps ListOf(int count, int w, int h)
{
  TSetOfBitmaps list;
  for (int i = 0; i < count; ++i)
    list.Add(Plain(w, h, Ground));
  return list;
}

TRect Reduce(TSetOfBitmaps& list, bool shrink, bool pixels, bool frames, bool imported = false)
{
  CancelRequested = 0;
  TReduceOptions o;
  o.Shrink = shrink;
  o.IdenticalPixels = pixels;
  o.IdenticalFrames = frames;
  o.ImportedTransparent = imported;
  return ReduceImageList(list, o, {});
}

struct Placed {
  int Left, Top, Width, Height;
  bool operator==(const Placed&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Placed& p)
{
  return os << p.Width << "x" << p.Height << " at " << p.Left << "," << p.Top;
}
Placed PlaceOf(const TSetOfBitmapsItem& item)
{
  return {item.Left, item.Top, item.Bitmap->Width(), item.Bitmap->Height()};
}

TEST(ReduceFrames, IdenticalImagesBecomeOneWithTheSumOfTheDelays)
{
  TSetOfBitmaps list = ListOf(4, 6, 5);
  list[0]->Delay = 10;
  list[1]->Delay = 20;
  list[2]->Delay = 30;
  list[3]->Bitmap->SetPixel(2, 2, Spot); // the fourth differs
  list[3]->Delay = 7;
  // Colours closer than the threshold count as the same: a change of 3 in green is no change.
  list[2]->Bitmap->SetPixel(1, 1, RGB(40, 93, 160));
  const TRect view = Reduce(list, false, false, true);
  EXPECT_EQ(view.Right, 6);
  EXPECT_EQ(view.Bottom, 5);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->Delay, 60);
  EXPECT_EQ(list[1]->Delay, 7);
  EXPECT_EQ(list[1]->Bitmap->Pixel(2, 2), Spot);
  // Without the flag nothing is dropped.
  TSetOfBitmaps kept = ListOf(3, 6, 5);
  Reduce(kept, true, false, false);
  EXPECT_EQ(kept.Count(), 3);
}

TEST(ReduceFrames, AOnePixelChangeShrinksToTwoByTwoAtThePixel)
{
  struct Case {
    int X, Y;
    Placed Expected;
  };
  // 8 x 6 images: inside, then at the right edge, the bottom edge and the corner, where the
  // pixel's left or upper neighbour makes up the second column or row.
  const Case cases[] = {{3, 2, {3, 2, 2, 2}},
                        {7, 2, {6, 2, 2, 2}},
                        {3, 5, {3, 4, 2, 2}},
                        {7, 5, {6, 4, 2, 2}},
                        {0, 0, {0, 0, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.X << "," << c.Y);
    TSetOfBitmaps list = ListOf(2, 8, 6);
    list[0]->Disposal = 2;
    list[1]->Disposal = 2;
    list[1]->Bitmap->SetPixel(c.X, c.Y, Spot);
    Reduce(list, true, false, true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(PlaceOf(*list[0]), (Placed{0, 0, 8, 6}));
    EXPECT_EQ(PlaceOf(*list[1]), c.Expected);
    EXPECT_EQ(list[1]->Bitmap->Pixel(c.X - c.Expected.Left, c.Y - c.Expected.Top), Spot);
    EXPECT_EQ(list[0]->Disposal, 0);
    EXPECT_EQ(list[1]->Disposal, 0);
  }
}

TEST(ReduceFrames, AShiftedImageIsCutInItsOwnCoordinates)
{
  // The second image is smaller and placed at 4, 3 of the composition.
  TSetOfBitmaps list = ListOf(1, 10, 8);
  list.Add(Plain(5, 4, Ground));
  list[1]->Left = 4;
  list[1]->Top = 3;
  list[1]->Bitmap->SetPixel(1, 2, Spot); // composition 5, 5
  list[1]->Bitmap->SetPixel(3, 2, Spot); // composition 7, 5
  Reduce(list, true, false, false);
  EXPECT_EQ(PlaceOf(*list[1]), (Placed{5, 5, 3, 2}));
  EXPECT_EQ(list[1]->Bitmap->Pixel(0, 0), Spot);
  EXPECT_EQ(list[1]->Bitmap->Pixel(2, 0), Spot);
  EXPECT_EQ(list[1]->Bitmap->Pixel(1, 0), Ground);
}

TEST(ReduceFrames, UnitesWithTheRectangleBeforeForImportedTransparentScenes)
{
  for (const bool imported : {false, true}) {
    SCOPED_TRACE(imported ? "imported transparent" : "plain");
    TSetOfBitmaps list = ListOf(3, 10, 8);
    list[1]->Bitmap->SetPixel(1, 1, Spot);
    list[2]->Bitmap->SetPixel(1, 1, Spot);
    list[2]->Bitmap->SetPixel(7, 6, Spot);
    Reduce(list, true, false, false, imported);
    EXPECT_EQ(PlaceOf(*list[1]), (Placed{1, 1, 2, 2}));
    // The second image is not united: there is no rectangle before it.
    EXPECT_EQ(PlaceOf(*list[2]), imported ? (Placed{1, 1, 7, 6}) : (Placed{7, 6, 2, 2}));
  }
}

TEST(ReduceFrames, IdenticalPixelsTurnIntoTheKeyColour)
{
  TSetOfBitmaps list = ListOf(2, 4, 3);
  list[1]->Bitmap->SetPixel(2, 1, Spot);
  list[1]->Disposal = 1;
  Reduce(list, false, true, false);
  const TSetOfBitmapsItem& item = *list[1];
  ASSERT_TRUE(item.Transparent);
  const TColor key = item.Bitmap->TransparentColor() & 0xFFFFFF;
  // The first candidate, pure red, is far from the image's two colours.
  EXPECT_EQ(key, 255u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(item.Bitmap->Pixel(x, y), x == 2 && y == 1 ? Spot : key) << x << "," << y;
  EXPECT_EQ(item.Disposal, 0);
  EXPECT_EQ(list[0]->Disposal, 0);
  EXPECT_FALSE(list[0]->Transparent);
}

TEST(ReduceFrames, TheKeyColourIsTheFirstCandidateFarFromEveryPixel)
{
  // Red near 255, then the candidates 510 and 765 (red 254 and 253 with a little green) are
  // blocked too; the first free one is far from every pixel.
  TBitmap picture(3, 1, pf24bit);
  picture.SetPixel(0, 0, RGB(255, 0, 0));
  picture.SetPixel(1, 0, RGB(0, 0, 0));
  picture.SetPixel(2, 0, RGB(255, 255, 255));
  const int64_t key = FindKeyColor(picture);
  ASSERT_GT(key, 255);
  EXPECT_EQ(key % 255, 0);
  for (int x = 0; x < 3; ++x)
    EXPECT_GE(ColorDistance(picture.Pixel(x, 0), TColor(key)), KeyColorDistance);
  bool blocked = false;
  for (int x = 0; x < 3; ++x)
    blocked |= ColorDistance(picture.Pixel(x, 0), TColor(key - 255)) < KeyColorDistance;
  EXPECT_TRUE(blocked);
}

TEST(ReduceFrames, AnImageUsingEveryCandidateKeyStaysOpaque)
{
  // Every candidate key colour 255 x n up to the largest 24-bit colour, once each.
  const int candidates = 0xFFFFFF / 255; // 65793
  const int w = 257;
  const int h = (candidates + w - 1) / w;
  auto all = Plain(w, h, TColor(255));
  for (int n = 0; n < w * h; ++n)
    all->Bitmap->SetPixel(n % w, n / w, TColor(255 * std::min(n + 1, candidates)));
  EXPECT_EQ(FindKeyColor(*all->Bitmap), -1);
  TSetOfBitmaps list;
  list.Add(Plain(w, h, 0));
  TBitmap before;
  before.Assign(*all->Bitmap);
  list.Add(std::move(all));
  list[1]->Disposal = 1;
  Reduce(list, false, true, false);
  EXPECT_FALSE(list[1]->Transparent);
  EXPECT_EQ(list[1]->Disposal, 1);
  for (int y = 0; y < h; y += 37)
    for (int x = 0; x < w; x += 13)
      ASSERT_EQ(list[1]->Bitmap->Pixel(x, y), before.Pixel(x, y));
}

TEST(ReduceFrames, StopsWhenCancelled)
{
  TSetOfBitmaps list = ListOf(3, 4, 4);
  int reports = 0;
  TReduceOptions o;
  o.IdenticalFrames = true;
  CancelRequested = 0;
  ReduceImageList(list, o, [&](int32_t, int32_t) {
    ++reports;
    CancelRequested = 1;
  });
  CancelRequested = 0;
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(list.Count(), 3);
}

TEST(ResultTexts, SizesChangesAndDownloadTimes)
{
  struct Size {
    int64_t Bytes;
    const char* Text;
  };
  for (const Size& s : {Size{0, "0"}, Size{999, "999"}, Size{1000, "1,000"}, Size{28000, "28,000"},
                        Size{1234567, "1,234,567"}})
    EXPECT_EQ(SizeText(s.Bytes), s.Text);
  struct Change {
    int64_t Current, Optimized;
    const char* Text;
  };
  for (const Change& c :
       {Change{0, 0, "0%"}, Change{0, 500, "0%"}, Change{1000, 1000, "0.0%"},
        Change{1000, 575, "42.5%"}, Change{3, 2, "33.3%"}, Change{1000, 0, "100.0%"}})
    EXPECT_EQ(ChangeText(c.Current, c.Optimized), c.Text) << c.Current << " " << c.Optimized;
  struct Time {
    int64_t Bytes;
    const char* Text;
  };
  for (const Time& t : {Time{0, "00:00:00"}, Time{2799, "00:00:00"}, Time{28000, "00:00:10"},
                        Time{2800 * 3661, "01:01:01"}})
    EXPECT_EQ(DownloadTimeText(t.Bytes), t.Text) << t.Bytes;
}

// ---- Read-back ----------------------------------------------------------------------------

// Composes every image of the list as a GIF player does (disposal 0 and 1 keep the screen).
std::vector<TBitmap> ComposedList(TSetOfBitmaps& list, int w, int h)
{
  std::vector<TBitmap> out;
  TBitmap screen(w, h, pf24bit);
  TComposeMemory memory;
  for (int i = 0; i < list.Count(); ++i) {
    ComposeListImage(list, screen, false, clBlack, i, Rect(0, 0, w, h), memory);
    for (int k = 0; k < list[i]->Delay; ++k)
      out.push_back(screen); // one picture per hundredth, so dropped images still line up
  }
  return out;
}

std::vector<TBitmap> ComposedGif(const vmtest::RefGif& gif)
{
  std::vector<TBitmap> out;
  TBitmap screen(gif.ScreenWidth, gif.ScreenHeight, pf24bit);
  for (const vmtest::RefFrame& f : gif.Frames) {
    EXPECT_LE(f.Disposal, 1);
    const auto& table = f.HasLocalTable ? f.LocalTable : gif.GlobalTable;
    for (int y = 0; y < f.Height; ++y)
      for (int x = 0; x < f.Width; ++x) {
        const int index = f.Pixels[size_t(y) * f.Width + x];
        if (index == f.TransparentIndex)
          continue;
        const auto& c = table.at(index);
        screen.SetPixel(f.Left + x, f.Top + y, RGB(c[0], c[1], c[2]));
      }
    for (int k = 0; k < f.Delay; ++k)
      out.push_back(screen);
  }
  return out;
}

TEST(ReduceFrames, TheReducedGifShowsTheSameAnimation)
{
  // A square moves over a striped ground, stops for two images and moves on.
  const int w = 40;
  const int h = 30;
  const int at[] = {2, 6, 6, 6, 12, 20};
  TSetOfBitmaps source;
  for (int i = 0; i < 6; ++i) {
    auto item = Plain(w, h, Ground);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (y % 6 < 2)
          item->Bitmap->SetPixel(x, y, RGB(200, 60, 60));
        if (x >= at[i] && x < at[i] + 8 && y >= 10 && y < 18)
          item->Bitmap->SetPixel(x, y, Spot);
      }
    item->Delay = 3 + i;
    source.Add(std::move(item));
  }
  TSetOfBitmaps work;
  for (const auto& item : source)
    work.Add(CopyImageItem(*item));
  const std::vector<TBitmap> expected = ComposedList(source, w, h);
  CancelRequested = 0;
  ConvertImagesToPalette(pkAdaptive, work, 256, nullptr);
  Reduce(work, true, false, true);
  Reduce(work, false, true, false);
  ConvertImagesToPalette(pkAdaptive, work, 256, nullptr);
  EXPECT_EQ(work.Count(), 4);
  TGifFile gif;
  ASSERT_EQ(AssembleGifFile(work, TGifExportOptions{}, gif, {}), TGifAssembly::Done);
  const vmtest::RefGif ref = vmtest::DecodeWithGiflib(vmtest::Save(gif));
  const std::vector<TBitmap> shown = ComposedGif(ref);
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t t = 0; t < shown.size(); ++t)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_LE(ColorDistance(shown[t].Pixel(x, y), expected[t].Pixel(x, y)), SamePixelDistance)
            << "hundredth " << t << " pixel " << x << "," << y;
}

} // namespace
} // namespace vm
