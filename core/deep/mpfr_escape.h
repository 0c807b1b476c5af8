// The deep picture's definition run as it reads: the escape-time iteration of escape.h with every
// operation rounded to nearest at p bits in MPFR. The last resort for the pixels that the fast
// arithmetic cannot prove, and the reference orbit's arithmetic.
#pragma once

#include <mpfr.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/escape.h"

class TMpfrEscape {
 public:
  explicit TMpfrEscape(mpfr_prec_t Precision);
  ~TMpfrEscape();
  TMpfrEscape(const TMpfrEscape&) = delete;
  TMpfrEscape& operator=(const TMpfrEscape&) = delete;

  // Told each state z_n the iteration tests, from z_0 = 0 on, in order; false stops.
  using TStateSink = std::function<bool(const mpfr_t Zr, const mpfr_t Zi)>;

  // Runs z <- z^2 + c from z = 0 for at most Limit passes on c = (Cr, Ci), which must be held at
  // this precision. Stops early, with Stopped set, when Stop (if given) became true or State (if
  // given) said so; State also hears the state the last pass computed.
  TEscape Run(const mpfr_t Cr, const mpfr_t Ci, std::int32_t Limit,
              const std::atomic<bool>* Stop = nullptr, const TStateSink& State = {},
              bool* Stopped = nullptr);

  mpfr_prec_t Precision() const { return Precision_; }

 private:
  mpfr_prec_t Precision_;
  mpfr_t Zr_, Zi_, A_, B_, T_, S_;
};
