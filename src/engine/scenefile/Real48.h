#pragma once

#include <array>
#include <cstdint>

namespace vm {

class TStream;

// The six-byte real of scene files. Byte 0 is the exponent with bias 129 (0 means the value 0
// whatever the other bytes hold); bytes 1..5 hold a 39-bit fraction, least significant byte
// first, with the sign in the top bit of byte 5:
//   value = (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129).
// Every six-byte real is exactly a double, so decoding is exact.
using TReal48Bytes = std::array<uint8_t, 6>;

double Real48ToDouble(const TReal48Bytes& bytes);

// Rounds to the nearest six-byte real (ties to even fraction). The format has no NaN,
// infinity or denormals, so:
//   - NaN gives 0;
//   - magnitudes above the largest six-byte real (about 1.7e38), infinities included,
//     saturate to the largest one with their sign;
//   - magnitudes that round below 2^-128 (the smallest one) give 0;
//   - -0.0 gives 0 (the format has a single zero).
TReal48Bytes DoubleToReal48(double value);

double ReadReal48(TStream& stream);
void WriteReal48(TStream& stream, double value);

} // namespace vm
