#pragma once

#include <cstdint>

namespace vm {

// The scene engine's single pseudo-random generator. Motion effects and the ids of model
// objects draw from it; tests seed it to make random paths repeatable.

// 0..n-1; 0 for n <= 0.
int32_t RandInt(int32_t n);
// A real in [0, 1).
double RandomFloat();
// Restarts the sequence; the same seed gives the same sequence on every machine.
void RandSeed(uint64_t seed);

// A fresh id for a model object: RandInt(1000000) plus the microsecond clock, cut to 32 bits.
int32_t NewObjectId();

} // namespace vm
