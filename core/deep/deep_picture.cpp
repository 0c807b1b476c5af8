#include "core/deep/deep_picture.h"

#include <gmp.h>
#include <mpfr.h>

#include <memory>
#include <vector>

#include "core/deep/exact_decimal.h"
#include "core/deep/mpfr_escape.h"

namespace {
// The exact point of every pixel: X + col * SIDE / W and Y + (H - row) * SIDE / W.
class TExactMapping {
 public:
  explicit TExactMapping(const TDeepView& View) : Width_(View.Width), Height_(View.Height) {
    mpq_inits(X_, Y_, Step_, static_cast<mpq_ptr>(nullptr));
    ReadExactDecimal(View.X, X_);
    ReadExactDecimal(View.Y, Y_);
    ReadExactDecimal(View.Side, Step_);
    mpq_t width;
    mpq_init(width);
    mpq_set_ui(width, static_cast<unsigned long>(View.Width), 1);
    mpq_div(Step_, Step_, width);
    mpq_clear(width);
  }
  ~TExactMapping() { mpq_clears(X_, Y_, Step_, static_cast<mpq_ptr>(nullptr)); }
  TExactMapping(const TExactMapping&) = delete;
  TExactMapping& operator=(const TExactMapping&) = delete;

  // The pixel's point, rounded once to nearest (ties to even) at the precision of Cr and Ci.
  void Point(std::int32_t Column, std::int32_t Row, mpfr_t Cr, mpfr_t Ci) const {
    mpq_t q, n;
    mpq_inits(q, n, static_cast<mpq_ptr>(nullptr));
    mpq_set_si(n, Column, 1);
    mpq_mul(q, n, Step_);
    mpq_add(q, q, X_);
    mpfr_set_q(Cr, q, MPFR_RNDN);
    mpq_set_si(n, std::int64_t{Height_} - Row, 1);
    mpq_mul(q, n, Step_);
    mpq_add(q, q, Y_);
    mpfr_set_q(Ci, q, MPFR_RNDN);
    mpq_clears(q, n, static_cast<mpq_ptr>(nullptr));
  }

 private:
  std::int32_t Width_, Height_;
  mpq_t X_, Y_, Step_;
};

// One worker's MPFR numbers at the picture's precision, made once and kept for its pixels.
struct TWorkerNumbers {
  explicit TWorkerNumbers(mpfr_prec_t Precision) : Escape(Precision) {
    mpfr_inits2(Precision, Cr, Ci, static_cast<mpfr_ptr>(nullptr));
  }
  ~TWorkerNumbers() { mpfr_clears(Cr, Ci, static_cast<mpfr_ptr>(nullptr)); }
  TMpfrEscape Escape;
  mpfr_t Cr, Ci;
};

TColourValue ColourOf(const TEscape& Escape) {
  return Escape.Escaped ? PaletteColour(Escape.Count) : 0;
}
}  // namespace

struct TDeepPicture::TState {
  explicit TState(const TDeepView& View) : View(View), Mapping(View) {}
  TDeepView View;
  TExactMapping Mapping;
  mutable std::atomic<std::uint64_t> Pixels{0}, Rebased{0}, Reference{0}, Mpfr{0};
};

TDeepPicture::TDeepPicture(std::unique_ptr<TState> State) : State_(std::move(State)) {}
TDeepPicture::~TDeepPicture() = default;

std::unique_ptr<TDeepPicture> TDeepPicture::Prepare(const TDeepView& View,
                                                    const TReferenceProgress& Progress) {
  (void)Progress;
  return std::unique_ptr<TDeepPicture>(new TDeepPicture(std::make_unique<TState>(View)));
}

bool TDeepPicture::Paint(std::int32_t Column, std::int32_t FirstRow, std::int32_t Rows,
                         TColourValue* Out, const std::atomic<bool>& Stop) const {
  thread_local std::unique_ptr<TWorkerNumbers> numbers;
  const mpfr_prec_t precision = State_->View.Precision;
  if (!numbers || numbers->Escape.Precision() != precision)
    numbers = std::make_unique<TWorkerNumbers>(precision);
  for (std::int32_t r = 0; r < Rows; ++r) {
    State_->Mapping.Point(Column, FirstRow + r, numbers->Cr, numbers->Ci);
    bool stopped = false;
    const TEscape escape =
        numbers->Escape.Run(numbers->Cr, numbers->Ci, State_->View.Limit, &Stop, {}, &stopped);
    if (stopped) return false;
    Out[r] = ColourOf(escape);
    State_->Mpfr.fetch_add(1, std::memory_order_relaxed);
    State_->Pixels.fetch_add(1, std::memory_order_relaxed);
  }
  return true;
}

TDeepCounts TDeepPicture::Counts() const {
  return {State_->Pixels.load(), State_->Rebased.load(), State_->Reference.load(),
          State_->Mpfr.load()};
}

const TDeepView& TDeepPicture::View() const {
  return State_->View;
}
