// Points near the edges of the hyperbolic components of the Mandelbrot set, where an attracting
// cycle of period p has a multiplier of a chosen modulus: found by Newton's method in double for
// the tests that try to break the proofs of trapped orbits; the proofs are left to the core.
#pragma once

#include <cmath>
#include <complex>
#include <optional>

namespace components {

using TComplex = std::complex<double>;

// The centre of a component of exactly period Period found by Newton's method on f_c^Period(0) = 0
// from Start, if the steps settle on one.
inline std::optional<TComplex> Centre(int Period, TComplex Start) {
  TComplex c = Start;
  for (int step = 0; step < 100; ++step) {
    TComplex z = 0;
    TComplex dz = 0;  // d z / d c
    for (int k = 0; k < Period; ++k) {
      dz = 2.0 * z * dz + 1.0;
      z = z * z + c;
    }
    if (!(std::abs(dz) > 0)) return std::nullopt;
    const TComplex delta = z / dz;
    c -= delta;
    if (!(std::abs(c) < 2.5)) return std::nullopt;
    if (std::abs(delta) < 1e-15 * (1 + std::abs(c))) {
      // The period must be exact: no earlier return to 0.
      TComplex w = 0;
      for (int k = 1; k < Period; ++k) {
        w = w * w + c;
        if (std::abs(w) < 1e-9) return std::nullopt;
      }
      return c;
    }
  }
  return std::nullopt;
}

// The point c of the component of period Period with centre Centre where its cycle has the
// multiplier Multiplier: followed from the centre (multiplier 0) along the ray to Multiplier in
// small steps, each settled by Newton's method on the pair f_c^P(z) = z, (f_c^P)'(z) = Multiplier.
inline std::optional<TComplex> PointWithMultiplier(int Period, TComplex CentreC,
                                                   TComplex Multiplier) {
  constexpr int Steps = 256;
  TComplex c = CentreC;
  TComplex z = 0;
  for (int s = 1; s <= Steps; ++s) {
    const TComplex target = Multiplier * (double(s) / Steps);
    for (int step = 0; step < 40; ++step) {
      // Along the cycle: w = f^k(z), a = dw/dz, b = dw/dc, az = d a/dz, ac = d a/dc.
      TComplex w = z, a = 1, b = 0, az = 0, ac = 0;
      for (int k = 0; k < Period; ++k) {
        az = 2.0 * (a * a + w * az);
        ac = 2.0 * (b * a + w * ac);
        a = 2.0 * w * a;
        b = 2.0 * w * b + 1.0;
        w = w * w + c;
      }
      const TComplex f1 = w - z;
      const TComplex f2 = a - target;
      // Solve [a - 1, b; az, ac] (dz, dc) = (f1, f2).
      const TComplex det = (a - 1.0) * ac - b * az;
      if (!(std::abs(det) > 0)) return std::nullopt;
      const TComplex dz = (f1 * ac - b * f2) / det;
      const TComplex dc = ((a - 1.0) * f2 - az * f1) / det;
      z -= dz;
      c -= dc;
      if (!(std::abs(c) < 2.5 && std::abs(z) < 2.5)) return std::nullopt;
      if (std::abs(dz) + std::abs(dc) < 1e-16) break;
    }
  }
  // Settled on the right multiplier? A step that jumped to another cycle shows here.
  TComplex w = z, a = 1;
  for (int k = 0; k < Period; ++k) {
    a = 2.0 * w * a;
    w = w * w + c;
  }
  if (!(std::abs(w - z) < 1e-9 && std::abs(a - Multiplier) < 1e-6)) return std::nullopt;
  return c;
}

}  // namespace components
