#include "core/soft_escape_pass.h"

namespace {

// Every orbit starts at z = +0, where the squares and the product are +0 and the pass leaves
// +0 + c: c itself, but +0 for c = -0. Only a NaN, which would come back quiet, needs the
// operators there.
bool AtStart(TSoftFloat80 Zr, TSoftFloat80 Zi) {
  return Zr.Bits() == TBits80{0, 0} && Zi.Bits() == TBits80{0, 0};
}

TSoftFloat80 PlusZeroPlus(TSoftFloat80 c) {
  return c == TSoftFloat80() ? TSoftFloat80() : c;
}

}  // namespace

TSoftFloat80 TSoftEscapePass::RealPartByOperators(F Zr, F Zi, F Cr) {
  if (AtStart(Zr, Zi) && Cr == Cr) return PlusZeroPlus(Cr);
  return (Zr * Zr - Zi * Zi) + Cr;
}

TSoftFloat80 TSoftEscapePass::ImaginaryPartByOperators(F Zr, F Zi, F Ci) {
  if (AtStart(Zr, Zi) && Ci == Ci) return PlusZeroPlus(Ci);
  return (Zr + Zr) * Zi + Ci;
}

bool TSoftEscapePass::FiresByOperators(F Zr, F Zi, F Bound) {
  if (AtStart(Zr, Zi)) return F() >= Bound;
  return Zr * Zr + Zi * Zi >= Bound;
}
