// GIF files made by other programs are read as giflib reads them, and every file we write
// decodes in giflib to the same pixels, delays, transparency and loop count.
#include "GifTest_support.h"
#include "TestSupport.h"
#include "engine/codecs/GifFile.h"
#include "platform/Streams.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vm;

namespace {

using vmtest::Load;
using vmtest::Save;

std::vector<uint8_t> DataOf(const TGifSubImage& f)
{
  const auto b = f.Data.ListedBytes();
  return {b.begin(), b.end()};
}

class GifInterop : public testing::Test {
protected:
  QTemporaryDir Dir;
  std::string Path(const std::string& name) { return Dir.filePath(name.c_str()).toStdString(); }
  void Make(const std::string& commandLine)
  {
    vmtest::Run("cd '" + Dir.path().toStdString() + "' && " + commandLine + " 2>&1");
  }
};

} // namespace

TEST_F(GifInterop, FilesOfOtherProgramsReadAsGiflibReadsThem)
{
  Make("convert -size 64x48 gradient:red-blue -swirl 120 -interlace GIF inter.gif");
  Make("convert -size 20x10 xc:red f1.gif && convert -size 12x30 gradient:green-yellow f2.gif && "
       "convert -size 9x7 gradient:white-black -rotate 90 f3.gif && "
       "convert -size 16x16 xc:blue -fill yellow -draw 'rectangle 4,4 11,11' f4.gif");
  Make("gifsicle --loopcount=3 -S 30x30 --comment 'made by a test' -d 20 -D none f1.gif "
       "-D asis -p 25,25 f2.gif -D background -t '#ffffff' -i -p 3,4 f3.gif "
       "-D previous -d 5 f4.gif -o sicle.gif");
  Make("convert -delay 7 -dispose Background f1.gif -dispose Previous f2.gif "
       "-dispose None f4.gif -loop 0 magick.gif");
  Make("convert -size 40x20 xc:none -fill red -draw 'circle 10,10 10,3' trans.gif");

  for (const char* name : {"inter.gif", "sicle.gif", "magick.gif", "trans.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = vmtest::ReadFileBytes(Path(name));
    const vmtest::RefGif ref = vmtest::DecodeWithGiflib(bytes);
    TGifFile gif;
    gif.LoadFromFile(Path(name));
    vmtest::ExpectSameAsReference(gif, ref);

    // Saved again: the LZW data of every image comes back byte for byte, and giflib agrees.
    const std::vector<uint8_t> saved = Save(gif);
    TGifFile again;
    Load(again, saved);
    ASSERT_EQ(again.FrameCount(), gif.FrameCount());
    for (int i = 1; i <= gif.FrameCount(); ++i)
      EXPECT_EQ(DataOf(*again.GetSubImage(i)), DataOf(*gif.GetSubImage(i))) << "frame " << i;
    const vmtest::RefGif savedRef = vmtest::DecodeWithGiflib(saved);
    vmtest::ExpectSameAsReference(gif, savedRef);
    EXPECT_EQ(savedRef.LoopCount, ref.LoopCount);
    EXPECT_EQ(savedRef.Comments, ref.Comments);
  }

  // What the gifsicle file holds, as asked for on its command line.
  TGifFile sicle;
  sicle.LoadFromFile(Path("sicle.gif"));
  ASSERT_EQ(sicle.FrameCount(), 4);
  EXPECT_EQ(sicle.GetSubImage(2)->Left, 25); // reaches past the 30 x 30 screen
  EXPECT_EQ(sicle.GetSubImage(2)->Disposal, 1);
  EXPECT_TRUE(sicle.GetSubImage(3)->Interlaced);
  EXPECT_TRUE(sicle.GetSubImage(3)->Transparent);
  EXPECT_EQ(sicle.GetSubImage(4)->Disposal, 3);
  EXPECT_EQ(sicle.GetSubImage(4)->GetDelay(), 5);
  EXPECT_EQ(sicle.GetSubImage(1)->GetComment().Lines, std::vector<std::string>{"made by a test"});

  // Without its trailer the file loads all it holds; cut inside the last image's data it keeps
  // the earlier images and the rows of the last one that arrived.
  std::vector<uint8_t> bytes = vmtest::ReadFileBytes(Path("sicle.gif"));
  bytes.pop_back();
  TGifFile noTrailer;
  Load(noTrailer, bytes);
  EXPECT_EQ(noTrailer.FrameCount(), 4);
  bytes.resize(bytes.size() - 8);
  TGifFile cut;
  Load(cut, bytes);
  EXPECT_EQ(cut.FrameCount(), 4);
  EXPECT_EQ(DataOf(*cut.GetSubImage(3)), DataOf(*sicle.GetSubImage(3)));
}

namespace {

// An 8-bit bitmap whose palette holds `colors` colours and whose pixels run through them.
TBitmap MakePicture(int w, int h, const std::vector<TColor>& colors, int shift)
{
  TBitmap b(w, h, pf8bit);
  b.SetPalette(colors);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.ScanLine(y)[x] =
          static_cast<uint8_t>((x / 3 + y + shift) % static_cast<int>(colors.size()));
  return b;
}

TColor RefColor(const vmtest::RefGif& ref, const vmtest::RefFrame& f, int x, int y)
{
  const auto& table = f.HasLocalTable ? f.LocalTable : ref.GlobalTable;
  const auto& t = table.at(f.Pixels.at(std::size_t(y) * f.Width + x));
  return RGB(t[0], t[1], t[2]);
}

struct Patch {
  int L, T, W, H, Index, Disposal;
};

// Frames that are flat patches over a 4-colour global table: the given first colour, then red,
// green and blue.
void AddPatches(TGifFile& gif, std::array<uint8_t, 3> first, std::initializer_list<Patch> patches)
{
  gif.GlobalTable = std::make_unique<TColorTable>(4);
  gif.GlobalTable->Triples[0] = first;
  gif.GlobalTable->Triples[1] = {255, 0, 0};
  gif.GlobalTable->Triples[2] = {0, 255, 0};
  gif.GlobalTable->Triples[3] = {0, 0, 255};
  gif.ColorBits = 2;
  for (const Patch& p : patches) {
    auto f = std::make_unique<TGifSubImage>(4, &gif);
    f->Left = uint16_t(p.L);
    f->Top = uint16_t(p.T);
    f->Width = uint16_t(p.W);
    f->Height = uint16_t(p.H);
    f->Raster = std::make_unique<TByteArray2D>(p.W, p.H);
    std::fill_n(f->Raster->Data(), p.W * p.H, uint8_t(p.Index));
    f->SetDisposal(p.Disposal);
    gif.Frames.push_back(std::move(f));
  }
}

} // namespace

TEST_F(GifInterop, WrittenAnimationsDecodeInGiflib)
{
  const std::vector<TColor> warm = {RGB(255, 0, 0), RGB(255, 128, 0), RGB(255, 255, 0),
                                    RGB(128, 0, 0), RGB(0, 0, 0)};
  const std::vector<TColor> cool = {RGB(0, 0, 255), RGB(0, 255, 255), RGB(0, 128, 0)};
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "local palettes" : "global palette");
    TGifFile gif;
    gif.LocalPalettes = local;
    std::vector<TBitmap> pictures;
    pictures.push_back(MakePicture(30, 20, warm, 0));
    pictures.push_back(MakePicture(30, 20, warm, 2));
    pictures.push_back(MakePicture(25, 22, local ? cool : warm, 1));
    for (auto& p : pictures)
      gif.AddGraphic(p);
    ASSERT_EQ(gif.FrameCount(), 3);
    gif.GetSubImage(1)->SetLoopCount(0);
    gif.GetSubImage(1)->SetDelay(12);
    gif.GetSubImage(2)->SetDelay(34);
    gif.GetSubImage(2)->SetDisposal(2);
    gif.GetSubImage(2)->SetTransparentColor(RGB(255, 255, 0));
    gif.GetSubImage(3)->SetDelay(56);
    gif.GetSubImage(3)->SetDisposal(3);
    gif.GetSubImage(3)->Interlaced = true;

    const std::vector<uint8_t> bytes = Save(gif);
    const vmtest::RefGif ref = vmtest::DecodeWithGiflib(bytes);
    ASSERT_EQ(ref.Frames.size(), 3u);
    EXPECT_EQ(ref.LoopCount, 0);
    EXPECT_EQ(ref.ScreenWidth, 30);
    EXPECT_EQ(ref.ScreenHeight, 22);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      const vmtest::RefFrame& f = ref.Frames[std::size_t(i)];
      EXPECT_EQ(f.Delay, (i + 1) * 12 + i * 10);
      EXPECT_EQ(f.Disposal, i == 0 ? 2 : i + 1); // a new control block starts with disposal 2
      EXPECT_EQ(f.HasLocalTable, local);         // the first build of frame 1 set the global table
      EXPECT_EQ(f.Interlaced, i == 2);
      ASSERT_EQ(f.Width, pictures[std::size_t(i)].Width());
      for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x)
          ASSERT_EQ(RefColor(ref, f, x, y), pictures[std::size_t(i)].Pixel(x, y)) << x << "," << y;
    }
    ASSERT_GE(ref.Frames[1].TransparentIndex, 0);
    const auto& table = ref.Frames[1].HasLocalTable ? ref.Frames[1].LocalTable : ref.GlobalTable;
    EXPECT_EQ(table[std::size_t(ref.Frames[1].TransparentIndex)],
              (std::array<uint8_t, 3>{255, 255, 0}));

    // Our reader sees the same, and the file on disk is the same too.
    TGifFile back;
    Load(back, bytes);
    vmtest::ExpectSameAsReference(back, ref);
    EXPECT_TRUE(gif.SaveToFile(Path("out.gif")));
    EXPECT_EQ(vmtest::ReadFileBytes(Path("out.gif")), Save(gif));
  }
}

TEST_F(GifInterop, ComposesAsImageMagickCoalesces)
{
  // Screen 8 x 6; white, red, green, blue. Frame 1: 6 x 4 red at the origin. Frame 2: 4 x 3
  // green at (3, 2), reaching past frame 1, with a transparent middle (index 0) and disposal 3.
  // Frame 3: 2 x 2 blue at (1, 1), drawn after frame 2 was taken away again.
  TGifFile gif;
  gif.ScreenWidth = 8;
  gif.ScreenHeight = 6;
  AddPatches(gif, {255, 255, 255},
             {Patch{0, 0, 6, 4, 1, 0}, Patch{3, 2, 4, 3, 2, 3}, Patch{1, 1, 2, 2, 3, 0}});
  TGifSubImage& second = *gif.Frames[1];
  second.Raster->Set(2, 2, 0);
  second.Raster->Set(3, 2, 0);
  second.SetTransparentIndex(0);
  ASSERT_TRUE(gif.SaveToFile(Path("x.gif")));

  Make("convert x.gif -coalesce -background white -alpha remove -alpha off -depth 8 rgb:x.rgb");
  const std::vector<uint8_t> ref = vmtest::ReadFileBytes(Path("x.rgb"));
  ASSERT_EQ(ref.size(), 3u * 8 * 6 * 3);

  TGifFile loaded;
  loaded.LoadFromFile(Path("x.gif"));
  TBitmap target;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    loaded.DrawNextFrame(target);
    ASSERT_EQ(target.Width(), 8);
    ASSERT_EQ(target.Height(), 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint8_t* p = &ref[std::size_t(((i * 6 + y) * 8 + x) * 3)];
        ASSERT_EQ(target.Pixel(x, y) & 0xFFFFFF, RGB(p[0], p[1], p[2])) << x << "," << y;
      }
  }
}

TEST(GifCompose, FramesComposeWithDisposalAndLoop)
{
  // Screen 6 x 4. Frame 1 fills it with index 1 (red); frame 2 is a 2 x 2 patch of index 2
  // (green) at (1, 1) with disposal 2; frame 3 is a 1 x 1 patch of index 3 (blue) at (4, 2).
  TGifFile gif;
  AddPatches(gif, {0, 0, 0},
             {Patch{0, 0, 6, 4, 1, 0}, Patch{1, 1, 2, 2, 2, 2}, Patch{4, 2, 1, 1, 3, 0}});
  TBitmap target;
  gif.DrawNextFrame(target);
  EXPECT_EQ(target.Width(), 6);
  EXPECT_EQ(target.Pixel(5, 3), RGB(255, 0, 0));
  gif.DrawNextFrame(target);
  EXPECT_EQ(target.Pixel(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(target.Pixel(0, 0), RGB(255, 0, 0));
  gif.DrawNextFrame(target);
  EXPECT_EQ(target.Pixel(1, 1), RGB(255, 255, 255)); // frame 2's area went back to white
  EXPECT_EQ(target.Pixel(4, 2), RGB(0, 0, 255));
  EXPECT_EQ(gif.LastFrameIndex, 3);
  EXPECT_FALSE(gif.TakeLooped());
  gif.DrawNextFrame(target);
  EXPECT_TRUE(gif.TakeLooped());
  EXPECT_FALSE(gif.Looped);
  EXPECT_EQ(gif.LastFrameIndex, 1);
  EXPECT_EQ(target.Pixel(4, 2), RGB(255, 0, 0));

  EXPECT_TRUE(gif.DrawFrame(2, target));
  EXPECT_EQ(target.Pixel(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(gif.NextFrameIndex, 3);
}

// Composing goes by the pixels' indices and starts every pass from the same canvas, as
// ImageMagick's coalescing does, in both passes of a loop. The table's first colour (also the
// background's) is white, or green like index 2 so that a colour stands for two indices.
TEST_F(GifInterop, ComposesEveryPassAsImageMagickCoalesces)
{
  struct Case {
    const char* Name;
    std::array<uint8_t, 3> First;
    std::initializer_list<Patch> Patches;
    int TransparentFrame; // 0-based; -1: none
    int TransparentIndex;
  };
  const Case cases[] = {
      // Frame 1 covers the screen and is taken away again: the canvas under it shows.
      {"restore to previous after the first frame",
       {255, 255, 255},
       {Patch{0, 0, 8, 6, 1, 3}, Patch{2, 1, 3, 3, 3, 0}, Patch{5, 4, 2, 2, 2, 0}},
       -1,
       0},
      // Index 0 is transparent and has index 2's colour: only the pixels of index 0 let the
      // picture below show (frame 2's middle column is index 0, the rest index 2).
      {"transparent index of a drawn colour",
       {0, 255, 0},
       {Patch{0, 0, 8, 6, 1, 0}, Patch{1, 1, 3, 4, 2, 0}, Patch{4, 0, 2, 2, 3, 0}},
       1,
       0},
      // A transparent index no pixel uses: the whole frame is drawn.
      {"unused transparent index",
       {0, 255, 0},
       {Patch{0, 0, 8, 6, 1, 0}, Patch{2, 2, 4, 3, 3, 0}, Patch{0, 0, 2, 2, 2, 0}},
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGifFile gif;
    gif.ScreenWidth = 8;
    gif.ScreenHeight = 6;
    AddPatches(gif, c.First, c.Patches);
    if (c.TransparentFrame >= 0) {
      TGifSubImage& f = *gif.Frames[std::size_t(c.TransparentFrame)];
      for (int y = 1; y <= f.Raster->Height(); ++y)
        if (std::string(c.Name).find("drawn colour") != std::string::npos)
          f.Raster->Set(2, y, 0);
      f.SetTransparentIndex(c.TransparentIndex);
    }
    ASSERT_TRUE(gif.SaveToFile(Path("t.gif")));
    Make("convert t.gif -coalesce -background white -alpha remove -alpha off -depth 8 rgb:t.rgb");
    const std::vector<uint8_t> ref = vmtest::ReadFileBytes(Path("t.rgb"));
    ASSERT_EQ(ref.size(), 3u * 8 * 6 * 3);

    TGifFile loaded;
    loaded.LoadFromFile(Path("t.gif"));
    TBitmap target;
    for (int pass = 1; pass <= 2; ++pass)
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("pass " + std::to_string(pass) + ", frame " + std::to_string(i + 1));
        loaded.DrawNextFrame(target);
        ASSERT_EQ(target.Width(), 8);
        ASSERT_EQ(target.Height(), 6);
        int wrong = 0;
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < 8; ++x) {
            const uint8_t* p = &ref[std::size_t(((i * 6 + y) * 8 + x) * 3)];
            wrong += (target.Pixel(x, y) & 0xFFFFFF) != RGB(p[0], p[1], p[2]);
          }
        EXPECT_EQ(wrong, 0);
      }
  }
}

// The written screen takes in images placed at offsets, so other readers show them whole.
TEST_F(GifInterop, WrittenScreenHoldsEveryImageWhereItLies)
{
  TGifFile gif;
  const std::vector<TColor> colours = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255),
                                       RGB(255, 255, 255)};
  TBitmap small = MakePicture(5, 4, colours, 0);
  TBitmap wide = MakePicture(9, 2, colours, 1);
  gif.AddGraphic(small);
  gif.AddGraphic(wide);
  gif.Frames[0]->Left = 7;
  gif.Frames[0]->Top = 3;
  gif.Frames[1]->Left = 2;
  const std::vector<uint8_t> bytes = Save(gif);
  const vmtest::RefGif ref = vmtest::DecodeWithGiflib(bytes);
  EXPECT_EQ(ref.ScreenWidth, 12);
  EXPECT_EQ(ref.ScreenHeight, 7);

  ASSERT_TRUE(gif.SaveToFile(Path("s.gif")));
  Make("convert s.gif -coalesce -depth 8 rgb:s.rgb");
  const std::vector<uint8_t> shown = vmtest::ReadFileBytes(Path("s.rgb"));
  ASSERT_EQ(shown.size(), 2u * 12 * 7 * 3);
  // The first image's bottom right pixel is on ImageMagick's first picture.
  const TColor corner = colours[(4 / 3 + 3) % 4];
  const uint8_t* p = &shown[std::size_t((6 * 12 + 11) * 3)];
  EXPECT_EQ(RGB(p[0], p[1], p[2]), corner);
}

// An image of no pixels (giflib reads such files) is passed over: the canvas stays for its
// delay and the animation goes on and loops; as the first image it leaves the filled canvas.
TEST(GifCompose, EmptyImagesArePassedOver)
{
  TGifFile made;
  made.ScreenWidth = 4;
  made.ScreenHeight = 3;
  AddPatches(made, {0, 0, 0},
             {Patch{0, 0, 0, 0, 0, 0}, Patch{0, 0, 4, 3, 1, 0}, Patch{2, 1, 0, 0, 0, 0},
              Patch{1, 1, 1, 1, 3, 0}});
  const std::vector<uint8_t> bytes = Save(made);
  TGifFile gif;
  Load(gif, bytes);
  ASSERT_EQ(gif.FrameCount(), 4);

  const TColor red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
  const struct {
    int Last;
    TColor At00, At11;
  } steps[] = {{1, white, white}, {2, red, red},     {3, red, red},
               {4, red, blue},    {1, white, white}, {2, red, red}};
  TBitmap target;
  for (const auto& s : steps) {
    gif.DrawNextFrame(target);
    SCOPED_TRACE(s.Last);
    EXPECT_EQ(gif.LastFrameIndex, s.Last);
    ASSERT_EQ(target.Width(), 4);
    EXPECT_EQ(target.Pixel(0, 0) & 0xFFFFFF, s.At00);
    EXPECT_EQ(target.Pixel(1, 1) & 0xFFFFFF, s.At11);
  }
}
