/*
 * Renders a scene step by step into a local 24-bit bitmap and turns the result into an image list
 * or an AVI file. Both exports take a TSceneLoan before they touch the scene, point
 * scene.OutputBitmap at their bitmap, seek to the first step and loop until the count is reached
 * or CancelRequested is set. The image path cuts out and scales the changed rectangle, while the
 * film path has the scene draw into an output bitmap that goes to the frame writer, and looks for
 * a sound only once the frames are complete.
 */
#include "output/SceneExport.h"

#include "engine/AudioFile.h"
#include "engine/Blit.h"
#include "engine/MotionMath.h"
#include "engine/Moving.h"
#include "engine/Scene.h"
#include "engine/SceneLoan.h"
#include "engine/Sprite.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/Cancel.h"
#include "engine/imaging/Resample.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cstring>

namespace vm {

namespace {

// Scale factor of one side; 1.0 for a scene without size.
double ScaleOf(int32_t exportSize, int32_t sceneSize)
{
  // An export 320 wide from a scene 640 wide gives 0.5.
  return sceneSize < 1 ? 1.0 : static_cast<double>(exportSize) / sceneSize;
}

// Only a WAV file can go into the film: a MIDI or other sound is not offered to the writer,
// whose failures then are real write errors.
bool IsWaveFile(const std::string& fileName)
{
  // A file that cannot be opened counts as no WAV file and raises nothing.
  try {
    TFileStream in(fileName, fmOpenRead | fmShareDenyNone);
    uint8_t head[12];
    // The length test comes first, so the comparisons see only bytes that were really read. Bytes
    // 4 to 7 hold the RIFF size and are not compared.
    return in.Read(head, 12) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WAVE", 4) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool AddSound(TAVIObject& avi, PAVIFILE file, const TAudioFile& track, int32_t frame)
{
  // The checks run from left to right, so the writer is asked only about a playable WAV track, and
  // false covers a refusal by any of the three.
  return track.Playable() && IsWaveFile(track.FileName) &&
         avi.AddWaveAudio(file, track.FileName, frame);
}

} // namespace

std::string CaptureMemoryRefusal(int32_t count, int32_t width, int32_t height)
{
  // Converting the count to double first keeps the product out of 32-bit overflow. 200 images of
  // 1920 x 1080 come to 1,244,160,000 bytes, which is refused on a machine with 4 GB, where a
  // quarter is 1,073,741,824; 100 images would pass. Negative values count as 0.
  const double bytes =
      static_cast<double>(std::max(0, count)) * std::max(0, width) * std::max(0, height) * 3.0;
  if (bytes <= static_cast<double>(PhysicalMemoryBytes() / 4))
    return {};
  return "There is not enough memory for " + std::to_string(count) + " images of " +
         std::to_string(width) + " x " + std::to_string(height) + " pixels.";
}

void CaptureSceneImages(TVistamorScene& scene, const TCaptureOptions& options, TSetOfBitmaps& list,
                        const TExportProgress& progress)
{
  const int32_t exportWidth = options.ExportWidth > 0 ? options.ExportWidth : scene.Width;
  const int32_t exportHeight = options.ExportHeight > 0 ? options.ExportHeight : scene.Height;
  const std::string refusal = CaptureMemoryRefusal(options.ImageCount, exportWidth, exportHeight);
  if (!refusal.empty())
    throw Exception(refusal);

  TSceneLoan loan(scene);
  // The motions are rebuilt while the scene stands at step 1; only afterwards does it move to
  // FirstStep, with the capture bitmap already in place.
  scene.SeekStep(1);
  for (const auto& s : scene.Sprites)
    s->Motion->RebuildSteps(s.get());
  TBitmap capture(std::max(1, scene.Width), std::max(1, scene.Height), pf24bit);
  scene.OutputBitmap = &capture;
  ReportProgress(progress, 0, 1);
  scene.SeekStep(options.FirstStep);
  // The old images go only here, so a refusal for memory leaves the caller's list as it was.
  list.Clear();
  scene.BackgroundDrawn = 0;
  scene.ClearDrawnRects();

  const double sx = ScaleOf(exportWidth, scene.Width);
  const double sy = ScaleOf(exportHeight, scene.Height);
  // Integer division drops the remainder: an interval of 45 gives a delay of 4.
  const int32_t delay = scene.TimerInterval / 10;
  CancelRequested = 0;
  for (int32_t i = 0; i < options.ImageCount; ++i) {
    // Before the first tick each sprite is shown, loses its last position and is marked as
    // changed, because the first image must hold the whole scene and not just what moved.
    if (i == 0)
      for (const auto& s : scene.Sprites) {
        s->Hidden = 0;
        s->InvalidateLastPosition();
        s->Motion->Changed = 1;
      }
    scene.TimerTick(nullptr);
    TRect rect;
    if (i == 0 || !options.Optimize) {
      rect = Rect(0, 0, scene.Width, scene.Height);
      // The changes of this step are in the whole picture already.
      TRect ignored;
      scene.GetChangedRect(ignored);
    } else {
      scene.GetChangedRect(rect);
    }
    if (!rect.IsEmpty()) {
      auto item = std::make_unique<TSetOfBitmapsItem>();
      // Position and size are rounded separately and can overshoot the edge together. With a scene
      // 102 wide exported at 51, a rectangle at 35 with width 67 scales to 17.5 and 33.5; rounded
      // up to 18 and 34 they would end at 52, so the width is cut to 51 - 18 = 33.
      item->Left = RoundInt(sx * rect.Left);
      item->Top = RoundInt(sy * rect.Top);
      // Scaling a one-pixel change down must still leave a picture the writers can write.
      const int32_t w =
          std::max(1, std::min(RoundInt(sx * rect.Width()), exportWidth - item->Left));
      const int32_t h =
          std::max(1, std::min(RoundInt(sy * rect.Height()), exportHeight - item->Top));
      TBitmap part(rect.Width(), rect.Height(), pf24bit);
      CopyArea(part, 0, 0, capture, rect);
      TBitmap& image = *item->Bitmap;
      image.SetPixelFormat(pf24bit);
      image.SetSize(w, h);
      if (w == part.Width() && h == part.Height())
        CopyArea(image, 0, 0, part, Rect(0, 0, w, h));
      else if (options.TypeOfResize == 0)
        SmoothResize(part, image);
      else
        StretchKeyed(image, Rect(0, 0, w, h), part, false, 0);
      item->Delay = delay;
      item->Disposal = 0;
      list.Add(std::move(item));
    } else if (list.Count() > 0) {
      // Each idle step adds its own delay: with a delay of 4, three idle steps bring the last
      // image from 4 to 16.
      list[list.Count() - 1]->Delay += delay;
    }
    // Progress is reported before the check, so a cancel raised during that call ends the loop
    // with the images made so far still in the list.
    ReportProgress(progress, i, options.ImageCount - 1);
    if (CancelRequested)
      break;
  }
}

std::string SoundsNotWrittenText(const std::vector<std::string>& files)
{
  std::string text = "The following audio files were not written:\r";
  for (const std::string& f : files)
    text += "\r" + f;
  return text + "\r\rbecause only one file can be written and it must has WAV format.";
}

TSceneAviResult WriteSceneAvi(TVistamorScene& scene, const std::string& fileName,
                              const TSceneAviOptions& options, const TExportProgress& progress)
{
  TSceneAviResult result;
  CancelRequested = 0;
  bool frameFailed = false;
  {
    // The loan is the first object of this block and so the last to be destroyed: the writer and
    // both bitmaps go before it, and the final report and the exception come after it.
    TSceneLoan loan(scene);
    scene.Rewind();
    TBitmap capture(std::max(1, scene.Width), std::max(1, scene.Height), pf24bit);
    scene.OutputBitmap = &capture;
    TBitmap output(std::max(1, options.Width > 0 ? options.Width : scene.Width),
                   std::max(1, options.Height > 0 ? options.Height : scene.Height), pf24bit);
    if (!options.Palette.empty()) {
      // The palette is set before the switch to 8 bits, and both happen before the writer is
      // constructed with this bitmap.
      output.SetPalette(options.Palette);
      output.SetPixelFormat(pf8bit);
    }
    scene.SeekStep(options.FirstStep);
    const int32_t rate = AviRateOfInterval(scene.TimerInterval);
    const int32_t first = options.FirstStep;
    const int32_t count = std::max(0, options.StepCount);

    TAviFrameWriter writer(fileName, rate, output);
    TAVIObject& avi = writer.Avi();
    const PAVIFILE file = writer.File();
    // Before the frames, so that they need not move when the file closes.
    if (!options.Comment.empty())
      avi.WriteDisplayText(file, options.Comment);
    // Frames count from 0 in the file, so a film from a later step starts at once.
    for (int32_t f = first; f < first + count; ++f) {
      scene.DrawStepTo(options.TypeOfResize != 0, output);
      if (!writer.Write(f - first, output)) {
        frameFailed = true;
        break;
      }
      ReportProgress(progress, f - first, count - 1);
      if (CancelRequested)
        break;
    }
    writer.EndFrames();
    result.Written = !frameFailed && !CancelRequested;

    if (result.Written && scene.AudioFiles.Count() > 0) {
      // Tracks start out as written, so one whose start the loop never meets is not reported as
      // left out. An entry turns false only when a start is found and the track is not added.
      std::vector<bool> written(static_cast<std::size_t>(scene.AudioFiles.Count()), true);
      int32_t soundTrack = -1;
      int32_t g = first;
      while (g < first + count - 1) {
        int32_t advance = 1;
        for (int32_t k = 0; k < scene.AudioFiles.Count(); ++k) {
          const TAudioFile& track = *scene.AudioFiles[k];
          // The written track starting again while it plays is not another track.
          if (k == soundTrack || !track.StartsAtStep(g))
            continue;
          if (soundTrack < 0 && AddSound(avi, file, track, g - first)) {
            soundTrack = k;
            // The search jumps ahead by the length of the sound in frames: a duration of 2.5 at
            // rate 10 moves it on by 25 steps.
            advance = std::max(1, RoundInt(avi.GetWaveDuration() * rate));
            break;
          }
          written[static_cast<std::size_t>(k)] = false;
        }
        g += advance;
      }
      for (int32_t k = 0; k < scene.AudioFiles.Count(); ++k)
        if (!written[static_cast<std::size_t>(k)])
          result.SoundsNotWritten.push_back(scene.AudioFiles[k]->FileName);
    }
  }
  ReportProgress(progress, 1, 1);
  if (frameFailed) {
    // A failed frame must reach the caller as an error, so a cancel request that came in as well
    // is cleared.
    CancelRequested = 0;
    throw Exception("Could not write frame.");
  }
  return result;
}

} // namespace vm
