/*
 * Turns a list of images into a GIF object, numbered BMP or JPEG files, or an AVI file, in list
 * order. The GIF path works in memory: the caller saves the result and may hand it to
 * TakeGifFrames with the same list. BMP and JPEG share WriteNumberedFiles and differ in the
 * encoder they give it, while AVI frames pass through a TAviFrameWriter whose lifetime spans that
 * of the open file. The writing loops clear CancelRequested at the start and read it after the
 * progress callback, which is where a cancel can come in; the AVI code also sets it to have a file
 * dropped on closing.
 */
#include "output/ExportWriters.h"

#include "engine/MotionMath.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace vm {

namespace {

// New files written beside their targets, removed unless they were put in place.
struct TPendingFiles {
  // A pair stays here as long as its new file is to be deleted on exit; taking it out gives up
  // that claim.
  std::vector<std::pair<std::string, std::string>> Files; // target, new file
  ~TPendingFiles()
  {
    // The overload with an error code does not throw on a file error, which matters in a
    // destructor that may run while another exception is under way.
    std::error_code ignored;
    for (const auto& f : Files)
      std::filesystem::remove(f.second, ignored);
  }
};

} // namespace

// A dot counts only after the last slash: "out.d/film" stays whole, while "out.d/film.gif" gives
// "out.d/film". Only the last extension goes, so "a.b.gif" gives "a.b".
std::string FileNameBase(const std::string& fileName)
{
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fileName;
  return fileName.substr(0, dot);
}

std::string NumberedFileName(const std::string& base, const std::string& ext, int32_t number,
                             int32_t count)
{
  if (count < 2)
    return base + ext;
  char digits[16];
  // Three digits are a minimum: 7 gives 007 and 1000 gives 1000. The buffer holds any 32-bit
  // number.
  std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(number));
  return base + "_" + digits + ext;
}

// The delay counts hundredths of a second. A delay of 7 gives 14.29, so 14 frames; a delay of 300
// gives 0.33, which rounds to 0 and is raised to 1. Zero is answered first, as it cannot be
// divided by.
int32_t AviRateOfDelay(int32_t delay)
{
  if (delay == 0)
    return 100;
  return std::max(1, RoundInt(100.0 / delay));
}

// The interval counts milliseconds: 40 gives 25 frames per second, and 3000 gives 0.33, raised to
// 1.
int32_t AviRateOfInterval(int32_t interval)
{
  if (interval == 0)
    return 20;
  return std::max(1, RoundInt(1000.0 / interval));
}

std::string CommentText(const TStringList& lines)
{
  std::string text;
  for (const std::string& line : lines.Lines)
    text += line + "\r\n";
  return text;
}

// ---- GIF ----------------------------------------------------------------------------------

TGifAssembly AssembleGifFile(TSetOfBitmaps& list, const TGifExportOptions& options, TGifFile& gif,
                             const TExportProgress& progress)
{
  // Emptied before the checks, so that no early return leaves frames of an earlier build.
  gif.Frames.clear();
  if (list.Count() == 0)
    return TGifAssembly::Empty;
  // The whole list is checked before the first frame is added, so a late image of another format
  // cannot leave half a GIF.
  for (const auto& item : list)
    if (item->Bitmap->PixelFormat() != pf8bit)
      return TGifAssembly::NotPaletted;
  CancelRequested = 0;
  gif.LocalPalettes = options.LocalPalettes;
  gif.ProgressWindow = options.ProgressWindow;
  // Progress runs from 0 to the last index, so five images end at 4 of 4 and a single image
  // reports 0 of 0.
  const int32_t last = list.Count() - 1;
  ReportProgress(progress, 0, last);
  for (int32_t i = 0; i < list.Count(); ++i) {
    TSetOfBitmapsItem& item = *list[i];
    gif.AddGraphic(*item.Bitmap);
    ReportProgress(progress, i, last);
    TGifSubImage& frame = *gif.Frames.back();
    frame.SetDelay(item.Delay);
    // GIF stores a frame's position as unsigned 16-bit numbers. Clamping first makes -5 into 0,
    // where the bare cast would wrap it to 65531.
    frame.Left = static_cast<uint16_t>(std::clamp(item.Left, 0, 65535));
    frame.Top = static_cast<uint16_t>(std::clamp(item.Top, 0, 65535));
    frame.SetDisposal(item.Disposal);
    frame.Interlaced = item.Interlaced != 0;
    if (item.Transparent) {
      frame.SetTransparent(true);
      // The key is looked up, from the last entry to the first, in the table the frame's
      // pixels index: with one global table a later image's palette is not the GIF's, and a
      // colour held twice is written with its last index.
      const TColor key = item.Bitmap->TransparentColor() & 0xFFFFFF;
      const TColorTable& table = frame.HasLocalTable ? *frame.LocalTable : *gif.GlobalTable;
      int index = -1;
      // The masks drop the top byte, so only the red, green and blue values are compared. A key
      // held at entries 3 and 9 gives 9.
      for (int k = table.Count - 1; k >= 0 && index < 0; --k)
        if ((table.ColorAt(k) & 0xFFFFFF) == key)
          index = k;
      if (index >= 0)
        frame.SetTransparentIndex(index);
      else
        frame.SetTransparentColor(key);
    }
    if (CancelRequested) {
      gif.Frames.clear();
      return TGifAssembly::Cancelled;
    }
  }
  // A loop count of 0 means endless repetition in a GIF. The count is set on the first frame.
  if (options.Looping && gif.FrameCount() > 1)
    gif.Frames.front()->SetLoopCount(options.RepeatForever ? 0 : options.RepeatCount);
  if (options.Comment.Count() > 0) {
    // The lines are joined into one string first, so the GIF gets a single comment entry.
    TStringList one;
    one.Add(CommentText(options.Comment));
    gif.SetComment(one);
  }
  return TGifAssembly::Done;
}

// Pairs frames and items by order, with i counting only frames that are not empty: if the second
// of three frames is empty, the third goes to the second item. Surplus frames are passed over and
// surplus items keep their pictures.
void TakeGifFrames(TSetOfBitmaps& list, TGifFile& gif)
{
  int32_t i = 0;
  for (const auto& frame : gif.Frames) {
    if (frame->IsEmpty() || i >= list.Count())
      continue;
    TSetOfBitmapsItem& item = *list[i++];
    if (TBitmap* picture = frame->GetBitmap()) {
      item.Bitmap->Assign(*picture);
      const TColor key = frame->GetTransparentColor();
      // The value -1 means that the frame has no transparent colour, and no key is set on the item
      // then.
      if (key != static_cast<TColor>(-1))
        item.Bitmap->SetTransparentColor(key);
    }
  }
}

// ---- Numbered files -----------------------------------------------------------------------

bool WriteNumberedFiles(int32_t count, const std::string& base, const std::string& ext,
                        const std::function<void(int32_t index, TStream& out)>& encode,
                        const TExportProgress& progress)
{
  CancelRequested = 0;
  TPendingFiles pending;
  const int32_t last = std::max(0, count - 1);
  ReportProgress(progress, 0, last);
  for (int32_t i = 0; i < count; ++i) {
    const std::string target = NumberedFileName(base, ext, i + 1, count);
    // The new file is listed before it is opened and encoded, so an exception from the encoder
    // still gets it removed.
    pending.Files.emplace_back(target, CreateFileBeside(target));
    {
      // The inner block closes the stream before the progress callback runs and well before the
      // file is renamed.
      TFileStream out(pending.Files.back().second, fmOpenWrite);
      encode(i, out);
    }
    ReportProgress(progress, i, last);
    // Tested after the last image too, so a cancel at that point still replaces no target.
    if (CancelRequested)
      return false;
  }
  // Every image is written: now they take their names.
  while (!pending.Files.empty()) {
    // The pair is copied, not referenced, because the next line erases it.
    const auto [target, written] = pending.Files.front();
    pending.Files.erase(pending.Files.begin());
    ReplaceFileBy(target, written);
  }
  return true;
}

bool WriteBmpFiles(TSetOfBitmaps& list, const std::string& base, const TExportProgress& progress)
{
  return WriteNumberedFiles(
      list.Count(), base, ".bmp",
      [&list](int32_t i, TStream& out) { list[i]->Bitmap->SaveToStream(out); }, progress);
}

bool WriteJpegFiles(TSetOfBitmaps& list, const std::string& base, int32_t quality,
                    const TExportProgress& progress)
{
  // One JPEG object serves all images. The encoder may hold it by reference because
  // WriteNumberedFiles has finished calling it when it returns.
  TJPEGImage jpeg;
  jpeg.SetQuality(static_cast<t_jpeg_quality>(std::clamp(quality, 1, 100)));
  return WriteNumberedFiles(
      list.Count(), base, ".jpg",
      [&](int32_t i, TStream& out) {
        jpeg.Picture.Assign(*list[i]->Bitmap);
        jpeg.SaveToStream(&out);
      },
      progress);
}

// ---- AVI ----------------------------------------------------------------------------------

bool DelaysDiffer(const TSetOfBitmaps& list)
{
  // The first item is read only inside the loop, so an empty list gives false without touching it.
  for (const auto& item : list)
    if (item->Delay != list[0]->Delay)
      return true;
  return false;
}

// The destructor does not run when a constructor throws, so each failure after the file is opened
// must close it here.
TAviFrameWriter::TAviFrameWriter(const std::string& fileName, int32_t framesPerSecond,
                                 const TBitmap& first)
    : Object(std::make_unique<TAVIObject>())
{
  FileHandle = Object->CreateFile(fileName, framesPerSecond);
  if (!FileHandle)
    throw Exception("Cannot create the file \"" + fileName + "\".");
  try {
    Stream = Object->CreateVideoStream(FileHandle, first);
  } catch (...) {
    Object->CloseFile(FileHandle);
    throw;
  }
  if (!Stream) {
    CancelRequested = 1; // nothing of the file stays
    Object->CloseFile(FileHandle);
    // The flag is shared by all exports and was set only for the close above; left set, it would
    // look like a user's cancel.
    CancelRequested = 0;
    throw Exception("Cannot create the video stream of \"" + fileName + "\".");
  }
}

// The stream goes before the file it belongs to. After an earlier EndFrames, ReleaseStream is
// called a second time, now with 0.
TAviFrameWriter::~TAviFrameWriter()
{
  EndFrames();
  Object->CloseFile(FileHandle);
}

bool TAviFrameWriter::Write(int32_t index, const TBitmap& frame)
{
  if (Object->WriteFrame(FileHandle, Stream, AVIIF_KEYFRAME, index, frame))
    return true;
  CancelRequested = 1; // the file is dropped when it closes
  return false;
}

void TAviFrameWriter::EndFrames()
{
  Object->ReleaseStream(Stream);
  Stream = 0;
}

bool WriteImagesAvi(TSetOfBitmaps& list, const std::string& fileName,
                    const std::function<void(TBitmap& frame, int32_t index)>& compose,
                    const TStringList& comment, const TExportProgress& progress)
{
  if (list.Count() == 0)
    return false;
  CancelRequested = 0;
  const int32_t last = list.Count() - 1;
  bool frameFailed = false;
  bool cancelled = false;
  {
    // Width and height are maximised separately: images of 100 x 40 and 60 x 80 need a frame of
    // 100 x 80.
    int32_t w = 0;
    int32_t h = 0;
    for (const auto& item : list) {
      w = std::max(w, item->Bitmap->Width());
      h = std::max(h, item->Bitmap->Height());
    }
    // Images of different palettes meet on one frame: it is composed in full colour.
    TBitmap frame;
    frame.Assign(*list[0]->Bitmap);
    frame.SetPixelFormat(pf24bit);
    frame.SetSize(w, h);
    TAviFrameWriter writer(fileName, AviRateOfDelay(list[0]->Delay), frame);
    // Data chunks stand before the frames in the file: known now, they leave room for
    // themselves and the frames need not move when the file closes.
    if (comment.Count() > 0)
      writer.Avi().WriteDisplayText(writer.File(), CommentText(comment));
    ReportProgress(progress, 0, last);
    for (int32_t i = 0; i < list.Count(); ++i) {
      compose(frame, i);
      if (!writer.Write(i, frame)) {
        // Write has set CancelRequested by now, so this separate flag is what tells a failed frame
        // from a user's cancel.
        frameFailed = true;
        break;
      }
      ReportProgress(progress, i, last);
      if (CancelRequested) {
        cancelled = true;
        break;
      }
    }
    writer.EndFrames();
  }
  // The writer was destroyed with the block above, so the file is already closed and the flag has
  // done its work. A failure clears it before raising; after a cancel it stays set for the caller
  // to clear.
  ReportProgress(progress, 1, 1);
  if (frameFailed) {
    CancelRequested = 0;
    throw Exception("Could not add frame.");
  }
  return !cancelled;
}

} // namespace vm
