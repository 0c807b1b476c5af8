// Finds, for one point c, disks around its attracting fixed point or 2-cycle that the rounded
// iteration can never leave, and tests whether z has entered one; running the iteration is left
// to the column kernel.
#pragma once

#include "core/extended.h"

struct TInteriorTrap {
  // 0 when no disk could be proven (c outside the main cardioid and the period-2 bulb, or too
  // close to their boundary); 1 for the fixed point, 2 for the two points of the 2-cycle.
  int Disks = 0;
  // The centres, which are doubles, also as double-extended for the exact orbit's test.
  Extended Re[2]{};
  Extended Im[2]{};
  double CentreRe[2]{};
  double CentreIm[2]{};
  // The bound on the squared distance from the centre, computed in double-extended, below which
  // z is certainly inside the proven disk.
  Extended Bound[2]{};
  double Radius[2]{};

  // True when z certainly lies in one of the disks, so that the point can never escape.
  bool Holds(const Extended& Zr, const Extended& Zi) const {
    for (int d = 0; d < Disks; ++d) {
      const Extended dx = Zr - Re[d];
      const Extended dy = Zi - Im[d];
      if (dx * dx + dy * dy <= Bound[d]) return true;
    }
    return false;
  }

  // True when every point within Slack of z certainly lies in one of the disks; computed in
  // double, as the argument in the implementation allows.
  bool HoldsBall(double Zr, double Zi, double Slack) const {
    for (int d = 0; d < Disks; ++d) {
      const double inner = (Radius[d] - Slack) * (1 - 0x1p-20);
      if (!(inner > 0x1p-500)) continue;
      const double dx = Zr - CentreRe[d];
      const double dy = Zi - CentreIm[d];
      if (dx * dx + dy * dy <= inner * inner) return true;
    }
    return false;
  }
};

// Proves a trap for c = (Cr, Ci) when it can; the proof is in the implementation.
TInteriorTrap FindInteriorTrap(double Cr, double Ci);

// False when c lies clearly outside the main cardioid and the period-2 disk, where the fixed
// point and the 2-cycle repel and FindInteriorTrap finds nothing; it spares the many points
// outside the work of trying. q (q + x - 1/4) > y^2 / 4 with q = (x - 1/4)^2 + y^2 is the outside
// of the cardioid, and the margin leaves the points near its edge, whose rounding here could
// mislead, to the proof itself.
inline bool MayHaveInteriorTrap(double Cr, double Ci) {
  const double x = Cr - 0.25;
  const double q = x * x + Ci * Ci;
  const bool outsideCardioid = q * (q + x) > Ci * Ci / 4 + 0x1p-20;
  const double dx = Cr + 1;
  return !outsideCardioid || dx * dx + Ci * Ci < 0.0625 + 0x1p-20;
}
