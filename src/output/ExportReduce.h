#pragma once

// Making an animated GIF smaller: each image cut to what changed since the image before, images
// that repeat the one before dropped, unchanged pixels made transparent. The optimisation
// wizard runs it on its own copy of the export list; it needs no window.

#include "engine/imaging/CreatePalette.h"
#include "output/ExportWriters.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vm {

// A copy of an export image: its picture and every field.
std::unique_ptr<TSetOfBitmapsItem> CopyImageItem(const TSetOfBitmapsItem& item);

// What the composition of an image list keeps from one image to the next: the last image drawn
// that did not ask to be restored, and where it went.
struct TComposeMemory {
  std::unique_ptr<TBitmap> SavedImage;
  int32_t SavedLeft = 0;
  int32_t SavedTop = 0;
};

// Draws image index of the list onto target at view's corner after the previous image's
// disposal, as a GIF player shows it; clear fills target with background first.
void ComposeListImage(TSetOfBitmaps& list, TBitmap& target, bool clear, TColor background,
                      int index, const TRect& view, TComposeMemory& memory);

// The weighted distance of two colours (red in the low byte).
int64_t ColorDistance(TColor a, TColor b);
// Colours closer than this count as the same pixel; farther ones as a change.
constexpr int64_t SamePixelDistance = 112550;
// A key colour must be at least this far from every pixel of its image.
constexpr int64_t KeyColorDistance = 1125500;

// The first candidate key colour (255, 510, 765, ...) that is far enough from every pixel of
// the 24-bit picture; -1 when none up to the largest 24-bit colour is.
int64_t FindKeyColor(const TBitmap& picture);

struct TReduceOptions {
  bool Shrink = false;
  bool IdenticalPixels = false;
  bool IdenticalFrames = false;
  // The scene's imported GIF kept its transparent background: a cut rectangle also covers the
  // one before it, so that what the previous image drew is drawn over again.
  bool ImportedTransparent = false;
};

// Reduces the list in place; stops after an image once CancelRequested is set. The images end
// in 24 bits. Returns the composition rectangle (the largest width and height at 0, 0).
TRect ReduceImageList(TSetOfBitmaps& list, const TReduceOptions& options,
                      const TExportProgress& progress);

// The results page's texts: a size in bytes with thousands separators, the change in percent
// (current 0: "0%") and the download time at 2,800 bytes a second.
std::string SizeText(int64_t bytes);
std::string ChangeText(int64_t current, int64_t optimized);
std::string DownloadTimeText(int64_t bytes);

} // namespace vm
