// Upper bounds, in double, for the rounding of one pass of the iteration in double-extended and
// for the moduli the proofs of a trapped orbit need; the proofs themselves are left to their units.
#pragma once

#include <cmath>

// Why these bounds hold.
//
// Write u = 2^-64 for the unit roundoff of the double-extended format (rounding to nearest), and
// f(z) = z^2 + c for the exact map. A pass of the iteration computes, from z = zr + i zi,
//   a = zr*zr, b = zi*zi, zr' = (a - b) + cr, zi' = ((zr + zr) * zi) + ci,
// each operation rounded once. Every rounded operation x o y returns (x o y)(1 + t) with |t| <= u
// (subnormal results aside, see below), and zr + zr is exact. Hence
//   |zr' - Re f(z)| <= u |z|^2 + u (1 + u)|z|^2 + u ((1 + u)^2 |z|^2 + |cr|) <= u (3.1|z|^2 + |cr|)
//   |zi' - Im f(z)| <= u |z|^2 + u ((1 + u)|z|^2 + |ci|)                      <= u (2.1|z|^2 +
//   |ci|)
// using 2|zr zi| <= |z|^2. So the computed z' lies within PassRounding(M) = 8u (M^2 + |cr| + |ci|)
// of f(z) whenever |z| <= M, with room to spare. A subnormal result adds an absolute error of at
// most 2^-16446 per operation, far below the UnderflowSlack that every bound adds on top.
//
// Evaluating bounds in double. The bounds are sums and products of non-negative doubles, a dozen
// operations at most, each rounded to nearest with relative error 2^-53: the computed value
// understates the true one by a relative 2^-48 at most, which the factor Spare covers many times
// over. An operation whose result underflows loses at most 2^-1074 absolutely, which
// UnderflowSlack covers.

namespace pass_rounding {

inline constexpr double ExtendedUnit = 0x1p-64;
inline constexpr double DoubleUnit = 0x1p-53;
// The factor by which a bound computed in double is raised to cover its own rounding.
inline constexpr double Spare = 1 + 0x1p-30;
// Added to every bound: covers any underflow, in double-extended or in double.
inline constexpr double UnderflowSlack = 0x1p-1000;
// A disk that reaches no farther than this from 0 cannot fire the escape test, even with the
// rounding of a + b: 1.99^2 (1 + u)^3 < 4.
inline constexpr double MaxEscapeFreeReach = 1.99;

// The bound on |computed pass - f(z)| for every |z| <= Reach.
inline double PassRounding(double Reach, double Cr, double Ci) {
  return 8 * ExtendedUnit * (Reach * Reach + std::fabs(Cr) + std::fabs(Ci)) + UnderflowSlack;
}

// The disk lemma that every proof of a trapped orbit rests on. Let P and Q be points with
// |P| <= Modulus and |Q - f(P)| <= Miss, and w = P + v with |v| <= R. Then
//   computed pass of w - Q = (computed pass of w - f(w)) + (f(w) - f(P)) + (f(P) - Q),
// f(w) - f(P) = 2Pv + v^2, so every rounded pass from the disk of radius R around P lands within
//   Miss + (2 Modulus + R) R + PassRounding(Modulus + R)
// of Q. The interior traps take Q to be a chosen centre and Miss the computed |P^2 + c - Q|; the
// chains of cycle_trap.h take Q to be the rounded pass of P, whose Miss is PassRounding itself;
// the double shadow of shadow_bound.h takes Q to be the double pass of P and adds its rounding.
// The result is computed in double; callers raise it by Spare.
inline double DiskImage(double Modulus, double R, double Miss, double Cr, double Ci) {
  return Miss + (2 * Modulus + R) * R + PassRounding(Modulus + R, Cr, Ci);
}

// An upper bound of the modulus of Re + i Im, where the parts may also be double-extended
// values rounded to double, whose relative error 2^-53 the widening below covers. Where both parts
// are tiny their squares could vanish in double, and the sum of the parts bounds the modulus
// instead; otherwise a square that underflows is negligible beside the other, which is at least
// 2^-1000. The square root's own rounding and the squares' are covered by 2^-40, many times over.
inline double ModulusAbove(double Re, double Im) {
  Re = std::fabs(Re);
  Im = std::fabs(Im);
  if (Re < 0x1p-500 && Im < 0x1p-500) return Re + Im + UnderflowSlack;
  return std::sqrt(Re * Re + Im * Im) * (1 + 0x1p-40) + UnderflowSlack;
}

}  // namespace pass_rounding
