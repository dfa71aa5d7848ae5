#pragma once

// The transition-effect frame generator: turns one frame of a sprite (and, for the blend and
// the dissolve, the frame after it) into new frames that show a transition, or into one
// filtered copy of its picture. The effects dialog fills TEffectSettings from its controls and
// keeps the frames; the scene wizard runs it with settings of its own.

#include "engine/Frame.h"
#include "platform/Collection.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"

#include <cstdint>

namespace vm {

using EffectFrameCollection = TCollection<TFrame>;

// Effect indices, in the order of the effects dialog's list.
enum : int {
  efAperture = 1,
  efBlend,
  efBlind,
  efCross,
  efDissolve,
  efFade,
  efFingers,
  efGrow,
  efRotation,
  efSweep,
  efWipe,
  efBlur,
  efSharpen,
  efDilate,
  efErode,
  efInvert,
  efBrightness,
  efContrast,
  efEmboss,
  efGammaCorrection
};

// What the effects dialog's controls hold. Radio groups are item indices as the dialog lists
// them; counts outside their controls' ranges are brought into those ranges.
struct TEffectSettings {
  int32_t NumberOfFrames = 10;      // NumberOfFramesSpin, 1..100,000; below 1 makes no frames
  int32_t StepsPerFrame = 2;        // StepsPerFrameEdit: the duration of transition frames
  TColor BackgroundColor = clBlack; // BackgroundColorButton
  bool Transparent = false;         // TransparencyCheckBox
  // 0 Right, 1 Left, 2 Top, 3 Bottom; the dialog's radio groups also leave 4..9 here, which
  // Blind and Fade take as Right, the direction the dialog starts with.
  int32_t Direction = 0;
  int32_t StripCount = 10; // blinds, 1..200 (the dialog sets 1 for Fade)
  // The source frame's transparency before the dialog switched it off; Grow draws with it.
  bool SourceWasTransparent = false;

  int32_t Aperture = 0;          // ApertureRadioGroup: 0 In, 1 Out
  int32_t BlendTarget = 0;       // BlendRadioGroup: 0 Color, 1 Next Frame
  TColor BlendColor = clBlack;   // Button_BlendColor
  int32_t BlendInOut = 0;        // BlendInOutRadioGroup: 0 Disappearance, 1 Appearance
  int32_t Blind = 0;             // BlindRadioGroup: 0 Appearance, 1 Disappearance
  int32_t Cross = 0;             // CrossRadioGroup: 0 Appearance, 1 Disappearance
  int32_t DissolveTarget = 0;    // DissolveRadioGroup: 0 Background Color, 1 Next Frame
  int32_t FingerCount = 10;      // NumberOfFingersSpin, 1..200
  int32_t Fingers = 0;           // FingersRadioGroup: 0 Appearance, 1 Disappearance
  int32_t Grow = 0;              // GrowRadioGroup: 0 Appearance, 1 Disappearance
  int32_t StartAngle = 0;        // degrees, 0..360
  int32_t FinishAngle = 180;     // degrees, 0..360
  int32_t RotationDirection = 0; // RadioDirection: 0 clockwise, 1 counter-clockwise
  int32_t Sweep = 0;             // SweepAppearanceRadioGroup: 0 Appearance, 1 Disappearance
  int32_t Wipe = 0;              // WipeRadioGroup: 0 To Center, 1 To Edges

  int32_t Radius = 0;           // RadiusTrackBar, 0..100 (blur, sharpen, dilate, erode)
  int32_t Brightness = 0;       // BrightnessTrackBar, -100..100 (brightness, contrast)
  int32_t EmbossDepth = 1;      // TrackBar_Emboss, 1..14
  TColor EmbossColor = clBlack; // Button_EmbossColor
  int32_t EmbossAngle = 135;    // degrees, 0..360
  int32_t GammaRed = 0;         // TrackBar_Gamma_Red, -100..100
  int32_t GammaGreen = 0;
  int32_t GammaBlue = 0;
};

// Raised before any frame is made when the frames of a run would not fit in memory.
class EEffectFrames : public Exception {
public:
  using Exception::Exception;
};

// Empties generatedFrames and fills it with the frames of effect effectIndex (1..20) made from
// sourceFrame (and nextFrame, which may be null). Any other index, a null source or fewer than
// one frame leave the list empty. Exceptions (of the fade, of drawing, EEffectFrames) reach
// the caller with the frames made so far left in the list. Grow switches the source frame's
// transparency to settings.SourceWasTransparent for the run and off afterwards.
void GenerateEffectFrames(int effectIndex, TFrame* sourceFrame, TFrame* nextFrame,
                          const TEffectSettings& settings, EffectFrameCollection& generatedFrames);

// The share of the machine's memory that one run's frames may take.
constexpr uint64_t EffectMemoryDivisor = 4;

} // namespace vm
