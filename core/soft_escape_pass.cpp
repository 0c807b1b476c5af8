#include "core/soft_escape_pass.h"

namespace {

// +0 + c is c itself, but +0 for c = -0.
TSoftFloat80 PlusZeroPlus(TSoftFloat80 c) {
  return c == TSoftFloat80() ? TSoftFloat80() : c;
}

}  // namespace

// Every orbit starts at z = +0, where the squares and the product are +0 and the pass leaves
// +0 + c. Only a NaN, which would come back quiet, needs the operators there.
bool TSoftEscapePass::AtStart(F Zr, F Zi) {
  return (Zr.Head_ | Zi.Head_) == 0;
}

TSoftFloat80 TSoftEscapePass::NextRealByOperators(F Zr, F Zi, F Cr) {
  if (AtStart(Zr, Zi) && Cr == Cr) return PlusZeroPlus(Cr);
  return (Zr * Zr - Zi * Zi) + Cr;
}

TSoftFloat80 TSoftEscapePass::NextImaginaryByOperators(F Zr, F Zi, F Ci) {
  if (AtStart(Zr, Zi) && Ci == Ci) return PlusZeroPlus(Ci);
  return (Zr + Zr) * Zi + Ci;
}

bool TSoftEscapePass::FiresByOperators(F Zr, F Zi, F Bound) {
  if (AtStart(Zr, Zi)) return F() >= Bound;
  return Zr * Zr + Zi * Zi >= Bound;
}
