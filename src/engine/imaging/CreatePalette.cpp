#include "engine/imaging/CreatePalette.h"

#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vm {

namespace {

int RoundHalfEven(double v)
{
  return static_cast<int>(std::nearbyint(v));
}

uint32_t PackRgb(int r, int g, int b)
{
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}

int R(uint32_t c)
{
  return static_cast<int>(c & 0xFF);
}
int G(uint32_t c)
{
  return static_cast<int>((c >> 8) & 0xFF);
}
int B(uint32_t c)
{
  return static_cast<int>((c >> 16) & 0xFF);
}

// Appends to the palette; the 256th and later colours land in entry 255, outside the count.
void Append(TLogPalette& p, TColor c)
{
  if (p.NumEntries < 255)
    p.Entries[static_cast<std::size_t>(p.NumEntries++)] = c;
  else
    p.Entries[255] = c;
}

bool InUse(const TLogPalette& p, TColor c)
{
  for (int i = 0; i < p.NumEntries; ++i)
    if (p.Entries[static_cast<std::size_t>(i)] == c)
      return true;
  return false;
}

} // namespace

TSetOfBitmapsItem::TSetOfBitmapsItem() : Bitmap(std::make_unique<TMinGDIBitmap>()) {}

void TSetOfBitmapsItem::SetInterlaced(bool flag)
{
  if (Bitmap && Bitmap->Height() > 8)
    Interlaced = flag ? 1 : 0;
}

TColorHistogram NewColorHistogram()
{
  return TColorHistogram(HistogramSize);
}

std::unique_ptr<TLogPalette> CreateStandardPalette(int kind)
{
  auto p = std::make_unique<TLogPalette>();
  p->NumEntries = 256;
  p->Entries.fill(0);
  switch (kind) {
  case 0: {
    std::size_t i = 0;
    for (int l = 0; l <= 6; ++l)
      for (int m = 0; m <= 5; ++m)
        for (int a = 0; a <= 5; ++a)
          p->Entries[i++] = RGB(static_cast<uint8_t>(l * 42), static_cast<uint8_t>(m * 51),
                                static_cast<uint8_t>(a * 51));
    break;
  }
  case 1: {
    const TColor vga[16] = {clBlack,          RGB(128, 0, 0),     RGB(0, 128, 0),
                            RGB(128, 128, 0), RGB(0, 0, 128),     RGB(128, 0, 128),
                            RGB(0, 128, 128), RGB(128, 128, 128), RGB(192, 192, 192),
                            RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(255, 255, 0),
                            RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),
                            clWhite};
    std::copy(std::begin(vga), std::end(vga), p->Entries.begin());
    break;
  }
  case 3:
    for (int i = 0; i < 256; ++i)
      p->Entries[static_cast<std::size_t>(i)] =
          RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    break;
  default:
    return nullptr;
  }
  return p;
}

void InitColorBuckets(TColorHistogram& histogram)
{
  histogram.assign(HistogramSize, THistogramEntry{});
  for (int i = 0; i < 32768; ++i) {
    const int r5 = i / 1024, g5 = (i / 32) % 32, b5 = i % 32;
    histogram[static_cast<std::size_t>(i)].Color = PackRgb(r5 * 8, g5 * 8, b5 * 8);
  }
}

void BuildColorHistogram(TBitmap& picture, TColorHistogram& histogram, int& count, bool exact)
{
  if (histogram.size() < HistogramSize)
    histogram.resize(HistogramSize);
  TBitmap small(100, 100, pf24bit);
  small.Canvas().StretchDraw(Rect(0, 0, 100, 100), picture);
  for (int y = 0; y < 100; ++y) {
    const uint8_t* row = small.ScanLine(y);
    for (int x = 0; x < 100; ++x) {
      const int b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      if (exact) {
        const uint32_t c = PackRgb(r, g, b);
        bool found = false;
        for (int i = 0; i < count; ++i)
          if (histogram[static_cast<std::size_t>(i)].Color == c) {
            ++histogram[static_cast<std::size_t>(i)].Count;
            found = true;
            break;
          }
        if (!found) {
          if (count < 32767) {
            histogram[static_cast<std::size_t>(count)] = {c, 1};
            ++count;
          } else {
            histogram[32767] = {c, 1};
          }
        }
      } else {
        auto level = [](int v) { return std::min(RoundHalfEven(v / 8.0), 31); };
        auto& e = histogram[static_cast<std::size_t>(level(r) * 1024 + level(g) * 32 + level(b))];
        if (e.Count < std::numeric_limits<int32_t>::max())
          ++e.Count;
      }
    }
  }
}

std::unique_ptr<TLogPalette> CreateOptimizedPalette(TColorHistogram& histogram, int target,
                                                    const std::vector<TColor>& keptColors,
                                                    bool merge)
{
  if (histogram.size() < HistogramSize)
    histogram.resize(HistogramSize);
  // The entries still in play, in index order; scanning only these gives the same order as
  // scanning all 32,768.
  std::vector<int> live;
  for (int i = 0; i < 32768; ++i)
    if (histogram[static_cast<std::size_t>(i)].Count > 0)
      live.push_back(i);
  int used = static_cast<int>(live.size());

  if (merge) {
    while (target < used) {
      const int before = used;
      for (std::size_t li = 0; li < live.size() && target < used; ++li) {
        auto& ei = histogram[static_cast<std::size_t>(live[li])];
        if (ei.Count <= 0)
          continue;
        int best = -1;
        int64_t bestDist = 0;
        for (int j : live) {
          if (j == live[li])
            continue;
          const auto& ej = histogram[static_cast<std::size_t>(j)];
          if (ej.Count <= 0 || ej.Count > ei.Count)
            continue;
          const int64_t dr = 30 * (R(ei.Color) - R(ej.Color));
          const int64_t dg = 59 * (G(ei.Color) - G(ej.Color));
          const int64_t db = 11 * (B(ei.Color) - B(ej.Color));
          const int64_t d = dr * dr + dg * dg + db * db;
          if (d < bestDist || bestDist == 0) {
            bestDist = d;
            best = j;
          }
        }
        if (best >= 0) {
          auto& en = histogram[static_cast<std::size_t>(best)];
          if (en.Count == ei.Count)
            ei.Color = PackRgb(RoundHalfEven((R(ei.Color) + R(en.Color)) * 0.5),
                               RoundHalfEven((G(ei.Color) + G(en.Color)) * 0.5),
                               RoundHalfEven((B(ei.Color) + B(en.Color)) * 0.5));
          en.Count = 0;
          --used;
        }
      }
      std::erase_if(live, [&](int i) { return histogram[static_cast<std::size_t>(i)].Count <= 0; });
      if (used == before)
        break; // nothing left to merge (every colour is alone in its count class)
    }
  } else {
    while (target < used) {
      for (int i : live) {
        if (used <= target)
          break;
        auto& e = histogram[static_cast<std::size_t>(i)];
        if (e.Count > 0 && --e.Count == 0)
          --used;
      }
      std::erase_if(live, [&](int i) { return histogram[static_cast<std::size_t>(i)].Count <= 0; });
    }
  }

  auto p = std::make_unique<TLogPalette>();
  p->Entries.fill(0);
  for (int i : live)
    if (histogram[static_cast<std::size_t>(i)].Count > 0)
      Append(*p, histogram[static_cast<std::size_t>(i)].Color);

  std::vector<TColor> kept;
  for (TColor c : keptColors)
    if (std::find(kept.begin(), kept.end(), c) == kept.end())
      kept.push_back(c);
  for (TColor c : kept) {
    const bool full = p->NumEntries >= 255;
    Append(*p, c);
    if (full)
      break;
  }
  if (p->NumEntries < 255 && !InUse(*p, clBlack))
    Append(*p, clBlack);
  if (p->NumEntries < 255 && !InUse(*p, clWhite))
    Append(*p, clWhite);
  return p;
}

void MapToPalette(TBitmap& source, TBitmap& destination, const std::vector<TColor>& palette)
{
  const int w = source.Width(), h = source.Height();
  TBitmap src;
  src.Assign(source);
  src.SetPixelFormat(pf24bit);
  destination.Clear();
  destination.SetPixelFormat(pf8bit);
  destination.SetPalette(palette.empty() ? std::vector<TColor>{clBlack} : palette);
  destination.SetSize(w, h);
  std::unordered_map<uint32_t, uint8_t> cache;
  const TNearestColorSearch search(palette);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = src.ScanLine(y);
    uint8_t* out = destination.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int b = in[x * 3], g = in[x * 3 + 1], r = in[x * 3 + 2];
      const uint32_t key = PackRgb(r, g, b);
      auto it = cache.find(key);
      if (it == cache.end()) {
        const int best = search.Find(
            RGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
        it = cache.emplace(key, static_cast<uint8_t>(best)).first;
      }
      out[x] = it->second;
    }
  }
  destination.Modified = true;
}

void ConvertImagesToPalette(int kind, TSetOfBitmaps& list, int colorCount,
                            const TLogPalette* customPalette)
{
  std::unique_ptr<TLogPalette> shared;
  switch (kind) {
  case pkAnimation:
  case pkBrowser:
    shared = CreateStandardPalette(0);
    break;
  case pkStandardVGA:
    shared = CreateStandardPalette(1);
    break;
  case pkGrayscale:
    shared = CreateStandardPalette(3);
    break;
  case pkCustom:
    if (customPalette) {
      shared = std::make_unique<TLogPalette>(*customPalette);
      shared->Version = 0x300;
      shared->NumEntries = 256;
    }
    break;
  case pkOptimized:
  case pkAdaptive: {
    TColorHistogram h = NewColorHistogram();
    if (kind == pkOptimized)
      InitColorBuckets(h);
    int count = 0;
    std::vector<TColor> kept;
    for (const auto& item : list) {
      BuildColorHistogram(*item->Bitmap, h, count, kind == pkAdaptive);
      if (item->Transparent)
        kept.push_back(ColorToRGB(item->Bitmap->TransparentColor()));
    }
    shared = CreateOptimizedPalette(h, colorCount, kept, kind == pkAdaptive);
    break;
  }
  default:
    break;
  }
  // Without a palette the pictures get the system's default colours.
  const std::vector<TColor> fallback = CreateStandardPalette(1)->Colors();

  for (const auto& item : list) {
    TBitmap& picture = *item->Bitmap;
    std::unique_ptr<TLogPalette> own;
    if (kind == pkDifferentOptimized || kind == pkDifferentAdaptive) {
      TColorHistogram h = NewColorHistogram();
      if (kind == pkDifferentOptimized)
        InitColorBuckets(h);
      int count = 0;
      BuildColorHistogram(picture, h, count, kind == pkDifferentAdaptive);
      std::vector<TColor> kept;
      if (item->Transparent)
        kept.push_back(ColorToRGB(picture.TransparentColor()));
      own = CreateOptimizedPalette(h, colorCount, kept, kind == pkDifferentAdaptive);
    }
    const TLogPalette* pal = own ? own.get() : shared.get();
    auto converted = std::make_unique<TMinGDIBitmap>();
    MapToPalette(picture, *converted, pal ? pal->Colors() : fallback);
    if (item->Transparent) {
      const TColor tc = ColorToRGB(picture.TransparentColor());
      bool found = false;
      for (int x = 0; x < picture.Width() && !found; ++x)
        for (int y = 0; y < picture.Height() && !found; ++y)
          if ((picture.Pixel(x, y) & 0xFFFFFF) == tc) {
            converted->SetTransparentColor(converted->Pixel(x, y));
            item->TransparentX = x;
            item->TransparentY = y;
            found = true;
          }
    }
    converted->Transparent = picture.Transparent;
    converted->Modified = true;
    converted->StoreAndRelease();
    item->Bitmap = std::move(converted);
    if (CancelRequested)
      break;
  }
}

void ReadPaletteFile(TStream& stream, TLogPalette& palette)
{
  stream.SetPosition(0);
  const std::vector<uint8_t> data = stream.ReadBytes(stream.Size());
  palette.NumEntries = 0;
  palette.Entries.fill(0);
  int index = 0;
  const int length = static_cast<int>(data.size());
  while (index < length && palette.NumEntries < 256) {
    const std::string line = ReadBufferLine(data.data(), index, length);
    int values[3] = {0, 0, 0};
    int runs = 0;
    bool inRun = false;
    for (char ch : line) {
      if (ch >= '0' && ch <= '9') {
        if (!inRun) {
          if (runs == 3) {
            break; // a fourth number ends the line
          }
          inRun = true;
          ++runs;
        }
        values[runs - 1] = (values[runs - 1] * 10 + (ch - '0')) % 256;
      } else {
        inRun = false;
      }
    }
    if (runs >= 3)
      palette.Entries[static_cast<std::size_t>(palette.NumEntries++)] =
          RGB(static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
              static_cast<uint8_t>(values[2]));
  }
}

void WritePaletteFile(TStream& stream, const std::vector<TColor>& colors)
{
  for (TColor c : colors) {
    const std::string line = std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) +
                             " " + std::to_string(GetBValue(c)) + "\r\n";
    stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
  }
}

} // namespace vm
