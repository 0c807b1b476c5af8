// Holds the perturbation kernel's bound to the pixels' own p-bit orbits, pass by pass, on every
// vector target and in the second tier: at every pass, the orbit that MPFR computes by the
// definition lies within the bound of what the kernel holds, and every pixel the kernel decides
// gets the definition's escape count.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/deep/perturbation.h"
#include "core/deep/wide_perturbation.h"
#include "tests/support/shadow_targets.h"

namespace {

// An orbit of z <- z^2 + c by the definition, every state kept.
struct TOrbit {
  // MPFR's numbers point at their digits and may move in memory.
  std::vector<__mpfr_struct> Zr, Zi;
  TEscape Escape{0, false};
  TOrbit() = default;
  TOrbit(const TOrbit&) = delete;
  TOrbit& operator=(const TOrbit&) = delete;
  TOrbit(TOrbit&&) = delete;
  ~TOrbit() {
    for (std::size_t i = 0; i < Zr.size(); ++i) mpfr_clears(&Zr[i], &Zi[i], (mpfr_ptr) nullptr);
  }
};

// The operations of escape_step.h in their order, each rounded to nearest at P bits; the states
// from z_0 to the one the last pass computes.
void RunOrbit(const mpfr_t Cr, const mpfr_t Ci, std::int32_t Limit, mpfr_prec_t P, TOrbit& Orbit) {
  mpfr_t zr, zi, a, b, t, s;
  mpfr_inits2(P, zr, zi, a, b, t, s, (mpfr_ptr) nullptr);
  mpfr_set_zero(zr, 1);
  mpfr_set_zero(zi, 1);
  const auto keep = [&] {
    Orbit.Zr.emplace_back();
    Orbit.Zi.emplace_back();
    mpfr_init2(&Orbit.Zr.back(), P);
    mpfr_init2(&Orbit.Zi.back(), P);
    mpfr_set(&Orbit.Zr.back(), zr, MPFR_RNDN);
    mpfr_set(&Orbit.Zi.back(), zi, MPFR_RNDN);
  };
  std::int32_t count = 0;
  bool escaped = false;
  while (!escaped && count < Limit) {
    keep();
    ++count;
    mpfr_mul(a, zr, zr, MPFR_RNDN);
    mpfr_mul(b, zi, zi, MPFR_RNDN);
    mpfr_add(t, zr, zr, MPFR_RNDN);
    mpfr_mul(t, t, zi, MPFR_RNDN);
    mpfr_add(zi, t, Ci, MPFR_RNDN);
    mpfr_sub(t, a, b, MPFR_RNDN);
    mpfr_add(zr, t, Cr, MPFR_RNDN);
    mpfr_add(s, a, b, MPFR_RNDN);
    escaped = mpfr_cmp_ui(s, 4) >= 0;
  }
  keep();
  Orbit.Escape = {count, escaped};
  mpfr_clears(zr, zi, a, b, t, s, (mpfr_ptr) nullptr);
}

struct TBoundCase {
  const char* Name;
  const char* Cr;  // the reference point, rounded to P bits
  const char* Ci;
  const char* Step;       // the pixels lie at C + (i, j) Step, i and j from -Reach to Reach
  std::int32_t Reach;     // in steps
  std::int32_t Stride;    // between the pixels tried, in steps
  mpfr_prec_t Precision;  // P
  std::int32_t Limit;
  int Scale;  // the kernel's starting k
};

void PrintTo(const TBoundCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

// What the trace of one pixel checks.
struct TCheck {
  const TOrbit* Reference;
  const TOrbit* Pixel;
  mpfr_t Diff, Part, Bound;
  std::int64_t Passes = 0;
  std::int64_t Misses = 0;
  std::string First;
};

void SetNumber(mpfr_t Out, double Value) {
  mpfr_set_d(Out, Value, MPFR_RNDN);
}
void SetNumber(mpfr_t Out, long double Value) {
  mpfr_set_ld(Out, Value, MPFR_RNDN);
}

// The state tested by pass Count is w_(Count - 1): |w - (Z_M + 2^K d)|^2 against (2^K E)^2, every
// step exact at this precision but the squares' roundings, which are far below any margin worth
// telling apart.
template <class T>
void CheckState(TCheck& Check, std::int32_t Count, std::int64_t M, int K, T Dr, T Di, T E) {
  ++Check.Passes;
  const std::size_t n = std::size_t(Count - 1);
  mpfr_t& diff = Check.Diff;
  mpfr_t& part = Check.Part;
  SetNumber(part, Dr);
  mpfr_mul_2si(part, part, K, MPFR_RNDN);
  mpfr_sub(diff, &Check.Pixel->Zr[n], &Check.Reference->Zr[std::size_t(M)], MPFR_RNDN);
  mpfr_sub(diff, diff, part, MPFR_RNDN);
  mpfr_sqr(Check.Bound, diff, MPFR_RNDN);
  SetNumber(part, Di);
  mpfr_mul_2si(part, part, K, MPFR_RNDN);
  mpfr_sub(diff, &Check.Pixel->Zi[n], &Check.Reference->Zi[std::size_t(M)], MPFR_RNDN);
  mpfr_sub(diff, diff, part, MPFR_RNDN);
  mpfr_sqr(diff, diff, MPFR_RNDN);
  mpfr_add(diff, diff, Check.Bound, MPFR_RNDN);  // |w - (Z + d)|^2
  SetNumber(part, E);
  mpfr_mul_2si(part, part, K, MPFR_RNDN);
  mpfr_sqr(part, part, MPFR_RNDN);  // (2^K E)^2
  if (mpfr_cmp(diff, part) > 0 && Check.Misses++ == 0) {
    Check.First = "pass " + std::to_string(Count) + " against reference pass " + std::to_string(M) +
                  ": the distance exceeds the bound " + std::to_string(double(E)) + " * 2^" +
                  std::to_string(K);
  }
}

void CheckPass(void* Context, std::int32_t Count, std::int64_t M, int K, double Dr, double Di,
               double E) {
  CheckState(*static_cast<TCheck*>(Context), Count, M, K, Dr, Di, E);
}

void CheckWidePass(void* Context, std::int32_t Count, std::int64_t M, long double Dr,
                   long double Di, long double E) {
  CheckState(*static_cast<TCheck*>(Context), Count, M, 0, Dr, Di, E);
}

// The pixels tried together: as many as the widest vector unit's lanes and then some, so that
// lanes finish, load new pixels and stay parked.
constexpr std::size_t Batch = 11;

class PerturbationBound : public testing::TestWithParam<TBoundCase> {};

TEST_P(PerturbationBound, HoldsAtEveryPassAndDecidesAsTheDefinition) {
  const TBoundCase& t = GetParam();
  const mpfr_prec_t p = t.Precision;
  // Wide enough to hold any difference of p-bit states and scaled doubles exactly.
  const mpfr_prec_t wide = p + 2200;
  mpfr_t cr, ci, step, pr, pi, dc, rest;
  mpfr_inits2(p, cr, ci, pr, pi, (mpfr_ptr) nullptr);
  mpfr_inits2(wide, step, rest, (mpfr_ptr) nullptr);
  mpfr_init2(dc, 53);
  mpfr_set_str(cr, t.Cr, 10, MPFR_RNDN);
  mpfr_set_str(ci, t.Ci, 10, MPFR_RNDN);
  mpfr_set_str(step, t.Step, 10, MPFR_RNDN);

  TOrbit reference;
  RunOrbit(cr, ci, t.Limit, p, reference);
  // The stored reference, made here from the orbit as the kernel's contract reads: the nearest
  // double, and the nearest double to what it misses.
  std::vector<perturbation::TReferenceState> states;
  for (std::size_t i = 0; i < reference.Zr.size(); ++i) {
    perturbation::TReferenceState z;
    z.Zr = mpfr_get_d(&reference.Zr[i], MPFR_RNDN);
    z.Zi = mpfr_get_d(&reference.Zi[i], MPFR_RNDN);
    mpfr_sub_d(rest, &reference.Zr[i], z.Zr, MPFR_RNDN);
    z.Lr = mpfr_get_d(rest, MPFR_RNDN);
    mpfr_sub_d(rest, &reference.Zi[i], z.Zi, MPFR_RNDN);
    z.Li = mpfr_get_d(rest, MPFR_RNDN);
    states.push_back(z);
  }
  perturbation::TPixelInput shared;
  shared.States = states.data();
  shared.StateCount = std::int64_t(states.size());
  shared.CNorm = (std::fabs(mpfr_get_d(cr, MPFR_RNDA)) + std::fabs(mpfr_get_d(ci, MPFR_RNDA))) *
                 perturbation::Spare;
  shared.Precision = std::int32_t(p);
  shared.Limit = t.Limit;
  shared.Scale = t.Scale;
  shared.Trace = CheckPass;

  std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
  for (std::int32_t i = -t.Reach; i <= t.Reach; i += t.Stride)
    for (std::int32_t j = -t.Reach; j <= t.Reach; j += t.Stride) offsets.emplace_back(i, j);

  const std::atomic<bool> never{false};
  std::map<std::string, int> decided;
  for (std::size_t first = 0; first < offsets.size(); first += Batch) {
    const std::size_t count = std::min(Batch, offsets.size() - first);
    std::vector<TOrbit> orbits(count);
    std::vector<TCheck> checks(count);
    std::vector<perturbation::TPixelInput> inputs(count, shared);
    for (std::size_t b = 0; b < count; ++b) {
      // The pixel's point, rounded to p bits, and its exact difference from C to 53 bits.
      const auto [i, j] = offsets[first + b];
      mpfr_mul_si(rest, step, i, MPFR_RNDN);
      mpfr_add(pr, cr, rest, MPFR_RNDN);
      mpfr_mul_si(rest, step, j, MPFR_RNDN);
      mpfr_add(pi, ci, rest, MPFR_RNDN);
      perturbation::TPixelInput& input = inputs[b];
      mpfr_sub(dc, pr, cr, MPFR_RNDN);
      input.DcR = mpfr_zero_p(dc) ? 0 : mpfr_get_d_2exp(&input.DcRExp, dc, MPFR_RNDN);
      mpfr_sub(dc, pi, ci, MPFR_RNDN);
      input.DcI = mpfr_zero_p(dc) ? 0 : mpfr_get_d_2exp(&input.DcIExp, dc, MPFR_RNDN);
      RunOrbit(pr, pi, t.Limit, p, orbits[b]);
      checks[b].Reference = &reference;
      checks[b].Pixel = &orbits[b];
      mpfr_inits2(wide, checks[b].Diff, checks[b].Part, checks[b].Bound, (mpfr_ptr) nullptr);
      input.TraceContext = &checks[b];
    }
    ForEachShadowTarget([&](const std::string& Target) {
      std::vector<perturbation::TPixelResult> results(count);
      ASSERT_TRUE(perturbation::Perturb(inputs.data(), results.data(), std::int32_t(count), never));
      for (std::size_t b = 0; b < count; ++b) {
        EXPECT_EQ(checks[b].Misses, 0) << "pixel " << offsets[first + b].first << ", "
                                       << offsets[first + b].second << ": " << checks[b].First;
        EXPECT_GT(checks[b].Passes, 0);
        checks[b].Misses = checks[b].Passes = 0;
        if (!results[b].Decided) continue;
        ++decided[Target];
        EXPECT_EQ(results[b].Escape.Count, orbits[b].Escape.Count);
        EXPECT_EQ(results[b].Escape.Escaped, orbits[b].Escape.Escaped);
      }
    });
    // The second tier, in the x87's 64 bits, held to the same orbits.
    for (std::size_t b = 0; b < count && perturbation::WideTierAvailable(); ++b) {
      const perturbation::TPixelResult result =
          perturbation::PerturbWide(inputs[b], never, CheckWidePass, &checks[b]);
      EXPECT_EQ(checks[b].Misses, 0) << "second tier, pixel " << offsets[first + b].first << ", "
                                     << offsets[first + b].second << ": " << checks[b].First;
      EXPECT_GT(checks[b].Passes, 0);
      checks[b].Misses = checks[b].Passes = 0;
      if (!result.Decided) continue;
      ++decided["the second tier"];
      EXPECT_EQ(result.Escape.Count, orbits[b].Escape.Count);
      EXPECT_EQ(result.Escape.Escaped, orbits[b].Escape.Escaped);
    }
    for (TCheck& check : checks)
      mpfr_clears(check.Diff, check.Part, check.Bound, (mpfr_ptr) nullptr);
  }
  // The bound must also be of use: most of these pixels are decided, on every target.
  for (const auto& [target, count] : decided)
    EXPECT_GT(count * 4, int(offsets.size()) * 3)
        << target << ": " << count << " of " << offsets.size() << " decided";
  EXPECT_FALSE(decided.empty());
  mpfr_clears(cr, ci, step, pr, pi, dc, rest, (mpfr_ptr) nullptr);
}

const TBoundCase BoundCases[] = {
    // A shallow view in 64-bit arithmetic, the precision of today's pictures.
    {"shallow_64_bits", "-0.7453", "0.1127", "1e-6", 40, 8, 64, 3000, 0},
    // Beside a period-998 mini-brot just past the doubles' reach: the reference escapes, its
    // neighbours rebase many times.
    {"near_the_wall", "-0.743643887037160", "0.131825904205310", "3e-17", 30, 6, 128, 20000, 0},
    // A Misiurewicz point, whose orbit falls on a cycle, 1e-300 and 1e-1000 across: the
    // differences start below the double range and are held scaled.
    {"scaled_1e_minus_300", "0", "1", "4e-302", 48, 12, 1088, 5000, -1000},
    {"scaled_1e_minus_1000", "0", "1", "4e-1002", 48, 16, 3392, 5000, -3326},
};

INSTANTIATE_TEST_SUITE_P(Cases, PerturbationBound, testing::ValuesIn(BoundCases),
                         [](const testing::TestParamInfo<TBoundCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
