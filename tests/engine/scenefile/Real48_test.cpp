#include "engine/scenefile/Real48.h"

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vm;

namespace {

TReal48Bytes R(const std::string& hex)
{
  const std::vector<uint8_t> v = vmtest::Hex(hex);
  TReal48Bytes out{};
  std::copy(v.begin(), v.end(), out.begin());
  return out;
}

} // namespace

// Bytes worked out by hand: exponent byte = binary exponent + 129; the 39-bit fraction of
// 1.f sits in bytes 1..5 low byte first, its top bit (2^-1) in bit 6 of byte 5.
TEST(Real48, HandBuiltValuesBothWays)
{
  const struct {
    double Value;
    const char* Bytes;
  } cases[] = {
      {0.0, "00 00 00 00 00 00"},
      {1.0, "81 00 00 00 00 00"},
      {-1.0, "81 00 00 00 00 80"},
      {0.5, "80 00 00 00 00 00"},
      {40.0, "86 00 00 00 00 20"},                  // 1.25 * 2^5
      {100.0, "87 00 00 00 00 48"},                 // 1.5625 * 2^6: fraction bits 2^-1 and 2^-4
      {-2.5, "82 00 00 00 00 A0"},                  // 1.25 * 2^1, sign bit set
      {0.1, "7D CD CC CC CC 4C"},                   // 1.6 * 2^-4, 0x4CCCCCCCCC.CC rounded up
      {std::ldexp(1.0, -128), "01 00 00 00 00 00"}, // smallest
      {std::ldexp(2.0 - std::ldexp(1.0, -39), 126), "FF FF FF FF FF 7F"}, // largest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(DoubleToReal48(c.Value), R(c.Bytes));
    if (c.Value != 0.1) {
      EXPECT_EQ(Real48ToDouble(R(c.Bytes)), c.Value);
    }
  }
  // 39 fraction bits: 0.1 comes back within 2^-43 of itself.
  EXPECT_NEAR(Real48ToDouble(R("7D CD CC CC CC 4C")), 0.1, 1e-13);
}

TEST(Real48, ValuesTheFormatCannotHold)
{
  const double max = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double Value;
    const char* Bytes;
  } cases[] = {
      {std::nan(""), "00 00 00 00 00 00"}, // no NaN: 0
      {-0.0, "00 00 00 00 00 00"},         // one zero
      {1e39, "FF FF FF FF FF 7F"},         // overflow saturates
      {-1e300, "FF FF FF FF FF FF"},       // with its sign
      {inf, "FF FF FF FF FF 7F"},
      {-inf, "FF FF FF FF FF FF"},
      {std::ldexp(1.0, 127), "FF FF FF FF FF 7F"}, // one past the top exponent
      {1e-39, "00 00 00 00 00 00"},                // below 2^-128: 0
      {-std::ldexp(1.0, -129), "00 00 00 00 00 00"},
      {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00"},
      // Ties of the 13 dropped bits go to the even fraction.
      {1.0 + std::ldexp(1.0, -40), "81 00 00 00 00 00"},
      {1.0 + 3 * std::ldexp(1.0, -40), "81 02 00 00 00 00"},
      // A rounding carry moves to the next exponent...
      {2.0 - std::ldexp(1.0, -40), "82 00 00 00 00 00"},
      // ...and above the largest value it saturates.
      {max + std::ldexp(1.0, 126 - 40), "FF FF FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(DoubleToReal48(c.Value), R(c.Bytes));
  }
}

TEST(Real48, ExponentZeroMeansZeroWhateverFollows)
{
  EXPECT_EQ(Real48ToDouble(R("00 12 34 56 78 9A")), 0.0);
}

TEST(Real48, StreamRoundTripAndShortRead)
{
  TMemoryStream s;
  const double values[] = {-1.0, 0.0, 12.75, -640.0, 1.0 / 3.0};
  for (double v : values)
    WriteReal48(s, v);
  ASSERT_EQ(s.Size(), 30);
  s.SetPosition(0);
  for (double v : values)
    EXPECT_NEAR(ReadReal48(s), v, std::fabs(v) * 1e-11);
  TMemoryStream shortStream(vmtest::Hex("81 00 00"));
  EXPECT_THROW(ReadReal48(shortStream), EReadError);
}
