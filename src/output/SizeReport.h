#pragma once

// The size consultant's report: an HTML page of advice on making the scene smaller, one piece
// per finding with a thumbnail of the sprite, written line by line (CR LF) into the reports
// folder. The page is written beside the old one and takes its place only when complete.

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

class TBitmap;
class TStream;
class TVistamorScene;

inline const std::string SizeReportFileName = "SizeReport.htm";
// Where the advice texts take the thumbnail's file name.
inline const std::string ReportImagePlaceholder = "##1";

extern const char* const PictureAdvice;
extern const char* const MovieRateAdvice;
extern const char* const ManyFramesAdvice;
extern const char* const ShrinkAdvice;

// The longer side of a thumbnail at most.
constexpr int32_t ReportThumbnailSide = 400;

struct TThumbnailSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
// The picture's own size, or ReportThumbnailSide on the longer side when it is bigger.
TThumbnailSize ReportThumbnailSize(int32_t width, int32_t height);

// text followed by CR LF.
void WriteReportLine(TStream& stream, const std::string& text);
// The picture resampled to its thumbnail size, as a JPEG file of quality 90. Raises on failure;
// a failed save leaves no file behind.
void SaveReportThumbnail(const TBitmap& bitmap, const std::string& fileName);

// One report being written: its page and the folder of its thumbnails.
class TSizeReportWriter {
public:
  TSizeReportWriter(TStream& stream, std::string folder) : Stream(stream), Folder(std::move(folder))
  {
  }
  // One advice in its own table row. With a picture, its thumbnail "Image<n>.jpg" is saved in
  // the folder and its name takes the placeholder's first place in the text.
  void WriteReportAdvice(const TBitmap* picture, std::string adviceText,
                         const std::string& placeholder = ReportImagePlaceholder);

  int32_t ThumbnailCount = 0;
  bool Reported = false;

private:
  TStream& Stream;
  std::string Folder;
};

// (sprite index, sprite count - 1) after each sprite.
using TReportProgress = std::function<void(int32_t index, int32_t last)>;

// Writes the report on the scene to reportPath, its thumbnails into folder (with a trailing
// "/"). A failure of an advice stops the analysis but the page is still closed and put in
// place (false then). A failure of the page itself raises, the old page staying as it was.
bool WriteSizeReport(TVistamorScene& scene, const std::string& reportPath,
                     const std::string& folder, const TReportProgress& progress = {});

} // namespace vm
