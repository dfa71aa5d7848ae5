#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vm {

class TMovingStep;

// The texts of a motion-list row after its marker column: type, start position, finish
// position, start speed, finish speed, start size, finish size, reflection angle. Positions are
// in the motion's units ("% " or " pxs "); what a kind does not use reads "-----".
std::array<std::string, 8> MotionRowTexts(const TMovingStep& step, uint8_t positionUnits);

} // namespace vm
