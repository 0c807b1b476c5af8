// Colours the points of one column that a double-precision shadow of their orbits decides, in the
// processor's vector units, and marks the rest for the double-extended kernel; which rows, and on
// which thread, is left to the column kernel.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/escape.h"
#include "core/orbit_proof.h"

// Written for a row whose point the shadow could not decide; no colour has these top bits.
inline constexpr TColourValue UndecidedColour = 0xFFFFFFFFu;

struct TShadowOutcome {
  int Undecided = 0;     // rows marked UndecidedColour
  bool Stopped = false;  // Stop became true first; Out is then only partly written
};

// Writes, for every r below Rows, PixelColour(Proofs.Cr, Ys[r], IterLimit) into Out[r] where the
// shadow (shadow_bound.h) decides it, and UndecidedColour elsewhere. The proofs of trapped orbits
// run on the shadow's states with the bound as their slack. IterLimit is at least 2.
TShadowOutcome ShadowColumn(const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                            TProofColumn& Proofs, const std::atomic<bool>* Stop);

// The doubles one vector of the shadow holds on the instruction set it runs on now; 1 where the
// best it has is the scalar one.
int ShadowWidth();

// The instruction sets the shadow is built for that this processor runs, best first, as
// Highway's target bits, and the name of each.
std::vector<std::int64_t> ShadowTargets();
const char* ShadowTargetName(std::int64_t Target);
// The one the shadow runs on now.
std::int64_t ShadowTarget();
// Makes the shadow run on Target only (one of ShadowTargets()), or on the best again with 0; for
// tests and benchmarks, not while a column is being coloured.
void RestrictShadowTarget(std::int64_t Target);
