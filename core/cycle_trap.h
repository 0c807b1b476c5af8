// Proves, for an orbit that has come back close to where it was some passes earlier, or whose
// neighbouring point's orbit was proven so, that the rounded iteration can never escape from
// there; noticing the return is left to the cycle detector, and running the iteration to the
// column kernel.
#pragma once

#include <cstdint>

#include "core/extended.h"

// What is proved. Let z = (Zr, Zi) be a state of the rounded orbit of c = (Cr, Ci), and P a
// period. The proof picks a centre m_0 (a point of the attracting cycle near z, refined by Newton
// steps, or z itself) and takes m_1, ..., m_P to be the states of P rounded passes from m_0. It
// succeeds only when there are radii r_0, ..., r_P, with D_k the closed disk of radius r_k around
// m_k, such that
//   (0) z lies in one of D_0, ..., D_(P-1);
//   (1) every rounded pass from any point of D_k lands in D_(k+1), for k < P;
//   (2) D_P lies inside D_0;
//   (3) every D_k, k < P, lies within |w| <= 1.99 of 0.
// Then the orbit of z stays in D_0 u ... u D_(P-1) forever: it starts in one of them, each pass
// moves it one disk on, and from D_(P-1) it lands in D_P, inside D_0. The escape test of a pass
// starting in some D_k sees a + b <= 1.99^2 (1 + 2^-64)^3 < 4 and never fires. So the point is
// black at every limit, whatever rounding happened before z. Nothing rests on how m_0 was found.
//
// The rounding model. Each operation of a pass is rounded once to nearest in the 64-bit-significand
// format, as on the x87 unit at extended precision and in the software type, which rounds
// identically; pass_rounding.h turns that into the bound PassRounding(M) on |computed pass - f(w)|
// for every |w| <= M, f(w) = w^2 + c, with underflow included.
//
// Why (1) holds. Write w = m_k + v with |v| <= r_k, and M_k = |m_k| + r_k, so |w| <= M_k. Then
//   computed pass of w - m_(k+1)
//     = (computed pass of w - f(w)) + (f(w) - f(m_k)) + (f(m_k) - computed pass of m_k),
// and f(w) - f(m_k) = 2 m_k v + v^2, so its modulus is at most
//   PassRounding(M_k) + 2|m_k| r_k + r_k^2 + PassRounding(|m_k|)
//     <= 2 PassRounding(M_k) + (2|m_k| + r_k) r_k.
// The proof takes r_(k+1) to be this bound (DiskImage of pass_rounding.h, with the centre's own
// rounding as its miss), computed in double and raised by the factor Spare,
// which covers the rounding of its own dozen operations (pass_rounding.h); |m_k| is bounded above
// by ModulusAbove from the parts rounded to double.
//
// Why (0), (2) and (3) hold. A distance |a - b| between two double-extended points is bounded by
// taking the differences of the parts in double-extended (relative error 2^-64, exact when
// subnormal), rounding them to double and applying ModulusAbove. (0) is checked as |z - m_j| <= r_j
// for one j; D_P lies inside D_0 when |m_P - m_0| + r_P <= r_0, checked on the bounds with the sum
// raised by Spare; (3) is checked the same way on |m_k| + r_k.
//
// Choosing m_0 and r_0 is not part of the proof, only of its chance to succeed: the radii grow by
// about the product Lambda of the factors 2|m_k|, the modulus of the cycle's multiplier, plus the
// rounding they collect, so r_0 a little above (|m_P - m_0| + rounding) / (1 - Lambda) closes the
// chain when z is close enough to the cycle for the squares r_k^2 to stay small. Centring the
// disks on the cycle itself rather than on z lets z lie farther from it.

// The longest chain the proof follows; a period P shows as a return after a multiple of
// lcm(16, P) passes, which is at most this for every P up to 64.
inline constexpr int MaxCycleTrapLag = 1024;

// A chain of disks to try: its period, and the first centre m_0, found near the orbit's state after
// Count passes. The same chain serves every later try for the same point.
struct TCycleChain {
  int Period = 0;  // 0 for none
  Extended Re{};
  Extended Im{};
  std::int32_t Count = 0;
};

// The chain for an orbit that came back within Gap, in each part, of its state (Zr, Zi) after
// Count passes, Lag passes later: its period is that of the first return within 2 Gap, which is
// Lag at the latest, and its centre a point of the cycle of that period near z.
TCycleChain FindCycleChain(double Cr, double Ci, const Extended& Zr, const Extended& Zi,
                           std::int32_t Count, int Lag, double Gap);

// The chain of Neighbour's period for a point c = (Cr, Ci) near the one Neighbour was found for,
// which often lies in the same component: a Newton step moves Neighbour's centre onto the cycle of
// c, and the chain starts at the cycle's point nearest 0, as if found after 0 passes, so that it
// serves every state of the orbit of c.
TCycleChain NeighbourChain(double Cr, double Ci, const TCycleChain& Neighbour);

enum class TTrapVerdict {
  Proven,  // the orbit never escapes
  NotYet,  // z is not yet close enough to the cycle; a later state may be
  Never,   // the chain reaches too far out or stretches rather than contracts: no state will do
};

// Tries the proof with Chain for the state (Zr, Zi) after Count passes, z being held by the disk
// whose centre lies as many passes after m_0 as z lies after Chain.Count, modulo the period; Never
// for a state from before Chain.Count. With Slack above 0 the proof is for every state within
// Slack of z: the disk must hold that whole ball, whose reach |z - m| + Slack is raised by Spare.
TTrapVerdict ChainTraps(double Cr, double Ci, const TCycleChain& Chain, const Extended& Zr,
                        const Extended& Zi, std::int32_t Count, double Slack = 0);
