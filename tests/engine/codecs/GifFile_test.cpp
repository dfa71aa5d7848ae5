#include "GifTest_support.h"
#include "TestSupport.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vm;
using vmtest::Hex;

namespace {

// A 2 x 2 GIF89a worked out by hand: a 4-colour global table (black, white, red, blue), a
// NETSCAPE2.0 block looping 1000 times, a graphic control block (disposal 2, transparent index
// 1, delay 10), the pixels 0 1 / 1 0 coded as clear 0 1 1 at 3 bits then 0 and end at 4 bits,
// and a comment after the image.
const char* const HandBuilt = "47 49 46 38 39 61  02 00 02 00 91 00 00"
                              "00 00 00 FF FF FF FF 00 00 00 00 FF"
                              "21 FF 0B 4E 45 54 53 43 41 50 45 32 2E 30 03 01 E8 03 00"
                              "21 F9 04 09 0A 00 01 00"
                              "2C 00 00 00 00 02 00 02 00 00 02 03 44 02 05 00"
                              "21 FE 05 68 65 6C 6C 6F 00"
                              "3B";

using vmtest::Load;
using vmtest::Save;

std::string LoadError(const std::vector<uint8_t>& bytes)
{
  TGifFile gif;
  try {
    Load(gif, bytes);
  } catch (const EGifException& e) {
    return e.what();
  }
  return "";
}

// A file of n frames of w x h built in memory, frame i filled with index i.
void BuildFrames(TGifFile& gif, int n, int w, int h)
{
  gif.GlobalTable = std::make_unique<TColorTable>(16);
  gif.ColorBits = 4;
  gif.ScreenWidth = static_cast<uint16_t>(w);
  gif.ScreenHeight = static_cast<uint16_t>(h);
  for (int i = 0; i < n; ++i) {
    auto f = std::make_unique<TGifSubImage>(16, &gif);
    f->Width = static_cast<uint16_t>(w);
    f->Height = static_cast<uint16_t>(h);
    f->Raster = std::make_unique<TByteArray2D>(w, h);
    std::fill_n(f->Raster->Data(), w * h, static_cast<uint8_t>(i));
    gif.Frames.push_back(std::move(f));
  }
}

} // namespace

TEST(GifFile, HandBuiltFileLoadsAndSavesByteForByte)
{
  const std::vector<uint8_t> bytes = Hex(HandBuilt);
  TGifFile gif;
  Load(gif, bytes);
  EXPECT_EQ(gif.Version, (std::array<uint8_t, 3>{'8', '9', 'a'}));
  EXPECT_EQ(gif.ScreenWidth, 2);
  EXPECT_EQ(gif.ColorBits, 2);
  EXPECT_EQ(gif.GlobalTable->Count, 4);
  EXPECT_EQ(gif.GlobalTable->ColorAt(2), RGB(255, 0, 0));
  ASSERT_EQ(gif.FrameCount(), 2); // the trailing comment makes an image-less frame

  TGifSubImage& f = *gif.GetSubImage(1);
  EXPECT_EQ(f.GetDelay(), 10);
  EXPECT_EQ(f.Disposal, 2);
  EXPECT_TRUE(f.Transparent);
  EXPECT_EQ(f.GetTransparentColor(), RGB(255, 255, 255));
  EXPECT_EQ(f.Raster->Get(2, 1), 1);
  EXPECT_EQ(f.Raster->Get(1, 2), 1);
  EXPECT_EQ(f.Raster->Get(2, 2), 0);
  ASSERT_EQ(f.Extensions()[0]->Kind, TExtension::Application);
  EXPECT_EQ(f.Extensions()[0]->SubBlocks[0], std::string("\x01\xE8\x03", 3));

  TGifSubImage& tail = *gif.GetSubImage(2);
  EXPECT_TRUE(tail.IsEmpty());
  EXPECT_EQ(tail.GetComment().Lines, std::vector<std::string>{"hello"});

  EXPECT_EQ(Save(gif), bytes);
  EXPECT_EQ(gif.GetSubImage(0), gif.GetSubImage(1));
  EXPECT_EQ(gif.GetSubImage(3), gif.GetSubImage(1));

  const vmtest::RefGif ref = vmtest::DecodeWithGiflib(bytes);
  vmtest::ExpectSameAsReference(gif, ref);
  EXPECT_EQ(ref.LoopCount, 1000);
}

TEST(GifFile, VersionAndExtensionChecks)
{
  const std::vector<uint8_t> good = Hex(HandBuilt);
  struct Case {
    const char* Header;
    const char* Error;
  };
  for (const Case c : {Case{"GIF89A", ""}, Case{"GIF87a", ""}, Case{"XYZ89a", ""},
                       Case{"GIF88a", "Gif Version must be 87a or 89a"},
                       Case{"GIF", "Gif Version must be 87a or 89a"}}) {
    std::vector<uint8_t> bytes = good;
    const std::string h = c.Header;
    if (h.size() < 6)
      bytes.resize(h.size());
    std::copy(h.begin(), h.end(), bytes.begin());
    EXPECT_EQ(LoadError(bytes), c.Error) << c.Header;
  }

  std::vector<uint8_t> bytes = good;
  bytes[0x2D] = 0xFA; // the graphic control label
  EXPECT_EQ(LoadError(bytes), "Unrecognized extension block.\r\nCode = $FA");
}

TEST(GifFile, DamagedFilesStopCleanly)
{
  const std::vector<uint8_t> good = Hex(HandBuilt);
  // Every cut of the file either loads what it holds or raises the codec's error.
  for (std::size_t n = 0; n < good.size(); ++n) {
    TGifFile gif;
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      Load(gif, cut);
      if (n >= 0x3F) { // from the code size byte on the image is kept, however short its data
        EXPECT_GE(gif.FrameCount(), 1) << n;
      }
    } catch (const EGifException&) {
      EXPECT_LT(n, 6u);
    }
  }

  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Error;
    int Frames;
  };
  const std::string head = "47 49 46 38 39 61 02 00 02 00 80 00 00 00 00 00 FF FF FF ";
  const Case cases[] = {
      {"global table flag with its bytes missing", "47 49 46 38 39 61 02 00 02 00 87 00 00 01 02",
       "", 0},
      {"large frame with a few bytes of data",
       head + "2C 00 00 00 00 00 10 00 10 00 02 02 4C 01 00 3B",
       "Image size does not match its data", 0},
      {"frame larger than any picture", head + "2C 00 00 00 00 FF FF FF FF 00 02 02 4C 01 00 3B",
       "Image too large", 0},
      {"screen larger than any picture",
       "47 49 46 38 39 61 00 40 01 40 80 00 00 00 00 00 FF FF FF 3B", "Image too large", 0},
      {"frame far off the screen",
       head + "2C 00 00 00 00 01 00 01 00 00 02 02 4C 01 00 2C FF 3F 01 40 01 00 01 00 00 02 02 "
              "4C 01 00 3B",
       "Image too large", 0},
      {"zero-size frame", head + "2C 00 00 00 00 00 00 05 00 00 02 02 4C 01 00 3B", "", 1},
      {"code size byte out of range", head + "2C 00 00 00 00 01 00 01 00 00 0C 01 00 00 3B",
       "Bad code Size", 0},
      {"code above the table", head + "2C 00 00 00 00 02 00 01 00 00 02 02 CC 01 00 3B", "Bad code",
       0},
      {"local table flag with its bytes missing", head + "2C 00 00 00 00 01 00 01 00 87 00 00", "",
       0},
      {"sub-block longer than the file", head + "2C 00 00 00 00 01 00 01 00 00 02 40 4C 01", "", 1},
      {"unknown block introducer", head + "2C 00 00 00 00 01 00 01 00 00 02 02 4C 01 00 99 2C", "",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGifFile gif;
    std::string error;
    try {
      Load(gif, Hex(c.Bytes));
    } catch (const EGifException& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(gif.FrameCount(), c.Frames);
  }
}

TEST(GifFile, HostileFilesAreRefusedWithinTheirBudget)
{
  // The seeds of the GIF fuzz entry made by tests/fuzz/make_gif_seeds.py. Each claims far more
  // picture memory than its bytes stand for; each is refused before the claim is allocated,
  // or (the budget file) once its pictures pass the budget, and leaves no frame behind.
  struct Case {
    const char* File;
    const char* Error;
    int64_t Budget;
    int64_t MaxCharged;
  };
  const int64_t mb = int64_t{1} << 20;
  const Case cases[] = {
      {"hostile_many_frames.gif", "Image size does not match its data", 1024 * mb, mb},
      {"hostile_huge_frame.gif", "Image too large", 1024 * mb, 0},
      {"hostile_huge_screen.gif", "Image too large", 1024 * mb, 0},
      {"hostile_far_frame.gif", "Image too large", 1024 * mb, mb},
      {"../replay_only/gif/hostile_budget.gif",
       "error in TBigByteArray.create: Not enough contiguous memory available\r\n requested "
       "memory block: 67108864 bytes",
       300 * mb, 300 * mb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    TPictureBudgetScope budget(c.Budget); // the file's own budget shares this one
    TGifFile gif;
    std::string error;
    try {
      gif.LoadFromFile(vmtest::FixturePath(std::string("../fuzz/gif/") + c.File));
    } catch (const Exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error);
    EXPECT_LE(budget.Used(), c.MaxCharged);
    EXPECT_EQ(gif.FrameCount(), 0);
  }
}

TEST(GifFile, GraphicControlAndLoopSetters)
{
  TGifFile gif;
  TGifSubImage f(4, &gif);
  f.SetDelay(25);
  ASSERT_EQ(f.Extensions().size(), 1u);
  EXPECT_EQ(f.Extensions()[0]->Header, (std::vector<uint8_t>{4, 8, 25, 0, 0, 0}));
  f.SetTransparentIndex(5);
  ASSERT_EQ(f.Extensions().size(), 1u);
  EXPECT_EQ(f.Extensions()[0]->Header, (std::vector<uint8_t>{4, 9, 25, 0, 5, 0}));
  f.SetDisposal(3);
  EXPECT_EQ(f.Extensions()[0]->Header[1], 0x0D);
  EXPECT_EQ(f.Disposal, 3);
  f.SetTransparent(false);
  EXPECT_EQ(f.Extensions()[0]->Header[1], 0x0C);
  EXPECT_EQ(f.GetTransparentColor(), 0xFFFFFFFFu);

  TGifSubImage g(4, &gif);
  g.SetTransparentIndex(2);
  EXPECT_EQ(g.Extensions()[0]->Header[1], 9);
  TGifSubImage d(4, &gif);
  d.SetDisposal(1);
  EXPECT_EQ(d.Extensions()[0]->Header[1], 4);

  // Looping: a NETSCAPE2.0 block is added or rewritten; other application blocks keep their data.
  auto xmp = std::make_unique<TExtension>();
  xmp->Kind = TExtension::Application;
  xmp->Header = {11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P'};
  xmp->SubBlocks.Lines = {"<x/>"};
  TExtensionList list;
  list.push_back(std::move(xmp));
  f.SetExtensions(std::move(list));
  f.SetLoopCount(1000);
  f.SetLoopCount(1000);
  ASSERT_EQ(f.Extensions().size(), 2u);
  EXPECT_EQ(f.Extensions()[0]->SubBlocks.Lines, std::vector<std::string>{"<x/>"});
  EXPECT_EQ(f.Extensions()[1]->SubBlocks.Lines,
            std::vector<std::string>{std::string("\x01\xE8\x03", 3)});
}

TEST(GifFile, CommentsRoundTrip)
{
  TGifFile gif;
  BuildFrames(gif, 2, 3, 2);
  TStringList lines;
  lines.Lines = {"first", "", std::string(300, 'x')};
  gif.SetComment(lines);
  ASSERT_EQ(gif.FrameCount(), 3);
  TGifFile back;
  Load(back, Save(gif));
  ASSERT_EQ(back.FrameCount(), 3);
  // The empty line cannot be stored as a sub-block and the long one is split.
  EXPECT_EQ(back.GetSubImage(3)->GetComment().Lines,
            (std::vector<std::string>{"first", std::string(255, 'x'), std::string(45, 'x')}));
}

TEST(GifFile, FrameAsBitmapImage)
{
  TGifFile gif;
  gif.GlobalTable = std::make_unique<TColorTable>(16);
  TGifSubImage f(16, &gif);
  f.Raster = std::make_unique<TByteArray2D>(10, 3);
  f.Width = 10;
  f.Height = 3;
  for (int x = 1; x <= 10; ++x)
    f.Raster->Set(x, 3, static_cast<uint8_t>(x));
  TMemoryStream s;
  s.WriteBuffer("junk", 4);
  f.SaveToBitmapStream(s);
  EXPECT_EQ(s.Position(), 0);
  const std::vector<uint8_t>& b = s.Bytes();
  ASSERT_EQ(b.size(), 1114u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 30),
            Hex("42 4D 5A 04 00 00 00 00 00 00 36 04 00 00 28 00 00 00 0A 00 00 00 03 00 00 00"
                "01 00 08 00"));
  EXPECT_EQ(b[38], 143);
  // Palette entry 9 of the global table (VGA red) as blue, green, red, 0.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + 36, b.begin() + 54 + 40), Hex("00 00 FF 00"));
  // The first stored row is the frame's last one, padded to 12 bytes.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1078, b.begin() + 1090),
            Hex("01 02 03 04 05 06 07 08 09 0A 00 00"));

  TBitmap* picture = f.GetBitmap();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Pixel(8, 2), RGB(255, 0, 0));
}

TEST(GifFile, SaveReportsProgressAndStopsOnCancel)
{
  TGifFile gif;
  BuildFrames(gif, 3, 4, 4);
  TMessageRecorder window;
  window.OnMessage = [](const TMessageRecorder::Entry&) { CancelRequested = 1; };
  gif.ProgressWindow = &window;
  CancelRequested = 0;
  const std::vector<uint8_t> bytes = Save(gif);
  ASSERT_EQ(window.Received.size(), 1u);
  EXPECT_EQ(window.Received[0].Msg, WM_ENCODEPROGRESS);
  EXPECT_EQ(window.Received[0].WParam, 0);
  EXPECT_EQ(window.Received[0].LParam, 2);
  EXPECT_EQ(bytes.back(), 0x3B);
  EXPECT_EQ(vmtest::DecodeWithGiflib(bytes).Frames.size(), 1u);

  // A cancelled save to a file leaves the file there untouched.
  QTemporaryDir dir;
  const std::string path = dir.filePath("old.gif").toStdString();
  vmtest::WriteFileBytes(path, {1, 2, 3});
  EXPECT_FALSE(gif.SaveToFile(path)); // the caller learns that nothing was saved
  EXPECT_EQ(vmtest::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  CancelRequested = 0;
  gif.ProgressWindow = nullptr;
  EXPECT_TRUE(gif.SaveToFile(path));
  EXPECT_EQ(vmtest::DecodeWithGiflib(vmtest::ReadFileBytes(path)).Frames.size(), 3u);

  // Loading reports the position after every block and (1, 1) at the end, also on an error.
  TMessageRecorder loadWindow;
  TGifFile loaded;
  loaded.ProgressWindow = &loadWindow;
  Load(loaded, bytes);
  ASSERT_GE(loadWindow.Received.size(), 2u);
  EXPECT_EQ(loadWindow.Received.front().LParam, static_cast<intptr_t>(bytes.size()));
  EXPECT_EQ(loadWindow.Received.back().WParam, 1);
  EXPECT_EQ(loadWindow.Received.back().LParam, 1);
  loadWindow.Received.clear();
  EXPECT_THROW(Load(loaded, Hex("47 49 46 38 38 61")), EGifException);
  ASSERT_EQ(loadWindow.Received.size(), 1u);
  EXPECT_EQ(loadWindow.Received[0].WParam, 1);
}

TEST(GifFile, SavingWithoutFramesRaises)
{
  TGifFile gif;
  try {
    Save(gif);
    ADD_FAILURE();
  } catch (const EGifException& e) {
    EXPECT_STREQ(e.what(), "unexpected number of colors");
  }
  try {
    TGifSubImage f(6, &gif);
    ADD_FAILURE();
  } catch (const EGifException& e) {
    EXPECT_STREQ(e.what(), "Number of colors (6) wrong; must be a power of 2");
  }
}
