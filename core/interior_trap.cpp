#include "core/interior_trap.h"

#include <cmath>
#include <initializer_list>

#include "core/pass_rounding.h"

// Why a trap is sound. The rounding of a pass, PassRounding, is bounded in pass_rounding.h.
//
// Disk lemma (DiskImage in pass_rounding.h). Let P and Q be points, R and S radii, and z = P + w
// with |w| <= R. Then f(z) - Q = (P^2 + c - Q) + 2Pw + w^2, so with delta = P^2 + c - Q the
// computed z' satisfies
//   |z' - Q| <= |delta| + 2|P| R + R^2 + PassRounding(M),   M = |P| + R.
// When the right side is at most S, every pass maps the disk D(P, R) into D(Q, S).
//
// A trap is one disk with D(P, R) -> D(P, R) (P near the attracting fixed point, whose
// multiplier 2P has modulus below 1), or two disks with D1 -> D2 and D2 -> D1 (near the points of
// the attracting 2-cycle). Once z lies in a trap disk, every later z does too. Every disk also has
// M <= 1.9, so the escape test of a pass that starts there sees a + b <= 3.61 (1 + u)^3 < 4 and
// never fires: the point is black for every limit.
//
// Evaluating the lemma. The centres are doubles and the inequality is checked in double
// (unit roundoff 2^-53): delta is computed in five rounded operations for its real part and three
// for its imaginary part, each result at most `size` below, so the computed delta is within
// 8 * 2^-53 * size * (1 + 2^-50) of the true one and 9 * 2^-53 * size covers it; |P| is taken
// from a square root widened by 2^-40. The right side is a sum of non-negative terms, so its
// double rounding understates it by a relative 2^-48 at most, and the check demands it below S
// with a factor 1 + 2^-30 to spare. The absolute 2^-1000 covers every double underflow.
//
// Testing membership. The kernel computes q = (zr - Pr)^2 + (zi - Pi)^2 in double-extended, with
// the centre converted exactly, and accepts when q <= R^2 (1 - 2^-20), that bound rounded to
// double. The true squared distance is at most q / (1 - u)^4, so it stays below R^2: a point the
// test accepts is truly inside. The test may reject some points just inside, which costs only a
// later catch.
//
// Testing a ball. When the orbit's state is only known to lie within E of z (the double shadow of
// shadow_bound.h), the test asks for the whole ball, in double: with r = (R - E)(1 - 2^-20), r
// and r^2 rounded to double, it accepts when q = fl(fl(dx^2) + fl(dy^2)) <= r^2, dx and dy the
// rounded differences of z from the centre. Those roundings raise r^2 by at most (1 + 2^-53)^5
// (the subtraction, the product and the square), so r^2 <= (R - E)^2 (1 - 2^-20); the true
// squared distance is at most q (1 + 2^-53)^5 plus 2^-1070 of underflow, which r > 2^-500
// dwarfs, so it stays below (R - E)^2: the distance from the centre plus E stays below R.

namespace {

using pass_rounding::DiskImage;
using pass_rounding::DoubleUnit;
using pass_rounding::ModulusAbove;
using pass_rounding::Spare;
constexpr double MaxReach = 1.9;
constexpr double MinRadius = 0x1p-400;
constexpr double BoundShrink = 1 - 0x1p-20;

struct TDisk {
  double Re;
  double Im;
  double Radius;
};

// True when every rounded pass from a z in From lands in To and cannot fire the escape test.
bool MapsInto(const TDisk& From, const TDisk& To, double Cr, double Ci) {
  if (!(From.Radius >= MinRadius && To.Radius >= MinRadius)) return false;
  const double p = ModulusAbove(From.Re, From.Im);
  const double reach = p + From.Radius;
  if (!(reach <= MaxReach)) return false;
  const double sqRe = From.Re * From.Re;
  const double sqIm = From.Im * From.Im;
  const double cross = 2 * From.Re * From.Im;
  const double deltaRe = ((sqRe - sqIm) + Cr) - To.Re;
  const double deltaIm = (cross + Ci) - To.Im;
  const double size = sqRe + sqIm + std::fabs(cross) + std::fabs(Cr) + std::fabs(Ci) +
                      std::fabs(To.Re) + std::fabs(To.Im);
  const double delta = std::fabs(deltaRe) + std::fabs(deltaIm) + 9 * DoubleUnit * size;
  return DiskImage(p, From.Radius, delta, Cr, Ci) * Spare <= To.Radius;
}

void AddDisk(TInteriorTrap& Trap, const TDisk& Disk) {
  const int d = Trap.Disks++;
  Trap.Re[d] = Disk.Re;
  Trap.Im[d] = Disk.Im;
  Trap.CentreRe[d] = Disk.Re;
  Trap.CentreIm[d] = Disk.Im;
  Trap.Bound[d] = Disk.Radius * Disk.Radius * BoundShrink;
  Trap.Radius[d] = Disk.Radius;
}

struct TComplex {
  double Re;
  double Im;
};

double Modulus(TComplex Z) {
  return std::sqrt(Z.Re * Z.Re + Z.Im * Z.Im);
}

// The principal square root. Only the centres come from it, and the checks above do not trust
// them, so the plain formula does; it avoids the special cases of the library's version.
TComplex SquareRoot(TComplex Z) {
  const double m = Modulus(Z);
  if (Z.Re >= 0) {
    const double re = std::sqrt((m + Z.Re) / 2);
    return {re, re > 0 ? Z.Im / (2 * re) : 0};
  }
  const double im = std::copysign(std::sqrt((m - Z.Re) / 2), Z.Im);
  return {Z.Im / (2 * im), im};
}

// The fixed point p = (1 - sqrt(1 - 4c)) / 2 attracts when |2p| < 1. A disk of radius R around
// it maps into itself when R (1 - 2|p| - R) exceeds the residual and the rounding, so radii just
// below 1 - 2|p| catch the orbit earliest, and half of it leaves the most room.
bool FixedPointTrap(TComplex C, TInteriorTrap& Trap) {
  const TComplex s = SquareRoot({1 - 4 * C.Re, -4 * C.Im});
  const TComplex p{(1 - s.Re) / 2, -s.Im / 2};
  const double room = 1 - 2 * ModulusAbove(p.Re, p.Im);
  if (!(room > 0)) return false;
  for (const double share : {0.99, 0.5}) {
    const TDisk disk{p.Re, p.Im, share * room};
    if (MapsInto(disk, disk, C.Re, C.Im)) {
      AddDisk(Trap, disk);
      return true;
    }
  }
  return false;
}

// The 2-cycle q1, q2 = (-1 +- sqrt(-3 - 4c)) / 2 attracts when |4 q1 q2| = 4|c + 1| < 1. The
// linear parts of the two passes stretch by b1 = 2|q1| and b2 = 2|q2|; radii in the ratio
// sqrt(b1 / b2) make both passes contract by the same sqrt(b1 b2). Floors keep a superattracting
// cycle (c = -1, where q1 = 0) from giving a zero radius.
bool TwoCycleTrap(TComplex C, TInteriorTrap& Trap) {
  if (!(Modulus({C.Re + 1, C.Im}) < 0.25)) return false;
  const TComplex s = SquareRoot({-3 - 4 * C.Re, -4 * C.Im});
  const TComplex q1{(s.Re - 1) / 2, s.Im / 2};
  const TComplex q2{(-s.Re - 1) / 2, -s.Im / 2};
  constexpr double Floor = 1e-3;
  const double b1 = std::fmax(2 * Modulus(q1), Floor);
  const double b2 = std::fmax(2 * Modulus(q2), Floor);
  const double contraction = std::sqrt(b1 * b2);
  if (!(contraction < 1)) return false;
  const double ratio = std::sqrt(b1 / b2);
  const double base = (1 - contraction) * std::fmin(ratio, 1 / (ratio * ratio)) / 2;
  for (const double scale : {1.8, 1.0, 0.25}) {
    const TDisk first{q1.Re, q1.Im, scale * base};
    const TDisk second{q2.Re, q2.Im, scale * base * ratio};
    if (MapsInto(first, second, C.Re, C.Im) && MapsInto(second, first, C.Re, C.Im)) {
      AddDisk(Trap, first);
      AddDisk(Trap, second);
      return true;
    }
  }
  return false;
}

}  // namespace

TInteriorTrap FindInteriorTrap(double Cr, double Ci) {
  TInteriorTrap trap;
  if (!(std::fabs(Cr) <= 2 && std::fabs(Ci) <= 2)) return trap;
  const TComplex c{Cr, Ci};
  if (!MayHaveInteriorTrap(Cr, Ci)) return trap;
  if (!FixedPointTrap(c, trap)) TwoCycleTrap(c, trap);
  return trap;
}
