#include "core/soft_escape_pass.h"

TSoftFloat80 TSoftEscapePass::RealPartByOperators(F Zr, F Zi, F Cr) {
  return (Zr * Zr - Zi * Zi) + Cr;
}

TSoftFloat80 TSoftEscapePass::ImaginaryPartByOperators(F Zr, F Zi, F Ci) {
  return (Zr + Zr) * Zi + Ci;
}

bool TSoftEscapePass::FiresByOperators(F Zr, F Zi, F Bound) {
  return Zr * Zr + Zi * Zi >= Bound;
}
