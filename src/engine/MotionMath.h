#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vm {

// Round half to even into int32. Motion values come from files and editors; a value beyond
// +-(2^31 - 1) is clamped and NaN gives 0, so no conversion (nor a later abs or negation) is
// ever undefined.
inline int32_t RoundInt(double v)
{
  if (std::isnan(v))
    return 0;
  const double r = std::nearbyint(v);
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= -static_cast<double>(std::numeric_limits<int32_t>::max()))
    return -std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// int32 sums and differences of pixel values, clamped instead of wrapping.
inline int32_t ClampInt(int64_t v)
{
  if (v > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline double DegToRad(double degrees)
{
  return degrees * M_PI / 180.0;
}

} // namespace vm
