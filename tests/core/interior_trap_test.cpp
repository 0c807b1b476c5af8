// The proven disks around the attracting fixed point or 2-cycle of a point: found where they
// exist and refused elsewhere, kept by the rounded passes, and asked of a whole ball when the
// exact state is only known to lie near the one tested.
#include "core/interior_trap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/escape_step.h"
#include "core/extended.h"
#include "core/float_env.h"

namespace {

class InteriorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

// Points on the edge of each proven disk stay within the disks under the rounded passes and
// never fire the escape test; points outside the main cardioid and the period-2 bulb, or on
// their boundaries, get no trap.
TEST_F(InteriorTrapTest, HoldsWhereFoundAndIsRefusedElsewhere) {
  struct TCase {
    double Cr;
    double Ci;
    int Disks;
  };
  const TCase cases[] = {
      {0, 0, 1},        {-0.5, 0.3, 1}, {0.2, 0.45, 1},       {-0.74, 0.05, 1}, {0.26, 0.0015, 0},
      {0.25, 0, 0},     {-0.75, 0, 0},  {0.3, 0, 0},          {-1, 0, 2},       {-1.2, 0.1, 2},
      {-0.76, 0.01, 2}, {-1.3, 0, 0},   {-0.1226, 0.7449, 0}, {1.5, 1.5, 0},
  };
  // The true disks have squared radius Bound / (1 - 2^-20).
  constexpr double Tolerance = 1 + 1e-6;
  for (const TCase& test : cases) {
    const TInteriorTrap trap = FindInteriorTrap(test.Cr, test.Ci);
    ASSERT_EQ(trap.Disks, test.Disks) << "c = " << test.Cr << " + " << test.Ci << "i";
    for (int d = 0; d < trap.Disks; ++d) {
      const double radius = std::sqrt(static_cast<double>(trap.Bound[d])) * (1 - 1e-9);
      for (int k = 0; k < 8; ++k) {
        const double angle = k * 0.785398163397;
        Extended zr = trap.Re[d] + Extended(radius * std::cos(angle));
        Extended zi = trap.Im[d] + Extended(radius * std::sin(angle));
        for (int n = 0; n < 200; ++n) {
          ASSERT_FALSE(EscapeStep(zr, zi, test.Cr, test.Ci, EscapeRadiusSquared));
          bool inside = false;
          for (int e = 0; e < trap.Disks; ++e) {
            const Extended dx = zr - trap.Re[e];
            const Extended dy = zi - trap.Im[e];
            inside = inside || dx * dx + dy * dy <= trap.Bound[e] * Extended(Tolerance);
          }
          ASSERT_TRUE(inside) << "c = " << test.Cr << " + " << test.Ci << "i, disk " << d
                              << ", direction " << k << ", pass " << n;
        }
      }
    }
  }
}

// A ball is held only when all of it lies inside a disk: for states at several distances from
// a disk's centre and balls of several radii, HoldsBall with that radius is true only when
// the distance plus the radius stays below the disk's radius, and is true well inside.
TEST_F(InteriorTrapTest, HoldsABallOnlyWhenAllOfItIsInside) {
  const TInteriorTrap trap = FindInteriorTrap(-0.1, 0.2);
  ASSERT_EQ(trap.Disks, 1);
  const double radius = trap.Radius[0];
  ASSERT_GT(radius, 0);
  struct TCase {
    double Distance;  // of z from the centre, in disk radii
    double Slack;     // in disk radii
    bool Held;
  };
  const TCase cases[] = {
      {0, 0.5, true},    {0.5, 0.49, true},   {0.5, 0.5 + 1e-9, false}, {0.9, 0.0999, true},
      {0.9, 0.1, false}, {0.999, 1e-6, true}, {0.9999995, 1e-6, false}, {1.0, 1e-300, false},
      {0, 1.0, false},   {0, 2.0, false},
  };
  for (const TCase& test : cases) {
    for (int k = 0; k < 8; ++k) {
      const double angle = k * 0.785398163397;
      const double zr = trap.CentreRe[0] + test.Distance * radius * std::cos(angle);
      const double zi = trap.CentreIm[0] + test.Distance * radius * std::sin(angle);
      EXPECT_EQ(trap.HoldsBall(zr, zi, test.Slack * radius), test.Held)
          << "distance " << test.Distance << ", slack " << test.Slack << ", direction " << k;
    }
  }
}

}  // namespace
