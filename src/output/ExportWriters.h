#pragma once

// The export writers: an image list (or the scene itself) into an animated GIF, numbered BMP or
// JPEG files, or an AVI file. They are plain routines without windows: the export window and
// the main window fill in the options and call them, and what they report goes through a
// progress callback. Every writer clears CancelRequested when it starts and tests it after each
// image or frame; a cancelled or failed export leaves no file behind and the files it would
// replace as they were.

#include "engine/imaging/CreatePalette.h"
#include "platform/AviFile.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/StringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TAVIObject;
class TGifFile;
class TStream;
class TVistamorScene;

// (done, total); may be empty.
using TExportProgress = std::function<void(int32_t done, int32_t total)>;
inline void ReportProgress(const TExportProgress& progress, int32_t done, int32_t total)
{
  if (progress)
    progress(done, total);
}

// ---- Names and numbers ----

// The file name without its extension (the folder stays).
std::string FileNameBase(const std::string& fileName);
// base + ext for fewer than 2 images, else base + "_" + the 1-based number in at least three
// digits + ext: film_001.bmp.
std::string NumberedFileName(const std::string& base, const std::string& ext, int32_t number,
                             int32_t count);
// The JPEG quality written for a compression value of the JPEG dialog.
inline int32_t JpegQualityOf(int32_t compression)
{
  return 101 - compression;
}
// Frames per second of an AVI made from images: Round(100 / first delay), 100 for no delay;
// at least 1, as a rate of 0 plays nowhere.
int32_t AviRateOfDelay(int32_t delay);
// Frames per second of the scene's AVI: Round(1000 / interval), 20 for no interval; at least 1.
int32_t AviRateOfInterval(int32_t interval);
// The comment memo's lines, each followed by CR LF.
std::string CommentText(const TStringList& lines);

// ---- GIF ----

struct TGifExportOptions {
  bool LocalPalettes = false;
  bool Looping = true;
  bool RepeatForever = true;
  int32_t RepeatCount = 0;
  TStringList Comment;
  // Where the GIF reports its own progress (WM_ENCODEPROGRESS); may be null.
  HWND ProgressWindow = nullptr;
};

enum class TGifAssembly { Done, Empty, NotPaletted, Cancelled };

// Builds gif from the list: one frame per image with its delay, position, disposal, interlacing
// and transparent index; the loop count only for more than one frame; the comment. Every image
// must be 8-bit (NotPaletted, nothing built otherwise). A cancel leaves gif empty.
TGifAssembly AssembleGifFile(TSetOfBitmaps& list, const TGifExportOptions& options, TGifFile& gif,
                             const TExportProgress& progress);
// The list's pictures replaced by what the GIF's frames show, with their transparent colours.
void TakeGifFrames(TSetOfBitmaps& list, TGifFile& gif);

// ---- Numbered BMP and JPEG files ----

// Writes count images under their numbered names (base + ext). Each image is encoded into a
// new file beside its target; the new files are put in place only when every one of them is
// written. False when cancelled; raises on a failure. Either way no new file stays behind and
// the old ones are as they were.
bool WriteNumberedFiles(int32_t count, const std::string& base, const std::string& ext,
                        const std::function<void(int32_t index, TStream& out)>& encode,
                        const TExportProgress& progress);
bool WriteBmpFiles(TSetOfBitmaps& list, const std::string& base, const TExportProgress& progress);
bool WriteJpegFiles(TSetOfBitmaps& list, const std::string& base, int32_t quality,
                    const TExportProgress& progress);

// ---- AVI ----

// An AVI file being written: the file and its video stream, made from the first frame's size
// and format (the compression dialog is asked then; a cancel there raises). The stream is
// released by EndFrames or at the end, and the file closed at the end: dropped when a write
// failed or CancelRequested is set, the file it was to replace left as it was.
class TAviFrameWriter {
public:
  TAviFrameWriter(const std::string& fileName, int32_t framesPerSecond, const TBitmap& first);
  ~TAviFrameWriter();
  TAviFrameWriter(const TAviFrameWriter&) = delete;
  TAviFrameWriter& operator=(const TAviFrameWriter&) = delete;
  // A key frame; false when it could not be added (the file is then dropped at the end).
  bool Write(int32_t index, const TBitmap& frame);
  void EndFrames();
  TAVIObject& Avi() { return *Object; }
  PAVIFILE File() const { return FileHandle; }

private:
  std::unique_ptr<TAVIObject> Object;
  PAVIFILE FileHandle = 0;
  PAVISTREAM Stream = 0;
};

// Writes the list as an AVI file at the rate of the first image's delay. compose draws image
// index onto the frame (which keeps what the image before left there). The comment becomes the
// file's display text. False when cancelled; a failed frame raises "Could not add frame." once
// the file is closed (and dropped).
bool WriteImagesAvi(TSetOfBitmaps& list, const std::string& fileName,
                    const std::function<void(TBitmap& frame, int32_t index)>& compose,
                    const TStringList& comment, const TExportProgress& progress);
// True when any image's delay differs from the first image's.
bool DelaysDiffer(const TSetOfBitmaps& list);

} // namespace vm
