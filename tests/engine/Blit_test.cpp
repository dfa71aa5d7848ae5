#include "engine/Blit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <vector>

using namespace vm;

namespace {

constexpr TColor Key = 0x00FF00;

// Pixels with random top bytes, in runs of key (some with a top byte set: still key), of
// picture and of both mixed, as sprites have them.
std::vector<uint32_t> SpriteRow(std::mt19937& random, int count)
{
  std::vector<uint32_t> row(static_cast<std::size_t>(count));
  int kind = 0;
  for (int i = 0; i < count; ++i) {
    if (random() % 5 == 0)
      kind = static_cast<int>(random() % 3);
    const bool key = kind == 0 || (kind == 2 && random() % 2 == 0);
    const uint32_t top = random() % 3 == 0 ? (random() & 0xFF) << 24 : 0;
    row[static_cast<std::size_t>(i)] = top | (key ? Key : random() & 0xFFFFFF);
  }
  return row;
}

// What every keyed copy must leave: picture pixels without their top byte, the target's own
// value under the key.
void KeyedByHand(uint32_t* d, const uint32_t* s, int count)
{
  for (int i = 0; i < count; ++i)
    if ((s[i] & 0xFFFFFF) != Key)
      d[i] = s[i] & 0xFFFFFF;
}

} // namespace

TEST(Blit, EveryKeyedRowPathLeavesWhatThePixelRuleLeaves)
{
  std::mt19937 random(5);
  ASSERT_TRUE(BlitPathAvailable(TBlitPath::Plain));
  for (TBlitPath path : {TBlitPath::Plain, TBlitPath::Sse2, TBlitPath::Avx2}) {
    if (!BlitPathAvailable(path))
      continue;
    SCOPED_TRACE(static_cast<int>(path));
    for (int count = 0; count <= 41; ++count)
      for (int offset = 0; offset < 2; ++offset) {
        const std::vector<uint32_t> source = SpriteRow(random, count + offset);
        std::vector<uint32_t> target(source.size() + 1);
        for (uint32_t& p : target)
          p = static_cast<uint32_t>(random());
        std::vector<uint32_t> expected = target;
        KeyedByHand(expected.data() + offset, source.data() + offset, count);
        KeyedRowBy(path, reinterpret_cast<uint8_t*>(target.data() + offset),
                   reinterpret_cast<const uint8_t*>(source.data() + offset), count, Key);
        ASSERT_EQ(target, expected) << "count " << count << " offset " << offset;
      }
  }
}

// Keyed draws at places that cut the picture on every side, into 32 and 24-bit targets.
TEST(Blit, DrawKeyedClipsToTheTarget)
{
  std::mt19937 random(9);
  TBitmap picture(21, 13, pf32bit);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::vector<uint32_t> row = SpriteRow(random, picture.Width());
    std::memcpy(picture.ScanLine(y), row.data(), row.size() * 4);
  }
  for (TPixelFormat format : {pf32bit, pf24bit})
    for (const auto& [x, y] :
         {std::pair{-5, -3}, {30, 20}, {-20, 25}, {3, -12}, {-21, 0}, {0, 32}}) {
      SCOPED_TRACE(testing::Message() << BitsPerPixel(format) << " bits at " << x << ", " << y);
      TBitmap target(37, 33, format);
      const int bytes = BitsPerPixel(format) / 8;
      for (int ty = 0; ty < target.Height(); ++ty)
        for (int i = 0; i < target.Width() * bytes; ++i)
          target.ScanLine(ty)[i] = static_cast<uint8_t>(random());
      TBitmap expected(target);
      for (int py = 0; py < picture.Height(); ++py)
        for (int px = 0; px < picture.Width(); ++px) {
          const int tx = x + px, ty = y + py;
          uint32_t p;
          std::memcpy(&p, picture.ScanLine(py) + 4 * px, 4);
          if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height() ||
              (p & 0xFFFFFF) == Key)
            continue;
          p &= 0xFFFFFF;
          std::memcpy(expected.ScanLine(ty) + bytes * tx, &p, static_cast<std::size_t>(bytes));
        }
      DrawKeyed(target, x, y, picture, true, Key);
      for (int ty = 0; ty < target.Height(); ++ty)
        ASSERT_EQ(std::memcmp(target.ScanLine(ty), expected.ScanLine(ty),
                              static_cast<std::size_t>(target.Width() * bytes)),
                  0)
            << "row " << ty;
    }
}

namespace {

TBitmap RandomPicture(std::mt19937& random, int w, int h)
{
  TBitmap b(w, h, pf32bit);
  for (int y = 0; y < h; ++y) {
    const std::vector<uint32_t> row = SpriteRow(random, w);
    std::memcpy(b.ScanLine(y), row.data(), row.size() * 4);
  }
  return b;
}

// The pictures after a run of copies into a 70 x 50 target, through a batch or one by one:
// keyed and plain copies that overlap across bands of rows and edges, a copy out of the
// target between them and a copy into a picture that earlier copies read.
struct TBatchRun {
  TBitmap Target, Seen;
};

TBatchRun RunCopies(bool batched)
{
  std::mt19937 random(5);
  TBitmap background = RandomPicture(random, 64, 48);
  std::vector<TBitmap> pictures;
  for (int i = 0; i < 5; ++i)
    pictures.push_back(RandomPicture(random, 9 + 7 * i, 5 + 9 * i));
  TBatchRun run{TBitmap(70, 50, pf32bit), TBitmap(70, 50, pf32bit)};
  std::optional<TBlitBatch> batch;
  if (batched)
    batch.emplace(run.Target);
  CopyArea(run.Target, 3, 2, background, Rect(-2, 0, 64, 48));
  DrawKeyed(run.Target, 10, 12, pictures[4], true, Key); // rows 12 to 52: four bands
  DrawKeyed(run.Target, -4, 14, pictures[1], true, Key);
  DrawKeyed(run.Target, 50, 31, pictures[2], false, 0);
  CopyArea(run.Seen, 0, 0, run.Target, Rect(0, 0, 70, 50));
  DrawKeyed(run.Target, 20, -3, pictures[3], true, Key);
  DrawKeyed(pictures[3], 0, 0, pictures[0], false, 0); // a picture the batch still reads
  DrawKeyed(run.Target, 30, 15, pictures[3], true, Key);
  CopyArea(run.Target, 60, 40, pictures[0], Rect(0, 0, 9, 5));
  batch.reset();
  return run;
}

bool SameRows(const TBitmap& a, const TBitmap& b)
{
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 4) != 0)
      return false;
  return true;
}

} // namespace

TEST(Blit, BatchDrawsWhatTheCopiesOneByOneDraw)
{
  const TBatchRun plain = RunCopies(false);
  const TBatchRun batched = RunCopies(true);
  EXPECT_TRUE(SameRows(batched.Seen, plain.Seen));
  EXPECT_TRUE(SameRows(batched.Target, plain.Target));
}

// A stretch drawn in parts: inside the clip, the pixels the whole stretch gives; outside it,
// what was there. Enlarged, reduced and of the same size, keyed or not, reaching over the
// target's edges, into 32 and 24-bit targets; an 8-bit target (drawn through a 32-bit copy of
// the part, whose colours its palette then takes) keeps what lies outside.
TEST(Blit, StretchInsideAClipDrawsWhatTheWholeStretchDrawsThere)
{
  std::mt19937 random(11);
  const TBitmap picture = RandomPicture(random, 13, 7);
  const TBitmap before = RandomPicture(random, 60, 40);
  struct TCase {
    TRect Dest, Clip;
    bool Keyed;
    TPixelFormat Format;
  } cases[] = {
      {Rect(5, 3, 57, 38), Rect(20, 10, 31, 17), true, pf32bit},     // enlarged
      {Rect(-30, -9, 90, 50), Rect(-5, 30, 12, 45), false, pf32bit}, // past every edge
      {Rect(8, 4, 15, 8), Rect(0, 0, 60, 40), true, pf32bit},        // reduced, clip all
      {Rect(2, 2, 15, 9), Rect(6, 3, 9, 40), true, pf32bit},         // same size
      {Rect(5, 3, 57, 38), Rect(20, 10, 31, 17), true, pf24bit},     // 24-bit target
      {Rect(5, 3, 57, 38), Rect(40, 30, 70, 60), false, pf8bit},     // through the canvas
      {Rect(5, 3, 57, 38), Rect(58, 0, 60, 40), true, pf32bit},      // misses the picture
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Dest.Left << "," << c.Dest.Top << " clip " << c.Clip.Left
                                    << "," << c.Clip.Top);
    TBitmap whole(60, 40, pf32bit);
    CopyArea(whole, 0, 0, before, Rect(0, 0, 60, 40));
    whole.SetPixelFormat(c.Format);
    TBitmap part = whole;
    const TBitmap start = whole;
    StretchKeyed(whole, c.Dest, picture, c.Keyed, Key);
    StretchKeyed(part, c.Dest, picture, c.Keyed, Key, c.Clip);
    const bool exact = c.Format != pf8bit;
    int differ = 0, drawn = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool inside =
            x >= c.Clip.Left && x < c.Clip.Right && y >= c.Clip.Top && y < c.Clip.Bottom;
        drawn += inside && (part.Pixel(x, y) & 0xFFFFFF) != (start.Pixel(x, y) & 0xFFFFFF);
        if (inside && !exact)
          continue;
        const TColor expected = (inside ? whole : start).Pixel(x, y) & 0xFFFFFF;
        differ += (part.Pixel(x, y) & 0xFFFFFF) != expected;
      }
    EXPECT_EQ(differ, 0);
    if (!exact) {
      EXPECT_GT(drawn, 0);
    }
  }
}

TEST(Blit, EveryRow24PathLeavesWhatThePixelRuleLeaves)
{
  std::mt19937 random(3);
  for (TBlitPath path : {TBlitPath::Plain, TBlitPath::Sse2, TBlitPath::Avx2})
    for (bool keyed : {false, true}) {
      if (!BlitPathAvailable(path))
        continue;
      SCOPED_TRACE(testing::Message() << static_cast<int>(path) << (keyed ? " keyed" : ""));
      for (int count = 0; count <= 41; ++count) {
        const std::vector<uint32_t> pixels = SpriteRow(random, count);
        // Exactly the row's bytes: a way that read past them would be caught by the sanitizers.
        std::vector<uint8_t> source(static_cast<std::size_t>(count) * 3);
        for (int i = 0; i < count; ++i)
          std::memcpy(source.data() + 3 * i, &pixels[static_cast<std::size_t>(i)], 3);
        std::vector<uint32_t> target(static_cast<std::size_t>(count));
        for (uint32_t& p : target)
          p = static_cast<uint32_t>(random());
        std::vector<uint32_t> expected = target;
        for (int i = 0; i < count; ++i) {
          const uint32_t p = pixels[static_cast<std::size_t>(i)] & 0xFFFFFF;
          if (!keyed || p != Key)
            expected[static_cast<std::size_t>(i)] = p;
        }
        Row24By(path, reinterpret_cast<uint8_t*>(target.data()), source.data(), count, keyed, Key);
        ASSERT_EQ(target, expected) << "count " << count;
      }
    }
}

// A 24-bit picture draws the pixels its 32-bit copy draws: keyed and plain, cut by the target's
// edges, into 32 and 24-bit targets, through a batch and one by one.
TEST(Blit, A24BitPictureDrawsWhatIts32BitCopyDraws)
{
  std::mt19937 random(17);
  TBitmap wide = RandomPicture(random, 29, 11); // 87 bytes a row: the rows are padded
  TBitmap narrow(wide);
  narrow.SetPixelFormat(pf24bit);
  wide.SetPixelFormat(pf24bit);
  wide.SetPixelFormat(pf32bit); // top bytes cleared, as a display copy has them
  const TBitmap background = RandomPicture(random, 50, 30);
  for (TPixelFormat format : {pf32bit, pf24bit})
    for (bool batched : {false, true}) {
      SCOPED_TRACE(testing::Message() << BitsPerPixel(format) << (batched ? " batched" : ""));
      TBitmap targets[2];
      for (int k = 0; k < 2; ++k) {
        const TBitmap& picture = k == 0 ? narrow : wide;
        TBitmap& target = targets[k];
        target = background;
        target.SetPixelFormat(format);
        std::optional<TBlitBatch> batch;
        if (batched)
          batch.emplace(target);
        DrawKeyed(target, -3, -2, picture, true, Key);
        DrawKeyed(target, 30, 25, picture, true, Key);
        DrawKeyed(target, 8, 9, picture, false, 0);
        CopyArea(target, 40, 1, picture, Rect(2, 3, 27, 10));
        CopyArea(target, -5, 20, picture, Rect(0, 0, 29, 11));
      }
      const int bytes = BitsPerPixel(format) / 8;
      for (int y = 0; y < 30; ++y)
        ASSERT_EQ(std::memcmp(targets[0].ScanLine(y), targets[1].ScanLine(y),
                              static_cast<std::size_t>(50 * bytes)),
                  0)
            << "row " << y;
    }
}
