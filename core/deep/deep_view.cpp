#include "core/deep/deep_view.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <string>

#include "core/deep/exact_decimal.h"

namespace {
constexpr std::int64_t GuardBits = 32;
constexpr std::int64_t WordBits = 64;
}  // namespace

std::optional<std::int64_t> DefaultPrecision(std::string_view X, std::string_view Y,
                                             std::string_view Side, std::int32_t Width,
                                             std::int32_t Height) {
  mpq_t x, y, side, q, largest;
  mpq_inits(x, y, side, q, largest, nullptr);
  std::optional<std::int64_t> bits;
  if (ReadExactDecimal(X, x) && ReadExactDecimal(Y, y) && ReadExactDecimal(Side, side) &&
      mpq_sgn(side) > 0 && Width > 0 && Height > 0) {
    mpq_set_ui(largest, 1, 1);
    const auto consider = [&](const mpq_t v) {
      mpq_abs(q, v);
      if (mpq_cmp(q, largest) > 0) mpq_set(largest, q);
    };
    consider(x);
    consider(y);
    mpq_add(q, x, side);
    consider(q);
    // The view's top edge: SIDE spans the width, and the view is SIDE * H / W high.
    mpq_set_ui(q, static_cast<unsigned long>(Height), static_cast<unsigned long>(Width));
    mpq_canonicalize(q);
    mpq_mul(q, q, side);
    mpq_add(q, q, y);
    consider(q);
    // W * largest / SIDE, rounded up to 64 bits, and the least e with ratio <= 2^e.
    mpq_div(q, largest, side);
    mpq_t w;
    mpq_init(w);
    mpq_set_ui(w, static_cast<unsigned long>(Width), 1);
    mpq_mul(q, q, w);
    mpq_clear(w);
    mpfr_t ratio;
    mpfr_init2(ratio, 64);
    mpfr_set_q(ratio, q, MPFR_RNDU);
    // ratio < 2^e; and where it rounded up to 2^(e-1) exactly, the true ratio is at most that.
    std::int64_t exponent = mpfr_get_exp(ratio);
    if (mpfr_cmp_ui_2exp(ratio, 1, mpfr_exp_t(exponent - 1)) == 0) --exponent;
    mpfr_clear(ratio);
    const std::int64_t wanted = std::max<std::int64_t>(exponent, 0) + GuardBits;
    bits = std::max<std::int64_t>(MinPrecision, (wanted + WordBits - 1) / WordBits * WordBits);
  }
  mpq_clears(x, y, side, q, largest, nullptr);
  return bits;
}

bool NeighboursShareCoordinates(const TRegion& Region, std::int32_t Width, std::int32_t Height) {
  for (std::int32_t c = 0; c + 1 < Width; ++c)
    if (PlaneX(Region, c, Width) == PlaneX(Region, c + 1, Width)) return true;
  for (std::int32_t r = 0; r + 1 < Height; ++r)
    if (PlaneY(Region, r, Width, Height) == PlaneY(Region, r + 1, Width, Height)) return true;
  return false;
}

std::uint64_t ReferenceBytes(std::int32_t Limit) {
  // One stored state a pass, from z_0 up to the state the last pass computes: four doubles each
  // (perturbation.h).
  return (std::uint64_t(std::max(Limit, 0)) + 1) * 4 * sizeof(double);
}
