/*
 * Parses a view's decimal texts into exact GMP rationals, maps each pixel to an exact rational
 * point that is rounded once to MPFR at the view's precision, and iterates z^2 + c in MPFR with
 * every operation rounded to nearest. The constructor fills X_, Y_ and Side_ and sets up eight
 * MPFR registers that Point and Escape reuse for each pixel, so one oracle's calls share that
 * scratch state. Picture goes row by row through Colour, PixelEscape, Point and Escape.
 */
#include "tests/support/deep_oracle.h"

#include <cstddef>
#include <string>

namespace {
bool Digit(char C) {
  return C >= '0' && C <= '9';
}

// Multiplies Q by 10^Power (Power may be negative).
void ScaleByTen(mpq_t Q, long Power) {
  mpz_t p;
  mpz_init(p);
  mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(Power < 0 ? -Power : Power));
  mpq_t f;
  mpq_init(f);
  mpq_set_z(f, p);
  if (Power < 0)
    mpq_div(Q, Q, f);
  else
    mpq_mul(Q, Q, f);
  mpq_clear(f);
  mpz_clear(p);
}
}  // namespace

bool OracleDecimal(std::string_view Text, mpq_t Out) {
  // sign? digits* ('.' digits*)? ([eE] sign? digits+)?, with at least one digit before the 'e'.
  std::size_t i = 0;
  // The sign is read from the first character here and consumed just below, so "+5" and "-5" both
  // reach the digits.
  const bool negative = !Text.empty() && Text[0] == '-';
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) ++i;
  std::string whole, fraction;
  while (i < Text.size() && Digit(Text[i])) whole += Text[i++];
  if (i < Text.size() && Text[i] == '.') {
    for (++i; i < Text.size() && Digit(Text[i]);) fraction += Text[i++];
  }
  // Rejects "", "." and a bare exponent such as "e5".
  if (whole.empty() && fraction.empty()) return false;
  long exponent = 0;
  if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    const bool down = i < Text.size() && Text[i] == '-';
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) ++i;
    // "1e" and "1e-" stop here; a non-digit after the exponent's sign fails the end check below.
    if (i == Text.size()) return false;
    for (; i < Text.size() && Digit(Text[i]); ++i) exponent = exponent * 10 + (Text[i] - '0');
    if (down) exponent = -exponent;
  }
  if (i != Text.size()) return false;
  // The value is (whole + fraction / 10^digits) * 10^exponent.
  mpq_t value, part;
  // mpq_inits sets both to 0, so an empty whole part adds nothing; mpz_set_str then writes only
  // the numerators, and the denominators stay 1.
  mpq_inits(value, part, static_cast<mpq_ptr>(nullptr));
  if (!whole.empty()) mpz_set_str(mpq_numref(value), whole.c_str(), 10);
  if (!fraction.empty()) {
    mpz_set_str(mpq_numref(part), fraction.c_str(), 10);
    // For "1.25", fraction "25" becomes 25/10^2 = 1/4 and value becomes 5/4.
    ScaleByTen(part, -static_cast<long>(fraction.size()));
    mpq_add(value, value, part);
  }
  ScaleByTen(value, exponent);
  if (negative) mpq_neg(value, value);
  // Out is written only here, so every failing return leaves it unchanged.
  mpq_set(Out, value);
  mpq_clears(value, part, static_cast<mpq_ptr>(nullptr));
  return true;
}

// The results of OracleDecimal are not checked: the header requires decimal texts.
TDeepOracle::TDeepOracle(const TDeepView& View) : View_(View) {
  mpq_inits(X_, Y_, Side_, static_cast<mpq_ptr>(nullptr));
  OracleDecimal(View.X, X_);
  OracleDecimal(View.Y, Y_);
  OracleDecimal(View.Side, Side_);
  mpfr_inits2(View.Precision, Cr_, Ci_, Zr_, Zi_, A_, B_, T_, S_, static_cast<mpfr_ptr>(nullptr));
}

TDeepOracle::~TDeepOracle() {
  mpq_clears(X_, Y_, Side_, static_cast<mpq_ptr>(nullptr));
  mpfr_clears(Cr_, Ci_, Zr_, Zi_, A_, B_, T_, S_, static_cast<mpfr_ptr>(nullptr));
}

void TDeepOracle::Point(std::int32_t Column, std::int32_t Row, mpfr_t Cr, mpfr_t Ci) const {
  mpq_t q, w;
  mpq_inits(q, w, static_cast<mpq_ptr>(nullptr));
  // Both axes divide by the width W, which keeps the pixels square.
  mpq_set_si(w, View_.Width, 1);
  // X + Column * SIDE / W
  mpq_set_si(q, Column, 1);
  mpq_mul(q, q, Side_);
  mpq_div(q, q, w);
  mpq_add(q, q, X_);
  mpfr_set_q(Cr, q, MPFR_RNDN);
  // Y + (H - Row) * SIDE / W
  mpq_set_si(q, static_cast<long>(View_.Height) - Row, 1);
  mpq_mul(q, q, Side_);
  mpq_div(q, q, w);
  mpq_add(q, q, Y_);
  mpfr_set_q(Ci, q, MPFR_RNDN);
  mpq_clears(q, w, static_cast<mpq_ptr>(nullptr));
}

TEscape TDeepOracle::Escape(const mpfr_t Cr, const mpfr_t Ci) {
  // z starts at +0 for every pixel, since the registers are shared between calls.
  mpfr_set_zero(Zr_, 1);
  mpfr_set_zero(Zi_, 1);
  std::int32_t count = 0;
  bool escaped = false;
  // The test uses |z|^2 of the previous z, so c = 3 gives count 1 (0, then z = 3) and escapes at
  // count 2 (9 >= 4).
  while (!escaped && count < View_.Limit) {
    ++count;
    mpfr_mul(A_, Zr_, Zr_, MPFR_RNDN);  // a = zr * zr
    mpfr_mul(B_, Zi_, Zi_, MPFR_RNDN);  // b = zi * zi
    mpfr_add(T_, Zr_, Zr_, MPFR_RNDN);  // zr + zr
    mpfr_mul(T_, T_, Zi_, MPFR_RNDN);   // (zr + zr) * zi
    // Zi_ is overwritten only after T_ has used the old Zr_, and Zr_ is overwritten last, so both
    // updates read the old z.
    mpfr_add(Zi_, T_, Ci, MPFR_RNDN);   // zi = (zr + zr) * zi + ci
    mpfr_sub(T_, A_, B_, MPFR_RNDN);    // a - b
    mpfr_add(Zr_, T_, Cr, MPFR_RNDN);   // zr = (a - b) + cr
    mpfr_add(S_, A_, B_, MPFR_RNDN);    // a + b, tested against 4
    escaped = mpfr_cmp_si(S_, 4) >= 0;
  }
  // Reaching the limit returns {Limit, false}; a limit of 0 or less returns {0, false}.
  return {count, escaped};
}

TEscape TDeepOracle::PixelEscape(std::int32_t Column, std::int32_t Row) {
  Point(Column, Row, Cr_, Ci_);
  return Escape(Cr_, Ci_);
}

TColourValue TDeepOracle::Colour(std::int32_t Column, std::int32_t Row) {
  const TEscape e = PixelEscape(Column, Row);
  return e.Escaped ? PaletteColour(e.Count) : 0;
}

std::vector<TColourValue> TDeepOracle::Picture() {
  std::vector<TColourValue> colours;
  // The product is taken in size_t so that it cannot overflow int.
  colours.reserve(std::size_t(View_.Width) * std::size_t(View_.Height));
  for (std::int32_t r = 0; r < View_.Height; ++r)
    for (std::int32_t c = 0; c < View_.Width; ++c) colours.push_back(Colour(c, r));
  return colours;
}

std::vector<TColourValue> DeepOraclePicture(const TDeepView& View) {
  return TDeepOracle(View).Picture();
}
