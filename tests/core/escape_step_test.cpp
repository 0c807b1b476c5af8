// Single passes of the escape-time iteration from chosen states, where the order of the rounded
// operations and the point the escape test looks at decide the result.
#include "core/escape_step.h"

#include <gtest/gtest.h>

#include "core/extended.h"
#include "core/float_env.h"
#include "tests/support/test_names.h"

// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TStepCase {
  const char* Name;
  Extended Zr, Zi;  // the state the pass starts from
  double Cr, Ci;
  bool Fires;
  Extended NextZr, NextZi;  // the state it computes
};

namespace {

const Extended One = 1;
const Extended Two = 2;

// Every expected state is exact in double-extended arithmetic.
const TStepCase StepCases[] = {
    // The test looks at the z the pass starts from, not at the one it computes.
    {"inside_at_the_start_outside_after", 1.5, 0, 1, 0, false, 3.25, 0},
    {"a_last_bit_under_two", Two - Extended(0x1p-63), 0, 0, 0, false, Extended(4) - 0x1p-61, 0},
    // A squared modulus of exactly 4 fires, and the pass still computes the next z.
    {"exactly_four_on_the_real_axis", 2, 0, 0, 0, true, 4, 0},
    {"exactly_four_on_the_imaginary_axis", 0, -2, 0.5, 0, true, -3.5, 0},
    {"inside_just_under_four", 1.9375, 0.4375, -0.5, 0.25, false, 3.0625, 1.9453125},
    // (a - b) + cr: the squares cancel before c is added, which a + (cr - b) would lose.
    {"real_part_cancels_before_adding_c", 1, 1, 0x1p-70, 0, false, 0x1p-70, 2},
    // (2 zr) zi is rounded before ci is added: the product 2 - 2^-79 rounds to 2, and a fused
    // multiply-add would leave -2^-79. Each square is rounded too, so a - b is 2^-38 exactly.
    {"imaginary_part_rounds_the_product_first", One + 0x1p-40, One - 0x1p-40, 0, -2, false, 0x1p-38,
     0},
};

class EscapeStepPass : public testing::TestWithParam<TStepCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

// The point and the bound passed as the number type, as EscapeOrbit does.
TEST_P(EscapeStepPass, ComputesTheNextStateAndTestsTheFirst) {
  const TStepCase& step = GetParam();
  Extended zr = step.Zr;
  Extended zi = step.Zi;
  const Extended cr = step.Cr;
  const Extended ci = step.Ci;
  const Extended bound = EscapeRadiusSquared;
  EXPECT_EQ(EscapeStep(zr, zi, cr, ci, bound), step.Fires);
  EXPECT_EQ(zr, step.NextZr);
  EXPECT_EQ(zi, step.NextZi);
}

// The point and the bound read from memory as doubles at every use, as the column kernel does.
TEST_P(EscapeStepPass, SameFromVolatileDoubles) {
  const TStepCase& step = GetParam();
  Extended zr = step.Zr;
  Extended zi = step.Zi;
  const volatile double cr = step.Cr;
  const volatile double ci = step.Ci;
  const volatile double bound = EscapeRadiusSquared;
  EXPECT_EQ(EscapeStep(zr, zi, cr, ci, bound), step.Fires);
  EXPECT_EQ(zr, step.NextZr);
  EXPECT_EQ(zi, step.NextZi);
}

INSTANTIATE_TEST_SUITE_P(States, EscapeStepPass, testing::ValuesIn(StepCases), CaseName());

}  // namespace
