// The second tier of a deep pixel's perturbation: the same difference and bound as perturbation.h
// in the x87's 64-bit significand, for the pixels that double leaves undecided, before the
// definition's own loop in MPFR.
#pragma once

#include <atomic>

#include "core/deep/perturbation.h"

namespace perturbation {

// Whether this processor's long double has the x87's 64-bit significand in hardware; elsewhere
// (IEEE quad in software) the tier would cost more than MPFR at the precisions it helps, and
// PerturbWide leaves every pixel undecided.
bool WideTierAvailable();

// Told, as each pass begins, what the tier holds of the state the pass tests: the pixel's p-bit
// state lies within E of Z_M + (Dr, Di). For the tests of the bound.
using TWideTrace = void (*)(void* Context, std::int32_t Count, std::int64_t M, long double Dr,
                            long double Di, long double E);

// Runs the pixel as Perturb does, with the difference, the reference and the bound held in long
// double: unit roundoff u = 2^-64 in place of 2^-53, the reference as Zd + L rounded once (its
// error u |Z| + 2^-105 |Z|, and 2^-1074 where Z lies below the double range), and no scaling (the exponent reaches 2^-16382; a pixel step below
// 2^-16000 is left undecided). The argument of perturbation.h holds word for word with that u.
TPixelResult PerturbWide(const TPixelInput& Input, const std::atomic<bool>& Stop,
                         TWideTrace Trace = nullptr, void* TraceContext = nullptr);

}  // namespace perturbation
