#include "core/deep/mpfr_escape.h"

namespace {
// Passes between two looks at the stop flag.
constexpr std::int32_t StopStride = 256;
}  // namespace

TMpfrEscape::TMpfrEscape(mpfr_prec_t Precision) : Precision_(Precision) {
  mpfr_inits2(Precision, Zr_, Zi_, A_, B_, T_, S_, static_cast<mpfr_ptr>(nullptr));
}

TMpfrEscape::~TMpfrEscape() {
  mpfr_clears(Zr_, Zi_, A_, B_, T_, S_, static_cast<mpfr_ptr>(nullptr));
}

TEscape TMpfrEscape::Run(const mpfr_t Cr, const mpfr_t Ci, std::int32_t Limit,
                         const std::atomic<bool>* Stop, const TStateSink& State, bool* Stopped) {
  if (Stopped != nullptr) *Stopped = false;
  mpfr_set_zero(Zr_, 1);
  mpfr_set_zero(Zi_, 1);
  std::int32_t count = 0;
  bool escaped = false;
  while (!escaped && count < Limit) {
    if (count % StopStride == 0 && Stop != nullptr && Stop->load(std::memory_order_relaxed)) {
      if (Stopped != nullptr) *Stopped = true;
      return {count, false};
    }
    if (State && !State(Zr_, Zi_)) {
      if (Stopped != nullptr) *Stopped = true;
      return {count, false};
    }
    ++count;
    // The operations of escape_step.h, in its order, each rounded once.
    mpfr_sqr(A_, Zr_, MPFR_RNDN);         // a = zr * zr
    mpfr_sqr(B_, Zi_, MPFR_RNDN);         // b = zi * zi
    mpfr_mul_2ui(T_, Zr_, 1, MPFR_RNDN);  // zr + zr, exact
    mpfr_mul(T_, T_, Zi_, MPFR_RNDN);     // (zr + zr) * zi
    mpfr_add(Zi_, T_, Ci, MPFR_RNDN);     // zi = (zr + zr) * zi + ci
    mpfr_sub(T_, A_, B_, MPFR_RNDN);      // a - b
    mpfr_add(Zr_, T_, Cr, MPFR_RNDN);     // zr = (a - b) + cr
    mpfr_add(S_, A_, B_, MPFR_RNDN);      // a + b
    escaped = mpfr_cmp_ui(S_, 4) >= 0;
  }
  if (State && !State(Zr_, Zi_) && Stopped != nullptr) *Stopped = true;
  return {count, escaped};
}
