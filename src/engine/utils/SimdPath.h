#pragma once

// The ways a hot loop may run: plain code, SSE2 where the compiler targets it, and AVX2 built
// beside them and taken only when the running machine has it. All ways give the same results;
// tests and benchmarks compare them.

#include <initializer_list>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// AVX2 functions can be built here (with a target attribute) and chosen at run time.
#define VM_RUNTIME_AVX2 1
#endif

namespace vm {

enum class TSimdPath { Plain, Sse2, Avx2 };

// True when this machine runs AVX2 code.
inline bool CpuHasAvx2()
{
#if defined(VM_RUNTIME_AVX2)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The fastest of the ways procFor gives on this machine (null for a way not built or not
// runnable here); the plain way is always there.
template <typename Proc> Proc BestSimdProc(Proc (*procFor)(TSimdPath))
{
  for (TSimdPath path : {TSimdPath::Avx2, TSimdPath::Sse2})
    if (Proc proc = procFor(path))
      return proc;
  return procFor(TSimdPath::Plain);
}

} // namespace vm
