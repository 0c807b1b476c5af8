// Finding a deep mini-brot of high period: the period-k bulb of a period-517 mini-brot's cardioid
// near its cusp (517 k about 10^5), in a view about 1e-98 wide, on one thread.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "core/find/mini_brot.h"

namespace {

// Decimal text of V, every digit MPFR gives at its precision.
std::string Text(const mpfr_t V) {
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 0, V, MPFR_RNDN);
  std::string d(digits);
  mpfr_free_str(digits);
  std::string sign;
  if (d.front() == '-') sign = "-", d.erase(0, 1);
  return sign + "0." + d + "e" + std::to_string(long(exponent));
}

// The view around the 1/K bulb of the mini-brot Mini's cardioid: its attachment point is
// nucleus + s (e^(i t)/2 - e^(2 i t)/4), t = 2 pi / K, s the complex size estimate; the bulb's
// radius is about sin(pi / K) / K^2 sizes, the next bulbs about 2 pi^2 / K^3 sizes away.
TFindView BulbView(const TMiniBrot& Mini, int K) {
  const double t = 2 * std::numbers::pi / K;
  const std::complex<double> w =
      std::exp(std::complex<double>(0, t)) / 2.0 - std::exp(std::complex<double>(0, 2 * t)) / 4.0;
  const double radius = std::sin(std::numbers::pi / K) / (double(K) * K);
  const std::complex<double> turn = std::polar(1.0, Mini.SizeTurn);
  const std::complex<double> offset = turn * w;  // times |s|
  mpfr_t size, x, y, part, side;
  mpfr_inits2(1024, size, x, y, part, side, nullptr);
  mpfr_set_str(size, Mini.Size.c_str(), 10, MPFR_RNDN);
  mpfr_mul_d(side, size, 8 * radius, MPFR_RNDN);
  mpfr_set_str(x, Mini.NucleusX.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(y, Mini.NucleusY.c_str(), 10, MPFR_RNDN);
  mpfr_mul_d(part, size, offset.real(), MPFR_RNDN);
  mpfr_add(x, x, part, MPFR_RNDN);
  mpfr_mul_d(part, size, offset.imag(), MPFR_RNDN);
  mpfr_add(y, y, part, MPFR_RNDN);
  // The lower-left corner, half a side below the attachment point.
  mpfr_div_2ui(part, side, 1, MPFR_RNDN);
  mpfr_sub(x, x, part, MPFR_RNDN);
  mpfr_sub(y, y, part, MPFR_RNDN);
  mpfr_prec_round(side, 64, MPFR_RNDN);
  mpfr_prec_round(x, 500, MPFR_RNDN);
  mpfr_prec_round(y, 500, MPFR_RNDN);
  TFindView view{Text(x), Text(y), Text(side)};
  mpfr_clears(size, x, y, part, side, nullptr);
  return view;
}

void FindDeepHighPeriod(benchmark::State& State) {
  // The period-517 mini-brot, level 7 of the nested search from -1.77 -0.01 0.02 (size about
  // 4e-93).
  const std::vector<TFindResult> levels = FindNested({"-1.77", "-0.01", "0.02"}, 100000, 7);
  const TMiniBrot* mini = levels.size() == 7 ? std::get_if<TMiniBrot>(&levels[6]) : nullptr;
  if (!mini) {
    State.SkipWithError("the period-517 mini-brot was not found");
    return;
  }
  const TFindView view = BulbView(*mini, int(State.range(0)));
  for (auto _ : State) {
    const TFindResult result = FindMiniBrot(view, 1000000);
    const TMiniBrot* found = std::get_if<TMiniBrot>(&result);
    if (!found) {
      State.SkipWithError(("nothing found in " + view.X + " " + view.Y + " " + view.Side).c_str());
      return;
    }
    State.counters["period"] = double(found->Period);
    State.counters["log10_size"] = found->SizeLog2 * std::log10(2.0);
    State.counters["bits"] = double(found->Precision);
  }
}

BENCHMARK(FindDeepHighPeriod)->Arg(193)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
