/*
 * Compares TNearestColorSearch with a full scan by squared RGB distance, over random palettes of
 * 256 entries and 5000 random colours for each. The generator has a fixed seed, so a failing
 * palette and colour come back on the next run.
 */
#include "platform/Graphics.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace vm;

// The ordered search must give exactly what a plain scan gives, ties to the lowest index
// included; palettes with repeated colours and channels make the ties.
TEST(NearestColor, OrderedSearchEqualsAPlainScan)
{
  std::mt19937 rng(7);
  auto channel = [&](int levels) {
    // Spreads the levels evenly over 0 to 255: 4 levels give 0, 85, 170 and 255. With 2 levels
    // only 8 colours exist for 256 entries, so repeats are certain.
    return static_cast<uint8_t>(rng() % levels * (255 / (levels - 1)));
  };
  for (int levels : {2, 4, 256}) {
    std::vector<TColor> palette;
    for (int i = 0; i < 256; ++i)
      palette.push_back(RGB(channel(levels), channel(levels), channel(levels)));
    const TNearestColorSearch search(palette);
    for (int k = 0; k < 5000; ++k) {
      const TColor c = RGB(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                           static_cast<uint8_t>(rng()));
      int expected = 0;
      int best = std::numeric_limits<int>::max();
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = GetRValue(c) - GetRValue(palette[i]);
        const int dg = GetGValue(c) - GetGValue(palette[i]);
        const int db = GetBValue(c) - GetBValue(palette[i]);
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equally near entries, which is the tie rule
        // Find must match.
        if (d < best) {
          best = d;
          expected = static_cast<int>(i);
        }
      }
      ASSERT_EQ(search.Find(c), expected) << levels << " " << k;
    }
  }
  // An empty palette gives index 0, so a caller cannot take the result as proof that an entry
  // exists.
  EXPECT_EQ(TNearestColorSearch({}).Find(clRed), 0);
  EXPECT_EQ(NearestIndex({clBlack, clWhite}, RGB(200, 200, 200)), 1);
}
