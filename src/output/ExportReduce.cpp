/*
 * Plays an image list into a 24-bit composition and uses the difference between successive
 * compositions to cut images, key out repeated pixels and merge repeated frames. ReduceImageList
 * drives the work: it composes image i, compares the result with the composition before it, edits
 * the image, and then makes the new composition the old one. The row helpers read three bytes per
 * pixel, so pictures must be in 24 bits before they get there. The preview composes through the
 * same ComposeListImage, with TComposeMemory carrying the saved image between calls. The text
 * functions at the end stand apart and format sizes, changes and times.
 */
#include "output/ExportReduce.h"

#include "engine/Blit.h"
#include "engine/codecs/Cancel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vm {

// Copies field by field, so a field added to TSetOfBitmapsItem has to be added here too.
std::unique_ptr<TSetOfBitmapsItem> CopyImageItem(const TSetOfBitmapsItem& item)
{
  auto copy = std::make_unique<TSetOfBitmapsItem>();
  copy->Bitmap->Assign(*item.Bitmap);
  copy->Delay = item.Delay;
  copy->TransparentX = item.TransparentX;
  copy->TransparentY = item.TransparentY;
  copy->TransparentIndex = item.TransparentIndex;
  copy->Transparent = item.Transparent;
  copy->Left = item.Left;
  copy->Top = item.Top;
  copy->Disposal = item.Disposal;
  copy->Interlaced = item.Interlaced;
  return copy;
}

void ComposeListImage(TSetOfBitmaps& list, TBitmap& target, bool clear, TColor background,
                      int index, const TRect& view, TComposeMemory& memory)
{
  if (index < 0 || index >= list.Count())
    return;
  const TSetOfBitmapsItem& item = *list[index];
  background = ColorToRGB(background);
  // Works on a 24-bit copy, so the list's own picture keeps its format and the copy can later be
  // handed to memory.
  TBitmap copy;
  copy.Assign(*item.Bitmap);
  copy.SetPixelFormat(pf24bit);
  copy.Transparent = item.Transparent != 0;
  copy.SetTransparentColor(item.Bitmap->TransparentColor());

  TCanvas& canvas = target.Canvas();
  canvas.Brush.Style = bsSolid;
  if (clear) {
    canvas.Brush.Color = background;
    canvas.FillRect(Rect(0, 0, target.Width(), target.Height()));
  }
  // The list is treated as a loop: the first image follows the last, and a single image follows
  // itself.
  const TSetOfBitmapsItem& previous = *list[index > 0 ? index - 1 : list.Count() - 1];
  // Disposal 2 erases the area of the previous image before the new one is drawn, with the
  // background if that image was transparent and with white otherwise.
  if (previous.Disposal == 2) {
    const int left = previous.Left + view.Left;
    const int top = previous.Top + view.Top;
    canvas.Brush.Color = previous.Transparent ? background : clWhite;
    canvas.FillRect(
        Rect(left, top, left + previous.Bitmap->Width(), top + previous.Bitmap->Height()));
  }
  // An image with disposal 3 is drawn over the last saved image, put back at its old place. After
  // a clear the target stays plain background.
  if (item.Disposal == 3 && !clear && memory.SavedImage)
    canvas.Draw(memory.SavedLeft, memory.SavedTop, *memory.SavedImage);
  const int x = view.Left + item.Left;
  const int y = view.Top + item.Top;
  // Row copies: an AVI export composes every image of the list this way.
  DrawKeyed(target, x, y, copy, copy.Transparent, copy.TransparentColor());
  // The copy is moved away here, so this has to follow DrawKeyed. Images with disposal 3 leave the
  // memory as it was.
  if (item.Disposal != 3) {
    memory.SavedImage = std::make_unique<TBitmap>(std::move(copy));
    memory.SavedLeft = x;
    memory.SavedTop = y;
  }
}

namespace {

// Pixels of 24-bit rows are B, G, R.
inline int64_t RowDistance(const uint8_t* a, const uint8_t* b)
{
  const int64_t db = int64_t(a[0]) - b[0];
  const int64_t dg = int64_t(a[1]) - b[1];
  const int64_t dr = int64_t(a[2]) - b[2];
  // Green weighs most and blue least. A shift of 5 in all three channels gives 25 * (900 + 3481 +
  // 121) = 112550, exactly SamePixelDistance; green alone passes that limit at a difference of 6.
  return (30 * dr) * (30 * dr) + (59 * dg) * (59 * dg) + (11 * db) * (11 * db);
}

inline TColor RowColor(const uint8_t* p)
{
  return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
}

constexpr int64_t LargestColor = 0xFFFFFF;
// The largest colour is a multiple of 255, so white is the last candidate.
constexpr int64_t KeyStep = 255;

// The part of the image at (left, top), w x h, that lies inside a composition of cw x ch.
struct TOverlap {
  int X0, X1, Y0, Y1; // composition columns and rows, ends excluded
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
};

TOverlap OverlapOf(const TSetOfBitmapsItem& item, int cw, int ch)
{
  return {std::max(0, item.Left), std::min(cw, item.Left + item.Bitmap->Width()),
          std::max(0, item.Top), std::min(ch, item.Top + item.Bitmap->Height())};
}

// The composition rectangle of the pixels that changed, or an empty rectangle.
TRect ChangedRect(const TBitmap& previous, const TBitmap& current, const TOverlap& o)
{
  // Starts inside out, so the first changed pixel sets all four sides. If none is found, Left
  // stays at or beyond Right and RectEmpty reports it.
  TRect r = Rect(o.X1, o.Y1, o.X0, o.Y0);
  for (int y = o.Y0; y < o.Y1; ++y) {
    const uint8_t* p = previous.ScanLine(y) + o.X0 * 3;
    const uint8_t* c = current.ScanLine(y) + o.X0 * 3;
    for (int x = o.X0; x < o.X1; ++x, p += 3, c += 3)
      if (RowDistance(p, c) > SamePixelDistance) {
        r.Left = std::min(r.Left, x);
        r.Right = std::max(r.Right, x + 1);
        r.Top = std::min(r.Top, y);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  }
  return r;
}

bool RectEmpty(const TRect& r)
{
  return r.Left >= r.Right || r.Top >= r.Bottom;
}

// Grows [lo, hi) to at least two within [0, size): rightwards when there is room.
void AtLeastTwo(int32_t& lo, int32_t& hi, int size)
{
  if (hi - lo >= 2 || size < 2)
    return;
  if (lo + 2 <= size)
    hi = lo + 2;
  else
    lo = hi - 2;
}

// Exact comparison without the tolerance of ChangedRect. Both bitmaps must be 24-bit and equally
// large; padding at the end of a row is not compared.
bool SamePixels(const TBitmap& a, const TBitmap& b)
{
  const int bytes = a.Width() * 3;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + bytes, b.ScanLine(y)))
      return false;
  return true;
}

// Turns the pixels that show what the previous composition showed into a key colour; true when
// any pixel changed.
bool RemoveIdenticalPixels(TSetOfBitmapsItem& item, const TBitmap& previous, const TBitmap& current,
                           const TOverlap& o)
{
  TBitmap& picture = *item.Bitmap;
  const int64_t key = FindKeyColor(picture);
  if (key < 0)
    return false; // every candidate is too near some pixel: the image stays as it is
  const TColor keyColor = static_cast<TColor>(key);
  const uint8_t keyRow[3] = {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                             static_cast<uint8_t>(key)};
  bool changed = false;
  for (int y = o.Y0; y < o.Y1; ++y) {
    const uint8_t* p = previous.ScanLine(y) + o.X0 * 3;
    const uint8_t* c = current.ScanLine(y) + o.X0 * 3;
    // Composition coordinates become picture coordinates: with Left -5 the overlap starts at
    // column 0, which is column 5 of the picture.
    uint8_t* out = picture.ScanLine(y - item.Top) + (o.X0 - item.Left) * 3;
    for (int x = o.X0; x < o.X1; ++x, p += 3, c += 3, out += 3)
      if (RowDistance(p, c) < SamePixelDistance && RowColor(p) != keyColor) {
        std::copy(keyRow, keyRow + 3, out);
        changed = true;
      }
  }
  if (changed) {
    picture.Modified = true;
    item.Transparent = 1;
    picture.SetTransparentColor(keyColor);
  }
  return changed;
}

} // namespace

int64_t ColorDistance(TColor a, TColor b)
{
  const uint8_t pa[3] = {static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                         static_cast<uint8_t>(a)};
  const uint8_t pb[3] = {static_cast<uint8_t>(b >> 16), static_cast<uint8_t>(b >> 8),
                         static_cast<uint8_t>(b)};
  return RowDistance(pa, pb);
}

// Black alone gives 255, as pure red is far from it. Pure red alone gives 4590 (red 238, green
// 17), the first candidate whose distance, 1266109, reaches KeyColorDistance.
int64_t FindKeyColor(const TBitmap& picture)
{
  // The distinct colours, each examined once per candidate at most: a candidate moves on only
  // when some colour is too near it, so going round the list from where the last one failed
  // ends on the same candidate as starting over after each hit.
  std::vector<TColor> colors;
  colors.reserve(size_t(picture.Width()) * picture.Height());
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3)
      colors.push_back(RowColor(p));
  }
  std::sort(colors.begin(), colors.end());
  colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
  int64_t key = KeyStep;
  const size_t n = colors.size();
  size_t clean = 0; // colours passed in a row since the key last moved
  size_t i = 0;
  // Ends after a full round of colours without a move of the key. An empty picture skips the loop
  // and returns 255.
  while (clean < n) {
    if (ColorDistance(colors[i], static_cast<TColor>(key)) < KeyColorDistance) {
      key += KeyStep;
      if (key > LargestColor)
        return -1;
      clean = 0;
    } else {
      ++clean;
    }
    i = (i + 1) % n;
  }
  return key;
}

TRect ReduceImageList(TSetOfBitmaps& list, const TReduceOptions& options,
                      const TExportProgress& progress)
{
  int cw = 0;
  int ch = 0;
  for (const auto& item : list) {
    cw = std::max(cw, item->Bitmap->Width());
    ch = std::max(ch, item->Bitmap->Height());
  }
  const TRect view = Rect(0, 0, cw, ch);
  if (list.Count() == 0)
    return view;
  TBitmap previous(cw, ch, pf24bit);
  TBitmap current(cw, ch, pf24bit);
  TComposeMemory memory;
  TRect lastUsed = Rect(0, 0, 0, 0); // the rectangle the image before was cut to
  // Composition i must come before any edit of image i, since it needs the whole picture and the
  // disposal of the image before.
  for (int i = 0; i < list.Count() && !CancelRequested; ++i) {
    TSetOfBitmapsItem& item = *list[i];
    item.Bitmap->RestoreImage();
    item.Bitmap->SetPixelFormat(pf24bit);
    ComposeListImage(list, current, false, item.Bitmap->TransparentColor(), i, view, memory);
    if (i > 0) {
      TSetOfBitmapsItem& before = *list[i - 1];
      const TOverlap o = OverlapOf(item, cw, ch);
      const TRect changed = o.Empty() ? Rect(0, 0, 0, 0) : ChangedRect(previous, current, o);
      const bool unchanged = RectEmpty(changed);
      // An unchanged image is not cut, because its rectangle would be empty.
      if (options.Shrink && !unchanged) {
        TRect r = changed;
        if (options.ImportedTransparent && i >= 2 && !RectEmpty(lastUsed)) {
          r.Left = std::min(r.Left, lastUsed.Left);
          r.Top = std::min(r.Top, lastUsed.Top);
          r.Right = std::max(r.Right, lastUsed.Right);
          r.Bottom = std::max(r.Bottom, lastUsed.Bottom);
        }
        // Into the image's own coordinates, within the image.
        const int w = item.Bitmap->Width();
        const int h = item.Bitmap->Height();
        // An image at Left 10 with changes in columns 30 to 40 is cut to its own columns 20 to 30,
        // and its Left becomes 30 below.
        r = Rect(std::max(0, r.Left - item.Left), std::max(0, r.Top - item.Top),
                 std::min(w, r.Right - item.Left), std::min(h, r.Bottom - item.Top));
        AtLeastTwo(r.Left, r.Right, w);
        AtLeastTwo(r.Top, r.Bottom, h);
        TBitmap cut(r.Width(), r.Height(), pf24bit);
        CopyArea(cut, 0, 0, *item.Bitmap, r);
        // Assign replaces the whole bitmap, so the transparent colour is read before it and set
        // again afterwards.
        const TColor key = item.Bitmap->TransparentColor();
        item.Bitmap->Assign(cut);
        item.Bitmap->SetTransparentColor(key);
        item.Left += r.Left;
        item.Top += r.Top;
        // The cut image covers just the changed part, so both disposals become 0 and the rest of
        // the picture stays visible around it.
        item.Disposal = 0;
        before.Disposal = 0;
        lastUsed = Rect(item.Left, item.Top, item.Left + r.Width(), item.Top + r.Height());
      }
      // An image that is already transparent is left out, since a new key would replace its own.
      // The overlap is computed again because the cut may have moved and shrunk the image.
      if (options.IdenticalPixels && !item.Transparent &&
          RemoveIdenticalPixels(item, previous, current, OverlapOf(item, cw, ch))) {
        item.Disposal = 0;
        before.Disposal = 0;
      }
      if (options.IdenticalFrames &&
          (unchanged || (item.Transparent && SamePixels(previous, current)))) {
        // The image before stays on screen for both delays, so the running time is kept. Stepping
        // i back makes the loop go on with the image that moved into the gap.
        before.Delay += item.Delay;
        list.Delete(i);
        --i;
      }
    }
    // Has to come last, as the steps above still compare with the old composition.
    CopyArea(previous, 0, 0, current, view);
    ReportProgress(progress, std::max(0, i), list.Count() - 1);
  }
  for (const auto& item : list)
    item->Bitmap->StoreAndRelease();
  return view;
}

std::string SizeText(int64_t bytes)
{
  std::string digits = std::to_string(bytes < 0 ? -bytes : bytes);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gives 1,234,567. The sign
    // is added at the end so that it does not count as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return bytes < 0 ? "-" + out : out;
}

// Positive when the list became smaller: 1000 to 750 gives 25.0%, and 1000 to 1255 gives -25.5%.
std::string ChangeText(int64_t current, int64_t optimized)
{
  if (current == 0)
    return "0%";
  const double percent = double(current - optimized) / double(current) * 100.0;
  // One decimal, rounded; the whole part with thousands separators.
  const int64_t tenths = static_cast<int64_t>(percent * 10.0 + (percent < 0 ? -0.5 : 0.5));
  const int64_t whole = (tenths < 0 ? -tenths : tenths) / 10;
  const std::string sign = tenths < 0 ? "-" : "";
  return sign + SizeText(whole) + "." + std::to_string((tenths < 0 ? -tenths : tenths) % 10) + "%";
}

std::string DownloadTimeText(int64_t bytes)
{
  // Part seconds are dropped: 1000000 bytes give 357 seconds, shown as 00:05:57. Negative sizes
  // count as 0, and the hours run from 0 to 23.
  const int64_t seconds = std::max<int64_t>(0, bytes) / 2800;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

} // namespace vm
