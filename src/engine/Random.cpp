#include "engine/Random.h"

#include "engine/utils/Utils.h"

#include <chrono>
#include <random>

namespace vm {

namespace {

// mt19937_64 is fully specified by the standard, so a seeded run gives the same numbers
// everywhere; the mapping to ranges below is ours for the same reason (the standard
// distributions are not portable between libraries).
std::mt19937_64& Generator()
{
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}

} // namespace

int32_t RandInt(int32_t n)
{
  if (n <= 0)
    return 0;
  // The top 32 bits scaled to n: bias below 2^-32 per value, no loop.
  const uint64_t top = Generator()() >> 32;
  return static_cast<int32_t>((top * static_cast<uint64_t>(n)) >> 32);
}

double RandomFloat()
{
  // 53 random bits give every double step of [0, 1) and never 1.
  return static_cast<double>(Generator()() >> 11) * 0x1.0p-53;
}

void RandSeed(uint64_t seed)
{
  Generator().seed(seed);
}

int32_t NewObjectId()
{
  const uint32_t sum = static_cast<uint32_t>(RandInt(1000000)) +
                       static_cast<uint32_t>(MicrosecondsNow());
  return static_cast<int32_t>(sum);
}

} // namespace vm
