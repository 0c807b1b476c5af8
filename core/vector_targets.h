// The instruction sets that Highway builds the vector code for, and which of them this processor
// runs. Included before any of Highway's headers wherever they are used, so that every file sees
// the same HWY_TARGETS.
#pragma once

#include <cstdint>

// Scalable vectors cannot live in the arrays the shadow keeps its lanes in; NEON serves those
// processors.
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)

#include <hwy/detect_targets.h>

// The targets DetectVectorTargets can find. Each is built only if it can also be chosen: a target
// that a newer Highway adds to HWY_TARGETS stops the build here until its processor features are
// checked below, rather than being built and never run.
#if HWY_ARCH_X86
inline constexpr std::int64_t DetectableVectorTargets =
    HWY_SCALAR | HWY_EMU128 | HWY_SSSE3 | HWY_SSE4 | HWY_AVX2 | HWY_AVX3;
#elif HWY_ARCH_ARM_A64
inline constexpr std::int64_t DetectableVectorTargets = HWY_SCALAR | HWY_EMU128 | HWY_NEON;
#else
// Elsewhere only the target the compiler's own options imply, which every such processor runs.
inline constexpr std::int64_t DetectableVectorTargets = HWY_SCALAR | HWY_EMU128 | HWY_STATIC_TARGET;
#endif
static_assert((HWY_TARGETS & ~DetectableVectorTargets) == 0,
              "Highway builds a target that DetectVectorTargets cannot find");

// The targets of HWY_TARGETS this processor runs (and the system saves the registers of), as
// Highway's own library would find them; the static and the scalar target always.
std::int64_t DetectVectorTargets();
