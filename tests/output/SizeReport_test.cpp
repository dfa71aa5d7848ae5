/*
 * Checks the HTML page and the JPEG thumbnails that WriteSizeReport produces for a scene. Two
 * tests call the thumbnail sizing and saving functions alone; the others fill the fixture's scene
 * with sprites, write a report into its temporary folder and read the result back. The expected
 * page is put together from the fixed strings and Row(), then compared as a whole, so the order of
 * rows, the image numbers and the line ends all count.
 */
#include "output/SizeReport.h"

#include "engine/SceneFixtures_support.h"
#include "engine/codecs/JpgImg.h"
#include "engine/scenefile/SceneStream_support.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace vm {
namespace {

using vmtest::Solid;

// The page's fixed lines, as the consultant writes them.
const std::string PageStart =
    "<HTML><HEAD><TITLE>Size Consultant Report</TITLE></HEAD>\r\n"
    "<BODY>\r\n"
    "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr><td>"
    "<CENTER><FONT SIZE=+2><B>Size Report</B></FONT></CENTER><HR></td></tr></table><BR>\r\n";
const std::string PageEnd = "<HR>\r\n</BODY></HTML>\r\n";
const std::string RowStart =
    "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr><td>";
const std::string RowEnd = "</td></tr></table><BR>\r\n";

// The image goes in by its bare name, relative to the page, and the text goes in unescaped because
// the advice strings carry their own markup.
std::string Row(const std::string& image, const std::string& text)
{
  return RowStart + "<IMG SRC=\"" + image + "\" HSPACE=10 ALIGN=LEFT>" + text + RowEnd;
}

// The advice strings are compared character by character, odd grammar included, so a wording
// corrected here alone makes the tests fail.
const std::string PictureText =
    "The frame contains a BMP image, which has bigger size than same GIF or JPEG image. It will "
    "be better to convert the frame to GIF or JPEG format to reduce size of animation.<BR>To "
    "convert the frame select <B>Export | Export to .GIF, .JPEG, .BMP</B> from the <B>File</B> "
    "menu.";
const std::string MovieText =
    "The AVI movie in the frame has frame rate bigger than the animation frame rate, this means "
    "the some frames from AVI movie will never show. It is a good idea to rewrite the AVI file "
    "with smaller frame rate.<BR>To rewrite AVI file select <B>Export | Export to .AVI file</B> "
    "from the <B>File</B> menu.";
const std::string ManyFramesText =
    "The sprite contains number of frames, which can be converted to GIF or AVI image as one "
    "frame. This will reduce size of animation.<BR>To convert the sprite select <B>Export | "
    "Export to .GIF, .JPEG, .BMP</B> from the <B>File</B> menu.";
const std::string ShrinkText =
    "The sprite is shown always in smaller size, it is better to shrink the image and show it in "
    "100% scale.<BR>To shrink the sprite select <B>Resize Frames</B> from the <B>Effects</B> "
    "menu.";

// Lets a test put a movie above or below the scene's own rate without a real AVI file.
class TRatedAvi : public vmtest::TFakeAviSource {
public:
  explicit TRatedAvi(double fps) : Fps(fps) {}
  double FramesPerSecond() const override { return Fps; }
  double Fps;
};

// Each test gets a new fixture object, so it starts with an empty folder and an empty scene, and
// no file from another test can affect Files().
class SizeReportTest : public testing::Test {
protected:
  // Ends in a slash because file names are appended to it directly.
  std::string Folder() const { return Dir.path().toStdString() + "/"; }
  std::string Report() const { return Folder() + "SizeReport.htm"; }
  std::string Page() const
  {
    const std::vector<uint8_t> bytes = ReadWholeFile(Report());
    return {bytes.begin(), bytes.end()};
  }
  // Directories are listed too, so a folder left behind or created by the report shows up. QDir
  // sorts by name unless told otherwise, so expected lists must be in name order.
  QStringList Files() const
  {
    return QDir(Dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }
  // Adds one frame per picture; an empty list gives a sprite without frames, which the caller then
  // fills from picture sources.
  TSprite* AddSprite(const std::vector<TBitmap>& pictures)
  {
    int32_t index = 0;
    TSprite* s = Scene.AddSprite(index);
    for (const TBitmap& p : pictures) {
      // SetPicture gets a copy, so the caller's picture stays as it was.
      TBitmap copy(p);
      s->AddFrame()->SetPicture(copy, 0, clWhite, -1, -1);
    }
    return s;
  }
  // Adds a step at each call, and the number matters: one shrinking step brings the shrink advice,
  // two do not.
  static void FixedStep(TSprite& s, double scaleX)
  {
    TMovingStepParams p;
    p.Kind = mkFixed;
    p.StartScaleX = scaleX;
    s.Motion->AddStepWithParams(p, &s);
  }

  QTemporaryDir Dir;
  TVistamorScene Scene;
};

TEST_F(SizeReportTest, ThumbnailSizes)
{
  // The longer side is brought down to 400 and the other follows in proportion: 300x900 gives 300
  // * 400 / 900 = 133. Smaller pictures are not enlarged, and a side never falls to 0: 2000x1
  // would give 0.2 and becomes 1.
  const struct {
    int W, H, TW, TH;
  } cases[] = {
      {1000, 500, 400, 200}, {300, 900, 133, 400}, {400, 400, 400, 400}, {10, 20, 10, 20},
      {500, 500, 400, 400},  {401, 399, 400, 398}, {2000, 1, 400, 1},    {1, 3000, 1, 400},
  };
  for (const auto& c : cases) {
    const TThumbnailSize s = ReportThumbnailSize(c.W, c.H);
    EXPECT_EQ(std::make_pair(s.Width, s.Height), std::make_pair(c.TW, c.TH)) << c.W << "x" << c.H;
  }
}

TEST_F(SizeReportTest, ThumbnailIsAJpegOfItsSize)
{
  const std::string file = Folder() + "thumb.jpg";
  for (const auto& [w, h, tw, th] : {std::tuple{1000, 500, 400, 200}, {300, 900, 133, 400}}) {
    TBitmap picture = Solid(w, h, clRed);
    picture.SetPixelFormat(pf8bit); // a paletted picture goes through as well
    SaveReportThumbnail(picture, file);
    TJPEGImage jpeg;
    jpeg.SetFileName(file);
    EXPECT_EQ(jpeg.Picture.Width(), tw);
    EXPECT_EQ(jpeg.Picture.Height(), th);
    // JPEG is lossy, so pure red is checked with a margin at the centre instead of for exact
    // values.
    const TColor c = jpeg.Picture.Pixel(tw / 2, th / 2);
    EXPECT_GT(GetRValue(c), 240);
    EXPECT_LT(GetGValue(c), 16);
    EXPECT_EQ(picture.Width(), w); // the caller's picture is left alone
  }
}

TEST_F(SizeReportTest, EmptySceneIsGoodWork)
{
  EXPECT_TRUE(WriteSizeReport(Scene, Report(), Folder()));
  EXPECT_EQ(Page(), PageStart +
                        "<CENTER><FONT SIZE=+2>Size Consultant has not found any point that has "
                        "to be optimized.<BR>Good work!!!</FONT></CENTER></BODY></HTML>\r\n" +
                        PageEnd);
  // No advice means no thumbnail either: the page is the folder's one entry.
  EXPECT_EQ(Files(), QStringList{QStringLiteral("SizeReport.htm")});
}

TEST_F(SizeReportTest, OneBitmapFrameGetsThePictureAdvice)
{
  AddSprite({Solid(1000, 500, clBlue)});
  std::vector<std::pair<int, int>> progress;
  EXPECT_TRUE(WriteSizeReport(Scene, Report(), Folder(),
                              [&](int32_t i, int32_t last) { progress.emplace_back(i, last); }));
  EXPECT_EQ(Page(), PageStart + Row("Image0.jpg", PictureText) + PageEnd);
  TJPEGImage jpeg;
  jpeg.SetFileName(Folder() + "Image0.jpg");
  EXPECT_EQ(jpeg.Picture.Width(), 400);
  EXPECT_EQ(jpeg.Picture.Height(), 200);
  // The second number is the last sprite's index, not the count, so a single sprite reports {0,
  // 0}.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
}

// Every advice in its order, per sprite, with the thumbnails numbered as they are written.
TEST_F(SizeReportTest, AdviceInOrder)
{
  // In milliseconds: 1000 / 100 gives the 10 steps per second that the movie rates are compared
  // with.
  Scene.TimerInterval = 100;
  // Two bitmap frames, shown shrunk by its one Fixed step: many frames, then shrink.
  TSprite* many = AddSprite({Solid(8, 6, clRed), Solid(8, 6, clLime)});
  FixedStep(*many, 0.5);
  // A JPEG frame and a movie of 25 frames per second (faster than the 10 steps per second) and
  // one of 5: one movie advice, and many frames for the JPEG frame does not count.
  TSprite* movies = AddSprite({});
  TJPEGImage jpeg;
  jpeg.Picture.Assign(Solid(6, 4, clNavy));
  // The JPEG is passed by address and serves frames of two sprites, while each movie is handed
  // over in a unique_ptr.
  movies->AddFrame()->SetPictureSource(&jpeg, 0, clWhite, -1, -1);
  movies->AddFrame()->SetPictureSource(std::make_unique<TRatedAvi>(25), 0, clWhite, -1, -1);
  movies->AddFrame()->SetPictureSource(std::make_unique<TRatedAvi>(5), 0, clWhite, -1, -1);
  // Kept sources everywhere, full size, two Fixed steps: nothing.
  TSprite* clean = AddSprite({});
  clean->AddFrame()->SetPictureSource(&jpeg, 0, clWhite, -1, -1);
  // Both steps scale to 0.5, as the single step of the first sprite does, yet no shrink advice is
  // expected here.
  FixedStep(*clean, 0.5);
  FixedStep(*clean, 0.5);
  // One bitmap frame shrunk: picture, then shrink.
  FixedStep(*AddSprite({Solid(3, 3, clYellow)}), 0.25);

  std::vector<std::pair<int, int>> progress;
  EXPECT_TRUE(WriteSizeReport(Scene, Report(), Folder(),
                              [&](int32_t i, int32_t last) { progress.emplace_back(i, last); }));
  // Images are numbered by advice, not by sprite: the first sprite takes 0 and 1, the movies 2,
  // the clean sprite none and the last one 3 and 4.
  EXPECT_EQ(Page(), PageStart + Row("Image0.jpg", ManyFramesText) + Row("Image1.jpg", ShrinkText) +
                        Row("Image2.jpg", MovieText) + Row("Image3.jpg", PictureText) +
                        Row("Image4.jpg", ShrinkText) + PageEnd);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(FileExists(Folder() + "Image" + std::to_string(i) + ".jpg")) << i;
  // Progress comes once per sprite, also for the clean one: four calls beside five thumbnails.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(SizeReportTest, AFailedThumbnailStopsTheReportButClosesThePage)
{
  // Two sprites, so that the test also shows the second is not tried once the first has failed.
  AddSprite({Solid(4, 4, clRed)});
  AddSprite({Solid(4, 4, clBlue)});
  // Something that is no file stands where the first thumbnail goes.
  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("Image0.jpg")));
  // A failed thumbnail is told by the result, not by an exception, and its row is left out of the
  // page.
  EXPECT_FALSE(WriteSizeReport(Scene, Report(), Folder()));
  EXPECT_EQ(Page(), PageStart + PageEnd);
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("Image0.jpg"), QStringLiteral("SizeReport.htm")}));
}

TEST_F(SizeReportTest, APageThatCannotBeWrittenLeavesNothing)
{
  AddSprite({Solid(4, 4, clRed)});
  const std::string missing = Folder() + "gone/";
  // Unlike a failed thumbnail, a page that cannot be created throws. The missing folder is not
  // made, and no thumbnail is left elsewhere.
  EXPECT_THROW(WriteSizeReport(Scene, missing + "SizeReport.htm", missing), EWriteError);
  EXPECT_TRUE(Files().isEmpty());
}

} // namespace
} // namespace vm
