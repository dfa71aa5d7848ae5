#include "engine/ChangedRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace vm;

namespace {

bool Meets(const TRect& a, const TRect& b)
{
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

TRect Bounds(const TRect& a, const TRect& b)
{
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

// The merge as the tick has always done it, with plain scans over every pair: the reference
// the bucketed one must match rectangle for rectangle.
std::vector<TRect> MergeByScans(std::vector<TRect> rects, const std::vector<TRect>& firstAreas,
                                const std::vector<TRect>& areas)
{
  bool changed = true;
  bool first = true;
  while (changed) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<TRect>& grow = first && pass == 0 ? firstAreas : areas;
      for (const TRect& r : grow)
        for (TRect& c : rects)
          if (Meets(c, r))
            c = Bounds(c, r);
    }
    first = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = 0; j < rects.size(); ++j) {
        if (j == i || !Meets(rects[i], rects[j]))
          continue;
        rects[i] = Bounds(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
        if (j < i)
          --i;
        changed = true;
        break;
      }
    }
  }
  std::erase_if(rects, [](const TRect& r) { return r.IsEmpty(); });
  return rects;
}

struct TShape {
  int Count, MinSide, MaxSide, FieldWidth, FieldHeight;
};

std::vector<TRect> RandomRects(std::mt19937& random, const TShape& s, int count)
{
  std::uniform_int_distribution<int> side(s.MinSide, s.MaxSide);
  std::uniform_int_distribution<int> x(-s.MaxSide, s.FieldWidth);
  std::uniform_int_distribution<int> y(-s.MaxSide, s.FieldHeight);
  std::vector<TRect> out;
  for (int i = 0; i < count; ++i) {
    const int left = x(random), top = y(random);
    // Now and then an empty or turned-round one, as a sprite never drawn gives.
    if (random() % 23 == 0)
      out.push_back(TRect{left, top, left - side(random) % 3, top + side(random)});
    else
      out.push_back(TRect{left, top, left + side(random), top + side(random)});
  }
  return out;
}

} // namespace

TEST(ChangedRects, MergeGivesWhatScansOverEveryPairGive)
{
  const TShape shapes[] = {
      {0, 1, 1, 10, 10},       {1, 1, 5, 10, 10},       {2, 3, 9, 10, 10},
      {12, 2, 30, 60, 40},     {80, 1, 3, 40, 30},      {150, 16, 64, 640, 480},
      {200, 64, 64, 640, 480}, {400, 1, 200, 640, 480}, {2000, 1, 2, 640, 480},
      {1500, 2, 12, 300, 200},
  };
  std::mt19937 random(20261217);
  int merged = 0, grown = 0;
  for (const TShape& shape : shapes)
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(::testing::Message() << shape.Count << " rectangles, round " << round);
      const std::vector<TRect> rects = RandomRects(random, shape, shape.Count);
      std::vector<TRect> areas =
          RandomRects(random, shape, static_cast<int>(random() % 4) * shape.Count / 3);
      std::erase_if(areas, [](const TRect& r) { return r.IsEmpty(); });
      std::vector<TRect> firstAreas = areas;
      if (round % 3 == 2 && !firstAreas.empty())
        firstAreas[random() % firstAreas.size()] = RandomRects(random, shape, 1)[0];
      std::erase_if(firstAreas, [](const TRect& r) { return r.IsEmpty(); });
      const std::vector<TRect> expected = MergeByScans(rects, firstAreas, areas);
      std::vector<TRect> actual = rects;
      MergeChangedRects(actual, firstAreas, areas);
      ASSERT_EQ(actual, expected);
      merged += expected.size() < rects.size();
      grown += !areas.empty() && expected != MergeByScans(rects, {}, {});
    }
  // The cases did merge and did grow by still areas.
  EXPECT_GT(merged, 60);
  EXPECT_GT(grown, 40);
}

// A row of rectangles each meeting the next, and still areas that each reach one step
// further only once the rectangle has taken in the one after them: many rounds, and passes
// that leave a rectangle meeting an area it has not taken in.
TEST(ChangedRects, ChainsAndAreasInReverseOrder)
{
  std::vector<TRect> rects, areas;
  for (int i = 0; i < 300; ++i)
    rects.push_back(TRect{i * 10, 0, i * 10 + 12, 10});
  for (int i = 0; i < 40; ++i)
    areas.push_back(TRect{3000 - i * 9, 20, 3000 - i * 9 + 10, 30});
  areas.push_back(TRect{5, 5, 3000, 25});
  std::reverse(rects.begin(), rects.end());
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    const std::vector<TRect> first = variant == 2 ? std::vector<TRect>{} : areas;
    const std::vector<TRect> later = variant == 0 ? std::vector<TRect>{} : areas;
    std::vector<TRect> actual = rects;
    MergeChangedRects(actual, first, later);
    EXPECT_EQ(actual, MergeByScans(rects, first, later));
  }
}

TEST(ChangedRects, LocatorFindsTheRectangleHoldingAnother)
{
  std::mt19937 random(7);
  // Rectangles of which none intersects another: what a merge leaves.
  std::vector<TRect> rects = RandomRects(random, {400, 2, 14, 640, 480}, 400);
  MergeChangedRects(rects, {}, {});
  ASSERT_GT(rects.size(), 50u);
  const TRectLocator locator(rects);
  const std::vector<TRect> probes = RandomRects(random, {4000, 1, 3, 640, 480}, 4000);
  int found = 0;
  for (const TRect& probe : probes) {
    int32_t expected = -1;
    for (std::size_t i = 0; i < rects.size() && !probe.IsEmpty(); ++i)
      if (probe.Left >= rects[i].Left && probe.Top >= rects[i].Top &&
          probe.Right <= rects[i].Right && probe.Bottom <= rects[i].Bottom)
        expected = static_cast<int32_t>(i);
    ASSERT_EQ(locator.Find(probe), expected);
    found += expected >= 0;
  }
  EXPECT_GT(found, 100);
}
