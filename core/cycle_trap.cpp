#include "core/cycle_trap.h"

#include <algorithm>
#include <initializer_list>

#include "core/cycle_detector.h"
#include "core/escape_step.h"
#include "core/pass_rounding.h"

namespace {

using pass_rounding::DiskImage;
using pass_rounding::MaxEscapeFreeReach;
using pass_rounding::ModulusAbove;
using pass_rounding::PassRounding;
using pass_rounding::Spare;

// Newton steps that refine the centre of the chain; a cycle that attracts is found in two or
// three from an orbit near it.
constexpr int CentreSteps = 6;

// Newton steps from a neighbouring point's centre. One takes its error from about the distance
// between the two points to about its square, far below the distance from the cycle of the states
// at the first looks, which sets the first disk's radius there; each further step costs about as
// much as the tries it could spare.
constexpr int NeighbourCentreSteps = 1;

// The centre's last Newton step is taken as settled below this share of its modulus.
constexpr double CentreSettled = 0x1p-60;

// The first disk is made at least this much wider than the distance from its centre to z, so
// that z lies inside it by a margin.
constexpr double ReachShare = 1.0625;

double ExtendedModulusAbove(const Extended& Re, const Extended& Im) {
  return ModulusAbove(static_cast<double>(Re), static_cast<double>(Im));
}

// The radius of the disk that holds every rounded pass from a disk of radius R around a state of
// modulus at most M, around the next state.
// The centre's own miss is the rounding of its pass, at most PassRounding(M + R).
double NextRadius(double R, double M, double Cr, double Ci) {
  return DiskImage(M, R, PassRounding(M + R, Cr, Ci), Cr, Ci) * Spare;
}

// True when the disks with radii grown from R0 along the states of moduli Moduli[0..Period) stay
// clear of the escape test, the disk number Phase reaches at least Reach, and the last disk,
// around a state Gap away from the first, lies inside the first.
bool ChainCloses(const double* Moduli, int Period, double Gap, double R0, int Phase, double Reach,
                 double Cr, double Ci) {
  double r = R0;
  for (int k = 0; k < Period; ++k) {
    if (k == Phase && !(Reach <= r)) return false;
    if (!((Moduli[k] + r) * Spare <= MaxEscapeFreeReach)) return false;
    r = NextRadius(r, Moduli[k], Cr, Ci);
  }
  return (Gap + r) * Spare <= R0;
}

// The passes after which the orbit from (Zr, Zi) first comes back within Close, in each part, of
// where it started; Lag when it does not before. Computed in double: it only tells the period.
int FirstReturn(double Cr, double Ci, double Zr, double Zi, int Lag, double Close) {
  double mr = Zr;
  double mi = Zi;
  for (int k = 1; k < Lag; ++k) {
    const double sq = mr * mr - mi * mi + Cr;
    mi = 2 * mr * mi + Ci;
    mr = sq;
    if (std::fabs(mr - Zr) <= Close && std::fabs(mi - Zi) <= Close) return k;
  }
  return Lag;
}

// Moves (Wr, Wi) to a point of the cycle of the given period near it, by up to Steps Newton steps
// on f^Period(w) - w; leaves it where it was when the steps leave the disk of radius 2. Nothing
// rests on its accuracy: the chain is checked around whatever centre this gives, so double,
// quick in every build, does.
void CycleCentre(double Cr, double Ci, int Period, int Steps, double& Wr, double& Wi) {
  double wr = Wr;
  double wi = Wi;
  for (int step = 0; step < Steps; ++step) {
    // f^Period(w) and its derivative, by the chain rule along the cycle.
    double fr = wr;
    double fi = wi;
    double dr = 1;
    double di = 0;
    for (int k = 0; k < Period; ++k) {
      const double t = 2 * (fr * dr - fi * di);
      di = 2 * (fr * di + fi * dr);
      dr = t;
      const double sq = fr * fr - fi * fi + Cr;
      fi = 2 * fr * fi + Ci;
      fr = sq;
    }
    const double nr = fr - wr;
    const double ni = fi - wi;
    const double er = dr - 1;
    const double ei = di;
    const double den = er * er + ei * ei;
    if (!(den > 0)) break;
    const double sr = (nr * er + ni * ei) / den;
    const double si = (ni * er - nr * ei) / den;
    wr -= sr;
    wi -= si;
    if (!(wr * wr + wi * wi < 4)) return;
    if (sr * sr + si * si <= CentreSettled * (wr * wr + wi * wi)) break;
  }
  Wr = wr;
  Wi = wi;
}

}  // namespace

TCycleChain FindCycleChain(double Cr, double Ci, const Extended& Zr, const Extended& Zi,
                           std::int32_t Count, int Lag, double Gap) {
  if (Lag < 1 || Lag > MaxCycleTrapLag) return {};
  double wr = static_cast<double>(Zr);
  double wi = static_cast<double>(Zi);
  TCycleChain chain;
  chain.Period = FirstReturn(Cr, Ci, wr, wi, Lag, 2 * Gap);
  chain.Count = Count;
  CycleCentre(Cr, Ci, chain.Period, CentreSteps, wr, wi);
  chain.Re = wr;
  chain.Im = wi;
  return chain;
}

TCycleChain NeighbourChain(double Cr, double Ci, const TCycleChain& Neighbour) {
  const int period = Neighbour.Period;
  if (period < 1 || period > MaxCycleTrapLag) return {};
  double mr = static_cast<double>(Neighbour.Re);
  double mi = static_cast<double>(Neighbour.Im);
  CycleCentre(Cr, Ci, period, NeighbourCentreSteps, mr, mi);
  // The orbit starts at 0, which mostly lies in the part of the basin around the cycle's point
  // nearest to it; the state after n passes then lies in the part around the point n passes on
  // from that one. So that point is the first centre, as if found after 0 passes; where the guess
  // is wrong, the proof only fails.
  TCycleChain chain;
  chain.Period = period;
  chain.Count = 0;
  double least = 0;
  for (int k = 0; k < period; ++k) {
    const double modulus = mr * mr + mi * mi;
    if (k == 0 || modulus < least) {
      least = modulus;
      chain.Re = mr;
      chain.Im = mi;
    }
    const double sq = mr * mr - mi * mi + Cr;
    mi = 2 * mr * mi + Ci;
    mr = sq;
  }
  return chain;
}

TTrapVerdict ChainTraps(double Cr, double Ci, const TCycleChain& Chain, const Extended& Zr,
                        const Extended& Zi, std::int32_t Count, double Slack) {
  const int period = Chain.Period;
  if (period < 1 || period > MaxCycleTrapLag || Count < Chain.Count) return TTrapVerdict::Never;
  // The disk that should hold z is the one whose centre is as many passes on from the first as z
  // is from the state the first centre was found near.
  const int phase = static_cast<int>((Count - Chain.Count) % period);
  const Extended cr = Cr;
  const Extended ci = Ci;
  const Extended bound = EscapeRadiusSquared;
  double moduli[MaxCycleTrapLag];
  double stretch = 1;         // the product of the factors 2|m_k|
  double stretchToPhase = 1;  // the same up to the disk of z
  double rounding = 0;        // the radius the chain grows from a single point
  double reach = 0;           // |z - m_phase|
  Extended mr = Chain.Re;
  Extended mi = Chain.Im;
  for (int k = 0; k < period; ++k) {
    if (k == phase) {
      reach = ExtendedModulusAbove(Zr - mr, Zi - mi);
      if (Slack != 0) reach = (reach + Slack) * Spare;
      stretchToPhase = stretch;
    }
    const double m = ExtendedModulusAbove(mr, mi);
    if (!(m <= MaxEscapeFreeReach)) return TTrapVerdict::Never;
    moduli[k] = m;
    stretch *= 2 * m;
    rounding = NextRadius(rounding, m, Cr, Ci);
    EscapeStep(mr, mi, cr, ci, bound);
  }
  if (!(stretch < 1)) return TTrapVerdict::Never;
  const double gap = ExtendedModulusAbove(mr - Chain.Re, mi - Chain.Im);
  const double least = (gap + rounding) / (1 - stretch);
  const double holdingZ = reach * ReachShare / stretchToPhase;
  // Twice the least radius leaves room for the squares; a little above it, when they need less.
  // The disk of z is made a little wider than its distance from z.
  // When z lies so far out that its disk sets both radii, the second try would repeat the first.
  double tried = 0;
  for (const double share : {2.0, 1.125}) {
    const double r0 = std::max(holdingZ, share * least);
    if (r0 == tried) continue;
    tried = r0;
    if (ChainCloses(moduli, period, gap, r0, phase, reach, Cr, Ci)) return TTrapVerdict::Proven;
  }
  return TTrapVerdict::NotYet;
}
