// The deep picture as its definition reads, run plainly in MPFR: the reference that the deep
// engine's tests and its benchmark hold it to, written without any of core/deep/'s code.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/deep/deep_view.h"
#include "core/escape.h"

// Sets Out to the exact value of a decimal number ("-1.5", ".5e-3", "+7.", "2E+10"); false, Out
// unchanged, for any other text. No limit on the exponent: callers keep to sensible ones.
bool OracleDecimal(std::string_view Text, mpq_t Out);

// One view's exact pixel points and its escape loop, at the view's precision.
class TDeepOracle {
 public:
  // View's texts must be decimal numbers (OracleDecimal) and its precision 2 bits or more.
  explicit TDeepOracle(const TDeepView& View);
  ~TDeepOracle();
  TDeepOracle(const TDeepOracle&) = delete;
  TDeepOracle& operator=(const TDeepOracle&) = delete;

  // The point of pixel (Column, Row), row 0 the top: X + Column * SIDE / W and
  // Y + (H - Row) * SIDE / W, exact, then rounded to nearest, ties to even, at the precision.
  void Point(std::int32_t Column, std::int32_t Row, mpfr_t Cr, mpfr_t Ci) const;

  // z <- z^2 + c from z = 0 for at most the view's limit, each of escape_step.h's operations
  // rounded to nearest at the precision; Cr and Ci are read as they are.
  TEscape Escape(const mpfr_t Cr, const mpfr_t Ci);

  // The colour of pixel (Column, Row): black unless it escaped, else PaletteColour of its count.
  TColourValue Colour(std::int32_t Column, std::int32_t Row);
  TEscape PixelEscape(std::int32_t Column, std::int32_t Row);

  // Every pixel's colour, row by row from the top, each row from the left.
  std::vector<TColourValue> Picture();

 private:
  TDeepView View_;
  mpq_t X_, Y_, Side_;
  mpfr_t Cr_, Ci_, Zr_, Zi_, A_, B_, T_, S_;
};

// The same picture in one call.
std::vector<TColourValue> DeepOraclePicture(const TDeepView& View);
