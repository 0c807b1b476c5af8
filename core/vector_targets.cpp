// Which of the instruction sets the vector code is built for this processor runs, found as
// Highway's library finds them (tests/core/vector_targets_test.cpp holds the two to the same
// answer): the library itself is not linked, see highway_dispatch.cpp.
#include "core/vector_targets.h"

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace {

#if HWY_ARCH_X86
// Not every compiler's __builtin_cpu_supports knows F16C or LZCNT (clang 14 knows neither):
// CPUID tells, leaf 1 in ECX bit 29 and leaf 0x80000001 in ECX bit 5 (ABM).
bool HasF16c() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

bool HasLzcnt() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
}
#endif

}  // namespace

// Each x86 target is compiled for every extension Highway's target string names, and Highway's
// library asks for a few more (SSE3, LZCNT); the processor must have them all, and the system must
// save the registers, which the compiler's checks include.
std::int64_t DetectVectorTargets() {
  std::int64_t targets = HWY_STATIC_TARGET | HWY_SCALAR;
#if HWY_ARCH_X86
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("sse2") && __builtin_cpu_supports("sse3") &&
                     __builtin_cpu_supports("ssse3");
  const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
                    __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && HasLzcnt() &&
                    __builtin_cpu_supports("fma") && HasF16c();
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512bw");
  if (ssse3) targets |= HWY_SSSE3;
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
#elif HWY_ARCH_ARM_A64
  // Every 64-bit ARM processor has NEON.
  targets |= HWY_NEON;
#endif
  return targets & HWY_TARGETS;
}
