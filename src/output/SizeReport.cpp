/*
 * Examines the sprites of a scene for ways to make them smaller and writes the findings as an HTML
 * page. WriteSizeReport() opens a new file and passes the sprites one by one to AdviseOnSprite(),
 * which calls the writer once per finding. The writer saves a thumbnail, adds a table row and sets
 * Reported, which decides whether the page says that nothing was found. The finished page then
 * replaces the old one.
 */
#include "output/SizeReport.h"

#include "engine/Frame.h"
#include "engine/FrameSource.h"
#include "engine/Moving.h"
#include "engine/MovingStep.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/JpgImg.h"
#include "engine/imaging/Resample.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace vm {

// The four advice texts name their image by the same mark as ReportImagePlaceholder. If the two
// differ, the search finds nothing and the thumbnail's name never reaches the page.
const char* const PictureAdvice =
    "<IMG SRC=\"##1\" HSPACE=10 ALIGN=LEFT>The frame contains a BMP image, which has bigger size "
    "than same GIF or JPEG image. It will be better to convert the frame to GIF or JPEG format to "
    "reduce size of animation.<BR>To convert the frame select <B>Export | Export to .GIF, .JPEG, "
    ".BMP</B> from the <B>File</B> menu.";
const char* const MovieRateAdvice =
    "<IMG SRC=\"##1\" HSPACE=10 ALIGN=LEFT>The AVI movie in the frame has frame rate bigger than "
    "the animation frame rate, this means the some frames from AVI movie will never show. It is a "
    "good idea to rewrite the AVI file with smaller frame rate.<BR>To rewrite AVI file select "
    "<B>Export | Export to .AVI file</B> from the <B>File</B> menu.";
const char* const ManyFramesAdvice =
    "<IMG SRC=\"##1\" HSPACE=10 ALIGN=LEFT>The sprite contains number of frames, which can be "
    "converted to GIF or AVI image as one frame. This will reduce size of animation.<BR>To convert "
    "the sprite select <B>Export | Export to .GIF, .JPEG, .BMP</B> from the <B>File</B> menu.";
const char* const ShrinkAdvice =
    "<IMG SRC=\"##1\" HSPACE=10 ALIGN=LEFT>The sprite is shown always in smaller size, it is "
    "better to shrink the image and show it in 100% scale.<BR>To shrink the sprite select "
    "<B>Resize Frames</B> from the <B>Effects</B> menu.";

namespace {

const char* const TableStart =
    "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr><td>";
const char* const TableEnd = "</td></tr></table><BR>";

constexpr int32_t ThumbnailQuality = 90;

// A plain picture: no JPEG bytes, GIF or AVI kept with it.
bool KeepsNoSource(const TFrame& frame)
{
  return frame.HasSource == 0;
}

} // namespace

// Keeps the proportions by scaling the shorter side with the longer one. 800 x 600 gives 400 / 800
// * 600 = 300, so 400 x 300; 300 x 1200 gives 100 x 400. For 2000 x 2 the result 0.4 rounds to 0
// and is raised to 1.
TThumbnailSize ReportThumbnailSize(int32_t width, int32_t height)
{
  if (width <= ReportThumbnailSide && height <= ReportThumbnailSide)
    return {width, height};
  const bool landscape = height < width;
  // Doubles keep the fraction of the quotient below; in integers 400 / 800 would be 0.
  const double longer = landscape ? width : height;
  const double shorter = landscape ? height : width;
  // A sliver still gets one pixel: a JPEG of no width cannot be written.
  const auto side = std::max<int32_t>(
      1, static_cast<int32_t>(std::nearbyint(ReportThumbnailSide / longer * shorter)));
  return landscape ? TThumbnailSize{ReportThumbnailSide, side}
                   : TThumbnailSize{side, ReportThumbnailSide};
}

void WriteReportLine(TStream& stream, const std::string& text)
{
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.WriteBuffer("\r\n", 2);
}

void SaveReportThumbnail(const TBitmap& bitmap, const std::string& fileName)
{
  // A picture within the limit is resampled and saved the same way, at its own size.
  const TThumbnailSize size = ReportThumbnailSize(bitmap.Width(), bitmap.Height());
  TBitmap source(bitmap); // resampling converts its source
  TBitmap thumbnail(size.Width, size.Height);
  thumbnail.SetPixelFormat(pf24bit);
  SmoothResize(source, thumbnail);
  TJPEGImage jpeg;
  jpeg.SetQuality(ThumbnailQuality);
  jpeg.Picture.Assign(thumbnail);
  jpeg.SaveToFile(fileName);
}

// Each call with a picture writes a new file, so a sprite with two findings gets two numbered
// copies of one thumbnail. If saving raises, the row is not written and Reported keeps its value,
// but the number is used up.
void TSizeReportWriter::WriteReportAdvice(const TBitmap* picture, std::string adviceText,
                                          const std::string& placeholder)
{
  if (picture) {
    const std::string name = "Image" + std::to_string(ThumbnailCount) + ".jpg";
    ++ThumbnailCount;
    // Folder and name are joined without a separator. The page gets the bare name, so a browser
    // finds the image only when the page lies in that same folder.
    SaveReportThumbnail(*picture, Folder + name);
    if (const auto at = adviceText.find(placeholder); at != std::string::npos)
      adviceText.replace(at, placeholder.size(), name);
  }
  WriteReportLine(Stream, TableStart + adviceText + TableEnd);
  Reported = true;
}

namespace {

// Every advice the sprite earns, in the report's order.
void AdviseOnSprite(TSizeReportWriter& report, const TVistamorScene& scene, TSprite& sprite)
{
  // The first frame's picture is copied once and illustrates all advice on this sprite, even
  // advice caused by a later frame. Without a usable picture the pointer stays null and no
  // thumbnail is made.
  TCollection<TFrame>& frames = sprite.Frames();
  TBitmap picture;
  bool hasPicture = false;
  if (frames.Count() > 0 && frames[0]->Image) {
    frames[0]->Image->RestoreImage();
    picture = TBitmap(*frames[0]->Image);
    hasPicture = !picture.Empty() && picture.Width() > 0 && picture.Height() > 0;
  }
  const TBitmap* shown = hasPicture ? &picture : nullptr;

  // This test needs exactly one frame and ManyFramesAdvice more than one, so a sprite never gets
  // both.
  if (frames.Count() == 1 && KeepsNoSource(*frames[0]))
    report.WriteReportAdvice(shown, PictureAdvice);
  for (const auto& frame : frames) {
    const TAviFrameSource* avi = frame->HasSource ? frame->AviSource() : nullptr;
    // Compares milliseconds per frame: a 25 fps movie needs 40, so an interval of 100 earns the
    // advice and one of 40 does not. The test for a positive rate comes first to keep the division
    // valid. Each such frame adds its own row.
    if (avi && avi->FramesPerSecond() > 0 && scene.TimerInterval > 1000.0 / avi->FramesPerSecond())
      report.WriteReportAdvice(shown, MovieRateAdvice);
  }
  // One frame without a source is enough, and however many there are, the sprite gets a single
  // row.
  if (frames.Count() > 1 &&
      std::any_of(frames.begin(), frames.end(), [](const auto& f) { return KeepsNoSource(*f); }))
    report.WriteReportAdvice(shown, ManyFramesAdvice);
  if (sprite.Motion && sprite.Motion->Steps.Count() == 1) {
    const TMovingStep& step = *sprite.Motion->Steps[0];
    // Only a motion of exactly one mkFixed step is judged, by its horizontal scale: 0.5 earns the
    // advice, 1.0 does not.
    if (step.Kind == mkFixed && step.StartScaleX < 1.0)
      report.WriteReportAdvice(shown, ShrinkAdvice);
  }
}

} // namespace

bool WriteSizeReport(TVistamorScene& scene, const std::string& reportPath,
                     const std::string& folder, const TReportProgress& progress)
{
  const std::string written = CreateFileBeside(reportPath);
  bool complete = true;
  try {
    {
      // The inner block destroys the stream, and so closes the file, before ReplaceFileBy() puts
      // it in place of the old page.
      TFileStream out(written, fmOpenWrite);
      TSizeReportWriter report(out, folder);
      WriteReportLine(out, "<HTML><HEAD><TITLE>Size Consultant Report</TITLE></HEAD>");
      WriteReportLine(out, "<BODY>");
      WriteReportLine(out, std::string(TableStart) +
                               "<CENTER><FONT SIZE=+2><B>Size Report</B></FONT></CENTER><HR>" +
                               TableEnd);
      try {
        const int32_t count = scene.Sprites.Count();
        for (int32_t i = 0; i < count; ++i) {
          AdviseOnSprite(report, scene, *scene.Sprites[i]);
          // Three sprites give (0, 2), (1, 2) and (2, 2); an empty scene gives no call. A
          // std::exception thrown by the callback ends the analysis like a failed advice, and the
          // function returns false.
          if (progress)
            progress(i, count - 1);
        }
        // An exception in the loop jumps past this test, so an analysis cut short never claims
        // that nothing was found.
        if (!report.Reported)
          WriteReportLine(out, "<CENTER><FONT SIZE=+2>Size Consultant has not found any point "
                               "that has to be optimized.<BR>Good work!!!</FONT></CENTER>"
                               "</BODY></HTML>");
      } catch (const std::exception&) {
        // What was found so far stays; the page is closed all the same.
        complete = false;
      }
      WriteReportLine(out, "<HR>");
      WriteReportLine(out, "</BODY></HTML>");
    }
    ReplaceFileBy(reportPath, written);
  } catch (...) {
    // Removes only the unfinished page, also when the replacement itself fails. Thumbnails already
    // saved stay in the folder.
    std::remove(written.c_str());
    throw;
  }
  return complete;
}

} // namespace vm
