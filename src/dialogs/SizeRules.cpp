/*
 * Keeps a width and a height in step with their percents of a base size, in whole numbers. A
 * changed spin box calls TSizeSpins, which reads the controls into TSizeRules, runs the rule for
 * that control and writes the results back silently. Inside TSizeRules the setters and rules call
 * each other until a value no longer changes. NewSizeControls builds the spin boxes and connects
 * them to the rules.
 */
#include "dialogs/SizeRules.h"

#include "platform/PictureBudget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

namespace vm {

int64_t RoundDivEven(int64_t num, int64_t den)
{
  // Exact on integers, so 50.5 never turns into 50.4999... on the way.
  int64_t q = num / den;
  int64_t r = num % den;
  // Division truncates towards zero; this makes it a floor with 0 <= r < den. For -3 / 2, q = -1
  // and r = -1 become q = -2 and r = 1.
  if (r < 0) {
    q -= 1;
    r += den;
  }
  // Comparing 2r with den finds the half without fractions: 101 / 2 is a tie and stays at the even
  // 50, while 103 / 2 goes from 51 to 52.
  const int64_t twice = 2 * r;
  if (twice > den || (twice == den && (q % 2 != 0)))
    q += 1;
  return q;
}

namespace {

int32_t ToInt32(int64_t v)
{
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

std::optional<int32_t> PixelsForPercent(int32_t percent, int32_t pixels, int32_t base)
{
  base = std::max(base, 1);
  // Protects pixel counts that no whole percent gives: of base 300, 100 pixels show as 33 %, and
  // applying 33 % would turn them into 99.
  if (RoundDivEven(int64_t{pixels} * 100, base) == percent)
    return std::nullopt;
  if (percent == 100)
    return base;
  return ToInt32(RoundDivEven(int64_t{percent} * base, 100));
}

std::optional<int32_t> PercentForPixels(int32_t pixels, int32_t percent, int32_t base)
{
  base = std::max(base, 1);
  // With a small base several percents give the same pixels: 5 pixels of base 10 keep a percent of
  // 52, since 5.2 rounds to 5.
  if (RoundDivEven(int64_t{percent} * base, 100) == pixels)
    return std::nullopt;
  return ToInt32(RoundDivEven(int64_t{pixels} * 100, base));
}

bool SceneSizeAllowed(int64_t width, int64_t height)
{
  return width <= MaxSceneSide && height <= MaxSceneSide && PictureSizeAllowed(width, height);
}

// The limits are written out in the text, so a change of MaxSceneSide has to be repeated here by
// hand.
const char* SceneSizeRefusedText()
{
  return "The animation area can be at most 32767 pixels wide or high and 67108864 pixels in "
         "all (for example 8192 x 8192). Please choose a smaller size.";
}

int32_t TSizeRules::ClampPixels(int32_t v) const
{
  return std::clamp(v, 1, std::max(MaxPixels, 1));
}

int32_t TSizeRules::ClampPercent(int32_t v) const
{
  return std::clamp(v, 1, std::max(MaxPercent, 1));
}

void TSizeRules::SetWidthPixels(int32_t w)
{
  w = ClampPixels(w);
  // An unchanged value ends the cascade. A new one is stored before its rule runs, because the
  // rule reads it from Values.
  if (w == Values.WidthPixels)
    return;
  Values.WidthPixels = w;
  WidthPixelsChange();
}

void TSizeRules::SetHeightPixels(int32_t h)
{
  h = ClampPixels(h);
  if (h == Values.HeightPixels)
    return;
  Values.HeightPixels = h;
  HeightPixelsChange();
}

void TSizeRules::SetPercentOfStretch(int32_t p)
{
  p = ClampPercent(p);
  if (p == Values.PercentOfStretch)
    return;
  Values.PercentOfStretch = p;
  PercentOfStretchChange();
}

void TSizeRules::SetPercentOfHeight(int32_t q)
{
  q = ClampPercent(q);
  if (q == Values.PercentOfHeight)
    return;
  Values.PercentOfHeight = q;
  PercentOfHeightChange();
}

// A change too small to move the rounded percent stops here, even with the ratio kept: of base
// 1000, going from 500 to 501 pixels stays at 50 %, so the height is left alone.
void TSizeRules::WidthPixelsChange()
{
  if (auto p = PercentForPixels(Values.WidthPixels, Values.PercentOfStretch, BaseWidth))
    SetPercentOfStretch(*p);
}

void TSizeRules::HeightPixelsChange()
{
  if (auto q = PercentForPixels(Values.HeightPixels, Values.PercentOfHeight, BaseHeight))
    SetPercentOfHeight(*q);
}

void TSizeRules::PercentOfStretchChange()
{
  const int32_t p = Values.PercentOfStretch;
  if (auto w = PixelsForPercent(p, Values.WidthPixels, BaseWidth))
    SetWidthPixels(*w);
  // With base 400 x 300 at 100 %, a new width of 200 makes this percent 50; passing it on sets the
  // height percent to 50 and the height to 150.
  if (Values.MaintainRatio)
    SetPercentOfHeight(p);
}

void TSizeRules::PercentOfHeightChange()
{
  const int32_t q = Values.PercentOfHeight;
  if (auto h = PixelsForPercent(q, Values.HeightPixels, BaseHeight))
    SetHeightPixels(*h);
  if (Values.MaintainRatio && q != Values.PercentOfStretch)
    SetPercentOfStretch(q);
}

QSpinBox* NewSizeSpin(QWidget* parent, int minimum, int maximum, int value)
{
  auto* spin = new QSpinBox(parent);
  // The range comes first, since a new QSpinBox ends at 99 and setValue would clamp to that.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  spin->setKeyboardTracking(false);
  return spin;
}

TSizeSpins::TSizeSpins(QSpinBox* widthPixels, QSpinBox* heightPixels, QSpinBox* percentOfStretch,
                       QSpinBox* percentOfHeight, QCheckBox* maintainRatio)
    : WidthPixels(widthPixels), HeightPixels(heightPixels), PercentOfStretch(percentOfStretch),
      PercentOfHeight(percentOfHeight), MaintainRatio(maintainRatio)
{
}

void TSizeSpins::SetBase(int32_t width, int32_t height)
{
  Rules.BaseWidth = std::max(width, 1);
  Rules.BaseHeight = std::max(height, 1);
}

void TSizeSpins::ShowSize(int32_t width, int32_t height)
{
  // With the ratio on, setting the width would rescale the height as well.
  MaintainRatio->setChecked(false);
  WidthPixels->setValue(width);
  HeightPixels->setValue(height);
  MaintainRatio->setChecked(true);
}

void TSizeSpins::Read()
{
  Rules.MaxPixels = std::min(WidthPixels->maximum(), HeightPixels->maximum());
  Rules.MaxPercent = std::min(PercentOfStretch->maximum(), PercentOfHeight->maximum());
  Rules.Values.WidthPixels = WidthPixels->value();
  Rules.Values.HeightPixels = HeightPixels->value();
  Rules.Values.PercentOfStretch = PercentOfStretch->value();
  Rules.Values.PercentOfHeight = PercentOfHeight->value();
  Rules.Values.MaintainRatio = MaintainRatio->isChecked();
}

void TSizeSpins::Write()
{
  const TSizeValues& v = Rules.Values;
  for (auto [spin, value] :
       {std::pair{WidthPixels, v.WidthPixels}, std::pair{HeightPixels, v.HeightPixels},
        std::pair{PercentOfStretch, v.PercentOfStretch},
        std::pair{PercentOfHeight, v.PercentOfHeight}}) {
    // Without the blocker, a changed spin would run its handler at once, and that would read the
    // old numbers of the spins not yet written back into Rules.
    const QSignalBlocker quiet(spin);
    spin->setValue(value);
  }
}

void TSizeSpins::WidthPixelsChange()
{
  Read();
  Rules.WidthPixelsChange();
  Write();
}

void TSizeSpins::HeightPixelsChange()
{
  Read();
  Rules.HeightPixelsChange();
  Write();
}

void TSizeSpins::PercentOfStretchChange()
{
  Read();
  Rules.PercentOfStretchChange();
  Write();
}

void TSizeSpins::PercentOfHeightChange()
{
  Read();
  Rules.PercentOfHeightChange();
  Write();
}

TSizeControls NewSizeControls(QWidget* parent, int maxPixels, const QString& ratioCaption)
{
  TSizeControls c;
  c.WidthPixels = NewSizeSpin(parent, 1, maxPixels, 1);
  c.HeightPixels = NewSizeSpin(parent, 1, maxPixels, 1);
  c.PercentOfStretch = NewSizeSpin(parent, 1, 10000, 100);
  c.PercentOfHeight = NewSizeSpin(parent, 1, 10000, 100);
  c.MaintainRatio = new QCheckBox(ratioCaption, parent);
  c.MaintainRatio->setChecked(true);
  c.Spins = std::make_unique<TSizeSpins>(c.WidthPixels, c.HeightPixels, c.PercentOfStretch,
                                         c.PercentOfHeight, c.MaintainRatio);
  c.Grid = new QGridLayout;
  const std::pair<const char*, std::pair<QSpinBox*, QSpinBox*>> rows[] = {
      {"Width:", {c.WidthPixels, c.PercentOfStretch}},
      {"Height:", {c.HeightPixels, c.PercentOfHeight}}};
  int row = 0;
  for (const auto& [caption, spins] : rows) {
    c.Grid->addWidget(new QLabel(QString::fromLatin1(caption), parent), row, 0);
    c.Grid->addWidget(spins.first, row, 1);
    c.Grid->addWidget(new QLabel(QStringLiteral("pixels"), parent), row, 2);
    c.Grid->addWidget(spins.second, row, 3);
    c.Grid->addWidget(new QLabel(QStringLiteral("%"), parent), row, 4);
    ++row;
  }
  c.Grid->addWidget(c.MaintainRatio, row, 0, 1, 5);
  // The handlers keep this plain pointer. Moving Spins to another owner leaves the object where it
  // is, but that owner must keep it for as long as the spins can send changes.
  TSizeSpins* rules = c.Spins.get();
  QObject::connect(c.WidthPixels, &QSpinBox::valueChanged, c.WidthPixels,
                   [rules] { rules->WidthPixelsChange(); });
  QObject::connect(c.HeightPixels, &QSpinBox::valueChanged, c.HeightPixels,
                   [rules] { rules->HeightPixelsChange(); });
  QObject::connect(c.PercentOfStretch, &QSpinBox::valueChanged, c.PercentOfStretch,
                   [rules] { rules->PercentOfStretchChange(); });
  QObject::connect(c.PercentOfHeight, &QSpinBox::valueChanged, c.PercentOfHeight,
                   [rules] { rules->PercentOfHeightChange(); });
  return c;
}

} // namespace vm
