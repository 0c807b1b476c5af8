#include "core/deep/deep_picture.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/deep/exact_decimal.h"
#include "core/deep/mpfr_escape.h"
#include "core/deep/perturbation.h"
#include "core/deep/wide_perturbation.h"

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

  // The exponent e of the pixel step, 2^(e-1) <= SIDE / W < 2^e.
  long StepExponent() const {
    mpfr_t step;
    mpfr_init2(step, 53);
    mpfr_set_q(step, Step_, MPFR_RNDN);
    const long exponent = mpfr_get_exp(step);
    mpfr_clear(step);
    return exponent;
  }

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
    mpfr_init2(Dc, 53);
  }
  ~TWorkerNumbers() {
    mpfr_clears(Cr, Ci, static_cast<mpfr_ptr>(nullptr));
    mpfr_clear(Dc);
  }
  TMpfrEscape Escape;
  mpfr_t Cr, Ci;
  mpfr_t Dc;  // a part of c - C rounded once to a double's 53 bits
};

// Writes A - B, rounded once to 53 bits, as a double mantissa and a binary exponent, so that a
// difference below the double range stays exact.
void DifferenceParts(mpfr_t Scratch, const mpfr_t A, const mpfr_t B, double& Mantissa,
                     long& Exponent) {
  mpfr_sub(Scratch, A, B, MPFR_RNDN);
  Exponent = 0;
  Mantissa = mpfr_zero_p(Scratch) ? 0 : mpfr_get_d_2exp(&Exponent, Scratch, MPFR_RNDN);
}

TColourValue ColourOf(const TEscape& Escape) {
  return Escape.Escaped ? PaletteColour(Escape.Count) : 0;
}
}  // namespace

struct TDeepPicture::TState {
  explicit TState(const TDeepView& View) : View(View), Mapping(View) {
    mpfr_inits2(View.Precision, Cr, Ci, static_cast<mpfr_ptr>(nullptr));
  }
  ~TState() { mpfr_clears(Cr, Ci, static_cast<mpfr_ptr>(nullptr)); }
  TDeepView View;
  TExactMapping Mapping;
  // The reference: its point C and its orbit's states as doubles.
  mpfr_t Cr, Ci;
  std::vector<perturbation::TReferenceState> States;
  double CNorm = 0;
  int Scale = 0;
  TEscape ReferenceEscape{0, false};
  std::uint64_t References = 0;
  mutable std::atomic<std::uint64_t> Pixels{0}, Rebased{0}, Wide{0}, Mpfr{0};

  // Makes the pixel's own orbit the reference; false when Progress stopped it.
  bool RunReference(std::int32_t Column, std::int32_t Row, const TReferenceProgress& Progress,
                    std::int64_t& Passes);
  // What every pixel's perturbation shares.
  perturbation::TPixelInput Input() const;
};

TDeepPicture::TDeepPicture(std::unique_ptr<TState> State) : State_(std::move(State)) {}
TDeepPicture::~TDeepPicture() = default;

namespace {
// The pixel step's exponent below which the differences are held scaled (perturbation.h).
constexpr long ScaledBelow = -900;
}  // namespace

namespace {
// A reference that escapes leaves the pixels that live longer to rebase onto its start with their
// whole state as the difference, where double holds them no better than it holds the orbit: they
// end in MPFR. So a reference that escapes is replaced, up to this many orbits in all, by the
// probed pixel that lived longest, on a grid of this many pixels a side.
constexpr int MaxReferences = 3;
constexpr std::int32_t ProbeGrid = 8;
}  // namespace

bool TDeepPicture::TState::RunReference(std::int32_t Column, std::int32_t Row,
                                        const TReferenceProgress& Progress, std::int64_t& Passes) {
  Mapping.Point(Column, Row, Cr, Ci);
  // Rounded away from 0, and the sum raised past its own rounding.
  CNorm = (std::fabs(mpfr_get_d(Cr, MPFR_RNDA)) + std::fabs(mpfr_get_d(Ci, MPFR_RNDA))) *
          perturbation::Spare;
  States.clear();
  TMpfrEscape escape(View.Precision);
  mpfr_t rest;
  mpfr_init2(rest, View.Precision);
  // Progress is told often enough to stop within a few milliseconds whatever the precision: a
  // pass costs about p / 64 limb operations of a few nanoseconds each.
  const std::int64_t progressStride = std::clamp<std::int64_t>(262144 / View.Precision, 1, 4096);
  bool stopped = false;
  ReferenceEscape = escape.Run(
      Cr, Ci, View.Limit, nullptr,
      [&](const mpfr_t Zr, const mpfr_t Zi) {
        perturbation::TReferenceState z;
        z.Zr = mpfr_get_d(Zr, MPFR_RNDN);
        z.Zi = mpfr_get_d(Zi, MPFR_RNDN);
        // Z - Zd is exact at p bits: Zd's bits lie within Z's.
        mpfr_sub_d(rest, Zr, z.Zr, MPFR_RNDN);
        z.Lr = mpfr_get_d(rest, MPFR_RNDN);
        mpfr_sub_d(rest, Zi, z.Zi, MPFR_RNDN);
        z.Li = mpfr_get_d(rest, MPFR_RNDN);
        States.push_back(z);
        return ++Passes % progressStride != 0 || !Progress || Progress(Passes);
      },
      &stopped);
  mpfr_clear(rest);
  ++References;
  return !stopped;
}

perturbation::TPixelInput TDeepPicture::TState::Input() const {
  perturbation::TPixelInput input;
  input.States = States.data();
  input.StateCount = std::int64_t(States.size());
  input.CNorm = CNorm;
  input.Precision = View.Precision;
  input.Limit = View.Limit;
  input.Scale = Scale;
  return input;
}

std::unique_ptr<TDeepPicture> TDeepPicture::Prepare(const TDeepView& View,
                                                    const TReferenceProgress& Progress) {
  auto state = std::make_unique<TState>(View);
  const long step = state->Mapping.StepExponent();
  state->Scale = step < ScaledBelow ? int(std::max<long>(step, -View.Precision)) : 0;
  // Reserved whole, but only the pages of the states stored become resident: an orbit that
  // escapes early takes only what it stores.
  state->States.reserve(std::size_t(View.Limit) + 1);

  TWorkerNumbers numbers(View.Precision);
  const std::atomic<bool> never{false};
  std::int64_t passes = 0;
  // The first reference is the pixel in the picture's middle.
  std::int32_t column = View.Width / 2, row = View.Height / 2;
  for (;;) {
    if (!state->RunReference(column, row, Progress, passes)) return nullptr;
    if (!state->ReferenceEscape.Escaped || state->References == MaxReferences) break;
    std::int32_t longest = state->ReferenceEscape.Count;
    bool found = false;
    std::vector<perturbation::TPixelInput> probes;
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    for (std::int32_t gx = 0; gx < ProbeGrid; ++gx) {
      for (std::int32_t gy = 0; gy < ProbeGrid; ++gy) {
        const std::int32_t c =
            std::int32_t((2 * gx + 1) * std::int64_t{View.Width} / (2 * ProbeGrid));
        const std::int32_t r =
            std::int32_t((2 * gy + 1) * std::int64_t{View.Height} / (2 * ProbeGrid));
        perturbation::TPixelInput input = state->Input();
        state->Mapping.Point(c, r, numbers.Cr, numbers.Ci);
        DifferenceParts(numbers.Dc, numbers.Cr, state->Cr, input.DcR, input.DcRExp);
        DifferenceParts(numbers.Dc, numbers.Ci, state->Ci, input.DcI, input.DcIExp);
        probes.push_back(input);
        places.emplace_back(c, r);
      }
    }
    std::vector<perturbation::TPixelResult> results(probes.size());
    perturbation::Perturb(probes.data(), results.data(), std::int32_t(probes.size()), never);
    for (std::size_t i = 0; i < results.size(); ++i) {
      const perturbation::TPixelResult& probe = results[i];
      const std::int32_t lived =
          probe.Decided && !probe.Escape.Escaped ? View.Limit + 1 : probe.Reached;
      if (lived > longest) {
        longest = lived;
        std::tie(column, row) = places[i];
        found = true;
      }
    }
    if (!found) break;
  }
  return std::unique_ptr<TDeepPicture>(new TDeepPicture(std::move(state)));
}

bool TDeepPicture::Paint(std::int32_t Column, std::int32_t FirstRow, std::int32_t Rows,
                         TColourValue* Out, const std::atomic<bool>& Stop) const {
  // Each worker's numbers and lists, made once and kept from column to column.
  thread_local std::unique_ptr<TWorkerNumbers> numbers;
  thread_local std::vector<perturbation::TPixelInput> inputs;
  thread_local std::vector<perturbation::TPixelResult> results;
  const TState& state = *State_;
  const mpfr_prec_t precision = state.View.Precision;
  if (!numbers || numbers->Escape.Precision() != precision)
    numbers = std::make_unique<TWorkerNumbers>(precision);
  inputs.assign(std::size_t(Rows), state.Input());
  results.assign(std::size_t(Rows), {});
  for (std::int32_t r = 0; r < Rows; ++r) {
    perturbation::TPixelInput& pixel = inputs[std::size_t(r)];
    state.Mapping.Point(Column, FirstRow + r, numbers->Cr, numbers->Ci);
    DifferenceParts(numbers->Dc, numbers->Cr, state.Cr, pixel.DcR, pixel.DcRExp);
    DifferenceParts(numbers->Dc, numbers->Ci, state.Ci, pixel.DcI, pixel.DcIExp);
  }
  if (!perturbation::Perturb(inputs.data(), results.data(), Rows, Stop)) return false;
  for (std::int32_t r = 0; r < Rows; ++r) {
    const perturbation::TPixelResult& perturbed = results[std::size_t(r)];
    TEscape escape = perturbed.Escape;
    if (!perturbed.Decided && perturbation::WideTierAvailable()) {
      const perturbation::TPixelResult wide =
          perturbation::PerturbWide(inputs[std::size_t(r)], Stop);
      if (wide.Decided) {
        escape = wide.Escape;
        state.Wide.fetch_add(1, std::memory_order_relaxed);
      } else if (Stop.load(std::memory_order_relaxed)) {
        return false;
      }
      if (wide.Decided) {
        Out[r] = ColourOf(escape);
        state.Pixels.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
    }
    if (!perturbed.Decided) {
      // The definition itself, for a pixel the bound could not decide.
      state.Mapping.Point(Column, FirstRow + r, numbers->Cr, numbers->Ci);
      bool stopped = false;
      escape = numbers->Escape.Run(numbers->Cr, numbers->Ci, state.View.Limit, &Stop, {}, &stopped);
      if (stopped) return false;
      state.Mpfr.fetch_add(1, std::memory_order_relaxed);
    } else if (perturbed.Rebased) {
      state.Rebased.fetch_add(1, std::memory_order_relaxed);
    }
    Out[r] = ColourOf(escape);
    state.Pixels.fetch_add(1, std::memory_order_relaxed);
  }
  return true;
}

TDeepCounts TDeepPicture::Counts() const {
  TDeepCounts counts;
  counts.Pixels = State_->Pixels.load();
  counts.Rebased = State_->Rebased.load();
  counts.Wide = State_->Wide.load();
  counts.Mpfr = State_->Mpfr.load();
  counts.References = State_->References;
  return counts;
}

const TDeepView& TDeepPicture::View() const {
  return State_->View;
}
