/*
 * Tests the arithmetic that ties a picture's pixel sizes to its percentages, without a dialog. A
 * table row sets a base size, puts one value into one of the four setters and compares all the
 * resulting values at once. The last test covers SceneSizeAllowed(), which limits each side and
 * the area together.
 */
#include "dialogs/SizeRules.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

enum class TControl { WidthPixels, HeightPixels, WidthPercent, HeightPercent };

// One row of the table: the base size, the single value put in, and the full state expected
// afterwards, so that a change to a value that should have stayed is caught too.
struct TSizeCase {
  const char* Name;
  int32_t BaseWidth, BaseHeight;
  bool Ratio;
  TControl Typed;
  int32_t Value;
  TSizeValues Expected; // pixels w, h, percents w, h
};

// Starts at the base size with both percentages at 100, the state in which pixels and percentages
// agree.
TSizeRules StartAt(int32_t w, int32_t h, bool ratio)
{
  TSizeRules rules;
  rules.BaseWidth = w;
  rules.BaseHeight = h;
  rules.MaxPixels = MaxSceneSide;
  rules.Values = {w, h, 100, 100, ratio};
  return rules;
}

void Type(TSizeRules& rules, TControl control, int32_t value)
{
  switch (control) {
  case TControl::WidthPixels:
    rules.SetWidthPixels(value);
    break;
  case TControl::HeightPixels:
    rules.SetHeightPixels(value);
    break;
  case TControl::WidthPercent:
    rules.SetPercentOfStretch(value);
    break;
  case TControl::HeightPercent:
    rules.SetPercentOfHeight(value);
    break;
  }
}

} // namespace

TEST(SizeRules, ControlsFollowEachOtherAsTheRulesSay)
{
  using enum TControl;
  // Pixels give a rounded percentage, and the other side is taken from that rounded figure: 321 of
  // 640 is 50.16, kept as 50, so the height is 480 x 50 / 100 = 240, not the 240.75 of the exact
  // ratio. A cut side gives its percentage after the cut: 5120 instead of the 6250 that 40000
  // would make.
  const TSizeCase cases[] = {
      {"width 50 % of 640 x 480 keeps the ratio",
       640,
       480,
       true,
       WidthPercent,
       50,
       {320, 240, 50, 50, true}},
      {"321 pixels of 640 are 50 % (50.16)",
       640,
       480,
       true,
       WidthPixels,
       321,
       {321, 240, 50, 50, true}},
      {"height percent with the ratio brings the width",
       640,
       480,
       true,
       HeightPercent,
       25,
       {160, 120, 25, 25, true}},
      {"height percent without the ratio leaves the width",
       640,
       480,
       false,
       HeightPercent,
       25,
       {640, 120, 100, 25, false}},
      {"width percent without the ratio leaves the height",
       640,
       480,
       false,
       WidthPercent,
       50,
       {320, 480, 50, 100, false}},
      {"150 % of 200 x 100", 200, 100, true, WidthPercent, 150, {300, 150, 150, 150, true}},
      {"101 of 200 pixels: 50.5 rounds to the even 50",
       200,
       100,
       true,
       WidthPixels,
       101,
       {101, 50, 50, 50, true}},
      {"62.5 rounds to the even 62", 125, 80, false, WidthPercent, 50, {62, 80, 50, 100, false}},
      {"a side past the scene file's limit is cut to it",
       640,
       480,
       false,
       WidthPixels,
       40000,
       {MaxSceneSide, 480, 5120, 100, false}},
  };
  for (const TSizeCase& c : cases) {
    TSizeRules rules = StartAt(c.BaseWidth, c.BaseHeight, c.Ratio);
    Type(rules, c.Typed, c.Value);
    EXPECT_EQ(rules.Values, c.Expected)
        << c.Name << ": " << rules.Values.WidthPixels << " x " << rules.Values.HeightPixels << ", "
        << rules.Values.PercentOfStretch << " %, " << rules.Values.PercentOfHeight << " %";
  }
}

TEST(SizeRules, OneHundredPercentGivesTheBaseExactly)
{
  // 333 at 50 % is 166 (166.5 to even); back at 100 % the width is 333 again, not 2 x 166.
  TSizeRules rules = StartAt(333, 10, false);
  rules.SetPercentOfStretch(50);
  EXPECT_EQ(rules.Values.WidthPixels, 166);
  rules.SetPercentOfStretch(100);
  EXPECT_EQ(rules.Values.WidthPixels, 333);
}

TEST(SizeRules, SceneSizesThatTheFileStoresAndReadsBack)
{
  EXPECT_TRUE(SceneSizeAllowed(1, 1));
  EXPECT_TRUE(SceneSizeAllowed(1600, 1200));
  EXPECT_TRUE(SceneSizeAllowed(MaxSceneSide, 2048)); // 67,106,816 pixels
  EXPECT_TRUE(SceneSizeAllowed(8192, 8192));         // exactly 2^26
  // 8193 x 8192 is 67,117,056, past 2^26 = 67,108,864, though both sides are within their own
  // limit.
  EXPECT_FALSE(SceneSizeAllowed(8193, 8192));
  EXPECT_FALSE(SceneSizeAllowed(MaxSceneSide + 1, 1));
  EXPECT_FALSE(SceneSizeAllowed(1, MaxSceneSide + 1));
  EXPECT_FALSE(SceneSizeAllowed(0, 480));
  EXPECT_FALSE(SceneSizeAllowed(640, -1));
}
