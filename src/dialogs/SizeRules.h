#pragma once

// The size controls that the resize, animation-properties and images-interval dialogs share:
// a width and a height in pixels and in percent of a base size, with an optional kept ratio.
// A change of one control brings the others along; each rule first checks whether the
// controls already agree, which is what stops the four handlers from calling each other
// without end.
//
// TSizeRules holds the four values without any window, so the rules and their cascades can be
// run and tested alone; TSizeSpins ties them to a dialog's spin boxes.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QGridLayout;
class QSpinBox;
class QWidget;

namespace vm {

// num / den rounded to the nearest integer, a half to the even neighbour (den > 0).
int64_t RoundDivEven(int64_t num, int64_t den);

// The pixels for a percent of base: base itself at 100 %, else Round(percent x base / 100).
// Nothing when the pixels already show that percent.
std::optional<int32_t> PixelsForPercent(int32_t percent, int32_t pixels, int32_t base);
// The percent of base that pixels make, Round(pixels x 100 / base). Nothing when percent
// already gives those pixels.
std::optional<int32_t> PercentForPixels(int32_t pixels, int32_t percent, int32_t base);

// The largest side a scene file stores and reads back.
inline constexpr int32_t MaxSceneSide = 32767;
// Whether a scene of this size can be saved and opened again: both sides 1 .. MaxSceneSide
// and at most MaxPicturePixels pixels.
bool SceneSizeAllowed(int64_t width, int64_t height);
// The message for a size that SceneSizeAllowed refuses.
const char* SceneSizeRefusedText();

struct TSizeValues {
  int32_t WidthPixels = 1;
  int32_t HeightPixels = 1;
  int32_t PercentOfStretch = 100; // width percent
  int32_t PercentOfHeight = 100;
  bool MaintainRatio = true;
  bool operator==(const TSizeValues&) const = default;
};

class TSizeRules {
public:
  // The size that counts as 100 % (at least 1).
  int32_t BaseWidth = 1;
  int32_t BaseHeight = 1;
  // The controls' ranges; values set through the setters are clamped to them.
  int32_t MaxPixels = 65000;
  int32_t MaxPercent = 10000;
  TSizeValues Values;

  // Set a control as a user would: a changed value runs its rule, which may set others.
  void SetWidthPixels(int32_t w);
  void SetHeightPixels(int32_t h);
  void SetPercentOfStretch(int32_t p);
  void SetPercentOfHeight(int32_t q);

  // The rules run after a control changed to the value it now holds.
  void WidthPixelsChange();
  void HeightPixelsChange();
  void PercentOfStretchChange();
  void PercentOfHeightChange();

private:
  int32_t ClampPixels(int32_t v) const;
  int32_t ClampPercent(int32_t v) const;
};

// A spin box of the size controls. Its value counts once typing ends (Enter, leaving it, the
// arrows): the rules must not act on the partial numbers of each keystroke.
QSpinBox* NewSizeSpin(QWidget* parent, int minimum, int maximum, int value);

// The rules applied to a dialog's controls. Every control change reads the controls into the
// rules, runs the changed control's rule and writes the values back without signals.
class TSizeSpins {
public:
  TSizeSpins(QSpinBox* widthPixels, QSpinBox* heightPixels, QSpinBox* percentOfStretch,
             QSpinBox* percentOfHeight, QCheckBox* maintainRatio);

  TSizeRules Rules;

  void SetBase(int32_t width, int32_t height);
  // What showing a dialog does: the ratio off, the pixel spins take the size (their rules
  // bring the percents along), then the ratio on.
  void ShowSize(int32_t width, int32_t height);

  void WidthPixelsChange();
  void HeightPixelsChange();
  void PercentOfStretchChange();
  void PercentOfHeightChange();

private:
  void Read();
  void Write();

  QSpinBox* WidthPixels;
  QSpinBox* HeightPixels;
  QSpinBox* PercentOfStretch;
  QSpinBox* PercentOfHeight;
  QCheckBox* MaintainRatio;
};

// The controls in their grid: a width and a height row (pixels, then percent) and the ratio
// below. maxPixels limits the pixel spins, the percents go 1 to 10000; every change of a spin
// runs its rule through Spins.
struct TSizeControls {
  QSpinBox* WidthPixels = nullptr;
  QSpinBox* HeightPixels = nullptr;
  QSpinBox* PercentOfStretch = nullptr;
  QSpinBox* PercentOfHeight = nullptr;
  QCheckBox* MaintainRatio = nullptr;
  QGridLayout* Grid = nullptr;
  std::unique_ptr<TSizeSpins> Spins;
};
TSizeControls NewSizeControls(QWidget* parent, int maxPixels, const QString& ratioCaption);

} // namespace vm
