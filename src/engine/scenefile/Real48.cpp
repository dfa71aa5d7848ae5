/*
 * Converts between double and the six-byte real by taking exponent and fraction apart and
 * rebuilding them. The stream functions move six bytes and leave conversion to the two value
 * functions, which keep no state.
 */
#include "engine/scenefile/Real48.h"

#include "platform/Streams.h"

#include <bit>
#include <cmath>

namespace vm {

namespace {

constexpr int Bias = 129;
constexpr uint64_t FractionBits = 39;
constexpr uint64_t FractionMask = (uint64_t{1} << FractionBits) - 1;

// The fraction must fit 39 bits, or it would spill into the sign bit. For -1.5 the exponent is 129
// and the fraction 2^38, so byte 5 becomes 0x40 | 0x80 = 0xC0.
TReal48Bytes Pack(bool negative, int exponent, uint64_t fraction)
{
  TReal48Bytes out{};
  out[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i)
    out[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (negative)
    out[5] |= 0x80;
  return out;
}

} // namespace

double Real48ToDouble(const TReal48Bytes& b)
{
  if (b[0] == 0)
    return 0.0;
  uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i)
    fraction = (fraction << 8) | b[1 + i];
  // Byte 5 brought the sign in as bit 39; left there, it would add 1 to the significand.
  fraction &= FractionMask;
  const double magnitude =
      std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -static_cast<int>(FractionBits)),
                 b[0] - Bias);
  return (b[5] & 0x80) ? -magnitude : magnitude;
}

TReal48Bytes DoubleToReal48(double value)
{
  if (std::isnan(value) || value == 0.0)
    return TReal48Bytes{};
  const bool negative = std::signbit(value);
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int doubleExponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (doubleExponent == 0x7FF) // infinity
    return Pack(negative, 255, FractionMask);
  if (doubleExponent == 0) // a double denormal lies far below 2^-128
    return TReal48Bytes{};

  // Drop the 13 low bits of the double's 52-bit fraction, rounding half to even.
  const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  uint64_t fraction = mantissa >> 13;
  const uint64_t rest = mantissa & 0x1FFF;
  // On an exact tie, fraction 3 becomes 4 while 2 stays.
  if (rest > 0x1000 || (rest == 0x1000 && (fraction & 1)))
    ++fraction;
  int exponent = doubleExponent - 1023 + Bias;
  if (fraction > FractionMask) { // rounding carried into the next power of two
    fraction = 0;
    ++exponent;
  }
  // Both range checks must follow the carry: a value just under 2^-128 can round up to exponent 1
  // and survive.
  if (exponent > 255)
    return Pack(negative, 255, FractionMask);
  if (exponent < 1)
    return TReal48Bytes{};
  return Pack(negative, exponent, fraction);
}

double ReadReal48(TStream& stream)
{
  TReal48Bytes b;
  stream.ReadBuffer(b.data(), 6);
  return Real48ToDouble(b);
}

void WriteReal48(TStream& stream, double value)
{
  const TReal48Bytes b = DoubleToReal48(value);
  stream.WriteBuffer(b.data(), 6);
}

} // namespace vm
