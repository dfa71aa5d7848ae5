#pragma once

// For the units that hold the vector ways of a loop: the path choice and the intrinsics.

#include "engine/utils/SimdPath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(VM_RUNTIME_AVX2)
#include <immintrin.h>
#endif
