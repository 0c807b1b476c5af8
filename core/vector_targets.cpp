// Tells Highway's run-time dispatch which of the instruction sets the vector code is built for
// this processor runs. It stands in for Highway's own library, whose loading alone costs every
// process several milliseconds (it times the processor's clock as it starts), for the three
// functions the dispatch needs; Highway's headers do the rest.
#include <hwy/highway.h>

#include <atomic>
#include <cstdint>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace hwy {
namespace {

// The targets a test restricted the dispatch to; 0 for none.
std::atomic<std::int64_t> TargetsForTest{0};

#if HWY_ARCH_X86
// Not every compiler's __builtin_cpu_supports knows F16C: CPUID leaf 1 tells, in ECX bit 29.
bool HasF16c() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}
#endif

// Each x86 target is compiled for every extension Highway's target string names, so the processor
// must have them all (and the system must save the registers, which the checks include).
std::int64_t DetectTargets() {
  std::int64_t targets = HWY_STATIC_TARGET | HWY_SCALAR;
#if HWY_ARCH_X86
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("sse2") && __builtin_cpu_supports("ssse3");
  const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
                    __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                    __builtin_cpu_supports("fma") && HasF16c();
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512bw");
  if (ssse3) targets |= HWY_SSSE3;
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
#elif HWY_ARCH_ARM_A64
  // Every 64-bit ARM processor has NEON; the scalable sets are not built.
  targets |= HWY_NEON;
#endif
  return targets;
}

}  // namespace

std::int64_t SupportedTargets() {
  const std::int64_t forTest = TargetsForTest.load(std::memory_order_relaxed);
  return forTest != 0 ? forTest : DetectTargets();
}

void SetSupportedTargetsForTest(std::int64_t Targets) {
  TargetsForTest.store(Targets, std::memory_order_relaxed);
  GetChosenTarget().Update(SupportedTargets());
}

ChosenTarget& GetChosenTarget() {
  static ChosenTarget chosen;
  return chosen;
}

}  // namespace hwy
