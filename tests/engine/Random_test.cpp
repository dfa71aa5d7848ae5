/*
 * Checks that a bound of 0 or less gives 0, that results stay below their bound, and that one seed
 * repeats one sequence.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace vm;

TEST(Random, RangesAndSeeding)
{
  RandSeed(7);
  EXPECT_EQ(RandInt(0), 0);
  EXPECT_EQ(RandInt(-5), 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = RandInt(4);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 4);
    seen.insert(r);
    const double f = RandomFloat();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  // After 2000 draws a missing value means a broken range, not bad luck.
  EXPECT_EQ(seen.size(), 4u);

  std::vector<int32_t> first;
  RandSeed(42);
  for (int i = 0; i < 8; ++i)
    first.push_back(RandInt(1000000));
  RandSeed(42);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(RandInt(1000000), first[i]);
}
