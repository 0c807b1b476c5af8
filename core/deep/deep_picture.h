// A deep picture's pixels, each coloured exactly as the definition of docs/deep-zoom.md says: c
// the pixel's exact point rounded to p bits, the escape count and palette of escape.h with every
// operation rounded to p bits. Perturbation against one reference orbit in double decides most
// pixels with a proven bound (perturbation.h), a second tier in the x87's 64 bits most of the
// rest (wide_perturbation.h); what is left runs the definition itself in MPFR.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/column_painter.h"
#include "core/deep/deep_view.h"

// How the pixels painted so far were decided.
struct TDeepCounts {
  std::uint64_t Pixels = 0;   // painted
  std::uint64_t Rebased = 0;  // decided by perturbation in double after at least one rebase
  std::uint64_t Wide = 0;     // left undecided in double, decided in the x87's 64 bits
  std::uint64_t Mpfr = 0;     // left to the definition's own loop in MPFR
  // Reference orbits computed, 1 or more: one that escapes is replaced by the longest-lived
  // pixel of a probe (deep_picture.cpp).
  std::uint64_t References = 0;
};

class TDeepPicture final : public TColumnPainter {
 public:
  // Told the reference orbit's passes done so far, every few milliseconds; false stops.
  using TReferenceProgress = std::function<bool(std::int64_t PassesDone)>;

  // Prepares View's picture: its exact pixel positions and its reference orbit, which runs up to
  // View.Limit passes in MPFR on the caller's thread (up to three times, see TDeepCounts). Null
  // when Progress stopped it. View must be valid: decimal numbers, SIDE above 0, a size of 1 or
  // more, a limit of 1 or more and a precision from MinPrecision to MaxPrecision.
  static std::unique_ptr<TDeepPicture> Prepare(const TDeepView& View,
                                               const TReferenceProgress& Progress = {});
  ~TDeepPicture() override;

  bool Paint(std::int32_t Column, std::int32_t FirstRow, std::int32_t Rows, TColourValue* Out,
             const std::atomic<bool>& Stop) const override;

  TDeepCounts Counts() const;
  const TDeepView& View() const;

 private:
  struct TState;
  explicit TDeepPicture(std::unique_ptr<TState> State);
  std::unique_ptr<TState> State_;
};
