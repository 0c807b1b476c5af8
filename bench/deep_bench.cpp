// Deep pictures: the engine (TDeepPicture through the band engine, on two workers) against the
// definition's straightforward MPFR loop on one thread, timed on a sample of the same pixels and
// extrapolated to the picture; how the engine decided its pixels; the cost of a pass as the
// precision grows; and the reference orbit alone.
//
// Set OSTRILO_DEEP_BENCH_SAMPLE=N to time the MPFR loop on about N pixels a view (default 48).
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/band_engine.h"
#include "core/deep/deep_picture.h"
#include "core/deep/deep_view.h"
#include "core/deep/mpfr_escape.h"
#include "tests/support/deep_oracle.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

// ---- Views -----------------------------------------------------------------------------------

// The decimal text of V, to as many digits as its precision holds.
std::string Text(const mpfr_t V) {
  const int digits = int(double(mpfr_get_prec(V)) * 0.30103) + 4;
  char* text = nullptr;
  mpfr_asprintf(&text, "%.*Re", digits, V);
  std::string s(text);
  mpfr_free_str(text);
  return s;
}

// z <- z^2 + c, with T and U for scratch.
void SquarePlus(mpfr_t Zr, mpfr_t Zi, const mpfr_t Cr, const mpfr_t Ci, mpfr_t T, mpfr_t U) {
  mpfr_mul(T, Zr, Zi, MPFR_RNDN);
  mpfr_sqr(U, Zi, MPFR_RNDN);
  mpfr_fms(Zr, Zr, Zr, U, MPFR_RNDN);
  mpfr_add(Zr, Zr, Cr, MPFR_RNDN);
  mpfr_mul_2ui(Zi, T, 1, MPFR_RNDN);
  mpfr_add(Zi, Zi, Ci, MPFR_RNDN);
}

// W <- 2 A B, with T and U for scratch; W may be A or B, as every part of A and B is read before
// W is written.
void TwiceProduct(mpfr_t Wr, mpfr_t Wi, const mpfr_t Ar, const mpfr_t Ai, const mpfr_t Br,
                  const mpfr_t Bi, mpfr_t T, mpfr_t U) {
  mpfr_mul(T, Ar, Br, MPFR_RNDN);
  mpfr_mul(U, Ai, Bi, MPFR_RNDN);
  mpfr_sub(T, T, U, MPFR_RNDN);
  mpfr_mul(U, Ar, Bi, MPFR_RNDN);
  mpfr_fma(Wi, Ai, Br, U, MPFR_RNDN);
  mpfr_mul_2ui(Wi, Wi, 1, MPFR_RNDN);
  mpfr_mul_2ui(Wr, T, 1, MPFR_RNDN);
}

// A mini-brot's nucleus of period Period by Newton's method from (SeedRe, SeedIm) at Bits bits,
// and its size by the usual estimate 1 / |beta lambda^2|.
struct TNucleus {
  mpfr_prec_t Bits;
  std::string Re, Im;
  double SizeLog10;
};

TNucleus FindNucleus(const char* SeedRe, const char* SeedIm, int Period, mpfr_prec_t Bits) {
  mpfr_t cr, ci, zr, zi, dr, di, t, u, den, lr, li, br, bi;
  mpfr_inits2(Bits, cr, ci, zr, zi, dr, di, t, u, den, lr, li, br, bi, nullptr);
  mpfr_set_str(cr, SeedRe, 10, MPFR_RNDN);
  mpfr_set_str(ci, SeedIm, 10, MPFR_RNDN);
  for (int i = 0; i < 64; ++i) {
    mpfr_set_zero(zr, 1), mpfr_set_zero(zi, 1), mpfr_set_zero(dr, 1), mpfr_set_zero(di, 1);
    for (int k = 0; k < Period; ++k) {
      // dz <- 2 z dz + 1, z <- z^2 + c
      TwiceProduct(dr, di, zr, zi, dr, di, t, u);
      mpfr_add_ui(dr, dr, 1, MPFR_RNDN);
      SquarePlus(zr, zi, cr, ci, t, u);
    }
    // c <- c - z / dz
    mpfr_sqr(den, dr, MPFR_RNDN);
    mpfr_fma(den, di, di, den, MPFR_RNDN);
    mpfr_mul(t, zr, dr, MPFR_RNDN);
    mpfr_fma(t, zi, di, t, MPFR_RNDN);
    mpfr_div(t, t, den, MPFR_RNDN);
    mpfr_mul(u, zr, di, MPFR_RNDN);
    mpfr_fms(u, zi, dr, u, MPFR_RNDN);
    mpfr_div(u, u, den, MPFR_RNDN);
    mpfr_sub(cr, cr, t, MPFR_RNDN);
    mpfr_sub(ci, ci, u, MPFR_RNDN);
    if ((mpfr_zero_p(t) || mpfr_get_exp(t) < -Bits + 16) &&
        (mpfr_zero_p(u) || mpfr_get_exp(u) < -Bits + 16))
      break;
  }
  // Size: lambda = prod 2 z_k, beta = 1 + sum 1 / lambda_k, over k = 1 .. Period - 1.
  mpfr_set_zero(zr, 1), mpfr_set_zero(zi, 1);
  mpfr_set_ui(lr, 1, MPFR_RNDN), mpfr_set_zero(li, 1);
  mpfr_set_ui(br, 1, MPFR_RNDN), mpfr_set_zero(bi, 1);
  for (int k = 1; k < Period; ++k) {
    SquarePlus(zr, zi, cr, ci, t, u);
    TwiceProduct(lr, li, lr, li, zr, zi, t, u);  // lambda <- 2 lambda z
    mpfr_sqr(den, lr, MPFR_RNDN);                // beta += conj(lambda) / |lambda|^2
    mpfr_fma(den, li, li, den, MPFR_RNDN);
    mpfr_div(t, lr, den, MPFR_RNDN);
    mpfr_add(br, br, t, MPFR_RNDN);
    mpfr_div(t, li, den, MPFR_RNDN);
    mpfr_sub(bi, bi, t, MPFR_RNDN);
  }
  mpfr_hypot(t, lr, li, MPFR_RNDN);
  mpfr_sqr(t, t, MPFR_RNDN);
  mpfr_hypot(u, br, bi, MPFR_RNDN);
  mpfr_mul(t, t, u, MPFR_RNDN);
  mpfr_log10(t, t, MPFR_RNDN);
  TNucleus n{Bits, Text(cr), Text(ci), -mpfr_get_d(t, MPFR_RNDN)};
  mpfr_clears(cr, ci, zr, zi, dr, di, t, u, den, lr, li, br, bi, nullptr);
  return n;
}

// A view Width by Height of side Side around (Re, Im), the centre a little off the middle pixel.
TDeepView ViewAround(const std::string& Re, const std::string& Im, const std::string& Side,
                     std::int32_t Width, std::int32_t Height, std::int32_t Limit,
                     mpfr_prec_t Bits) {
  mpfr_t x, y, side;
  mpfr_inits2(Bits + 64, x, y, side, nullptr);
  mpfr_set_str(x, Re.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(y, Im.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(side, Side.c_str(), 10, MPFR_RNDN);
  mpfr_mul_d(side, side, 0.5 + 0.37 / Width, MPFR_RNDN);
  mpfr_sub(x, x, side, MPFR_RNDN);
  mpfr_set_str(side, Side.c_str(), 10, MPFR_RNDN);
  mpfr_mul_d(side, side, 0.5 * Height / Width + 0.21 / Width, MPFR_RNDN);
  mpfr_sub(y, y, side, MPFR_RNDN);
  TDeepView view;
  view.X = Text(x), view.Y = Text(y), view.Side = Side;
  view.Width = Width, view.Height = Height, view.Limit = Limit;
  view.Precision = std::int32_t(DefaultPrecision(view.X, view.Y, view.Side, Width, Height).value());
  mpfr_clears(x, y, side, nullptr);
  return view;
}

// Side = Factor times the nucleus' size, to three digits.
std::string SideOf(const TNucleus& N, double Factor) {
  const double exponent = N.SizeLog10 + std::log10(Factor);
  const double whole = std::floor(exponent);
  char text[64];
  std::snprintf(text, sizeof text, "%.2fe%d", std::pow(10.0, exponent - whole), int(whole));
  return text;
}

const char* const SeahorseRe = "-0.743643887037158704752191506114774";
const char* const SeahorseIm = "0.131825904205311970493132056385139";

// i's orbit falls onto the cycle -1 + i, -i, which stretches distances by about 2.3784 a pass:
// mini-brots of period P lie about 2.3784^-P from i and measure about the square of that.
TNucleus NucleusNearI(int Period) {
  const mpfr_prec_t bits = 4 * Period + 256;
  mpfr_t r;
  mpfr_init2(r, 64);
  mpfr_set_d(r, 2.3784, MPFR_RNDN);
  mpfr_pow_si(r, r, -Period, MPFR_RNDN);
  mpfr_exp_t e = 0;
  char* digits = mpfr_get_str(nullptr, &e, 10, 10, r, MPFR_RNDN);
  const std::string reSeed = "0." + std::string(digits) + "e" + std::to_string(e);
  mpfr_free_str(digits);
  mpfr_clear(r);
  // The seed i + r (cos 0.1 + i sin 0.1), near enough to (r, 1 + r / 10).
  mpfr_t im;
  mpfr_init2(im, bits);
  mpfr_set_str(im, reSeed.c_str(), 10, MPFR_RNDN);
  mpfr_div_ui(im, im, 10, MPFR_RNDN);
  mpfr_add_ui(im, im, 1, MPFR_RNDN);
  const std::string imSeed = Text(im);
  mpfr_clear(im);
  return FindNucleus(reSeed.c_str(), imSeed.c_str(), Period, bits);
}

// The views, each made when its benchmark first runs (the searches for nuclei take a moment).
struct TDeepBenchView {
  const char* Name;
  TDeepView (*Make)();
};

TDeepView MiniBrotNearI(int Period, std::int32_t Limit) {
  const TNucleus n = NucleusNearI(Period);
  return ViewAround(n.Re, n.Im, SideOf(n, 40), 160, 120, Limit, n.Bits);
}

const TDeepBenchView BenchViews[] = {
    {"seahorse/1e-20/20000",
     [] { return ViewAround(SeahorseRe, SeahorseIm, "1e-20", 160, 120, 20000, 256); }},
    // The mini-brot of period 8007 3.9e-17 from that point, about 9e-33 across, seen on 40 times
    // its size: its interior runs to the limit.
    {"minibrot8007/3.6e-31/100000",
     [] {
       const TNucleus n = FindNucleus(SeahorseRe, SeahorseIm, 8007, 320);
       return ViewAround(n.Re, n.Im, SideOf(n, 40), 160, 120, 100000, n.Bits);
     }},
    // Mini-brots near i on 40 times their size.
    {"minibrot70/1e-50/5000", [] { return MiniBrotNearI(70, 5000); }},
    {"minibrot136/1e-100/10000", [] { return MiniBrotNearI(136, 10000); }},
    {"minibrot402/1e-300/50000", [] { return MiniBrotNearI(402, 50000); }},
    // The antenna's tip, where sums of squares stay near 4 and the pixels fall to MPFR.
    {"tip/1e-100/5000", [] { return ViewAround("-2", "0", "1e-100", 80, 60, 5000, 512); }},
};

// ---- Engine and loop ---------------------------------------------------------------------

struct TEngineRun {
  double PrepareSeconds = 0, PaintSeconds = 0;
  TDeepCounts Counts;
};

TEngineRun RunEngine(const TDeepView& View, unsigned Threads) {
  TEngineRun run;
  const TClock::time_point start = TClock::now();
  std::shared_ptr<const TDeepPicture> picture = TDeepPicture::Prepare(View);
  run.PrepareSeconds = SecondsSince(start);
  TBandEngine engine(Threads);
  const std::vector<TBand> bands = SplitIntoBands(0, View.Height, View.Width, false);
  engine.Start(picture, View.Width, View.Height, bands);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    while (!engine.WaitForBand(i, std::chrono::seconds(1))) {
    }
    benchmark::DoNotOptimize(engine.Band(i)[0]);
    engine.ReleaseBand(i);
  }
  run.PaintSeconds = SecondsSince(start) - run.PrepareSeconds;
  run.Counts = picture->Counts();
  return run;
}

struct TLoopSample {
  double SecondsPerPixel = 0;
  double PassesPerPixel = 0;
  double SecondsPerPass = 0;
};

std::int64_t SampleSize() {
  const char* n = std::getenv("OSTRILO_DEEP_BENCH_SAMPLE");
  return n != nullptr && std::atoll(n) > 0 ? std::atoll(n) : 48;
}

// The definition's loop on one thread over an even spread of about SampleSize() pixels.
TLoopSample RunLoop(const TDeepView& View) {
  TDeepOracle oracle(View);
  const std::int64_t pixels = std::int64_t(View.Width) * View.Height;
  const std::int64_t stride = std::max<std::int64_t>(1, pixels / SampleSize()) | 1;
  double passes = 0;
  std::int64_t sampled = 0;
  const TClock::time_point start = TClock::now();
  for (std::int64_t i = stride / 2; i < pixels; i += stride, ++sampled)
    passes += oracle.PixelEscape(std::int32_t(i % View.Width), std::int32_t(i / View.Width)).Count;
  const double seconds = SecondsSince(start);
  return {seconds / double(sampled), passes / double(sampled), seconds / passes};
}

void BM_DeepAgainstMpfrLoop(benchmark::State& State, const TDeepBenchView* View) {
  const TDeepView v = View->Make();
  const double pixels = double(v.Width) * v.Height;
  TEngineRun run;
  for (auto _ : State) run = RunEngine(v, 2);
  const TLoopSample loop = RunLoop(v);
  const double engine = run.PrepareSeconds + run.PaintSeconds;
  const double loopSeconds = loop.SecondsPerPixel * pixels;
  State.counters["bits"] = v.Precision;
  State.counters["side_log10"] = std::log10(std::strtod(v.Side.c_str(), nullptr));
  State.counters["engine_s"] = engine;
  State.counters["prepare_s"] = run.PrepareSeconds;
  State.counters["mpfr_loop_s"] = loopSeconds;  // extrapolated from the sample
  State.counters["ratio"] = loopSeconds / engine;
  State.counters["passes_per_pixel"] = loop.PassesPerPixel;
  State.counters["engine_ns_per_pass"] = engine / (loop.PassesPerPixel * pixels) * 1e9;
  State.counters["mpfr_ns_per_pass"] = loop.SecondsPerPass * 1e9;
  const double painted = double(run.Counts.Pixels);
  State.counters["rebased_share"] = double(run.Counts.Rebased) / painted;
  State.counters["wide_share"] = double(run.Counts.Wide) / painted;
  State.counters["mpfr_share"] = double(run.Counts.Mpfr) / painted;
  State.counters["references"] = double(run.Counts.References);
}

// The same filaments near i at 1e-100 and 1e-1000: the cost of a pass as the precision grows
// tenfold, for the engine and for the loop.
void BM_DeepPassCostByDepth(benchmark::State& State, const char* Side, mpfr_prec_t Bits) {
  const TDeepView view = ViewAround("0", "1", Side, 64, 48, 5000, Bits);
  TEngineRun run;
  for (auto _ : State) run = RunEngine(view, 2);
  const TLoopSample loop = RunLoop(view);
  const double pixels = double(view.Width) * view.Height;
  const double engine = run.PrepareSeconds + run.PaintSeconds;
  State.counters["bits"] = view.Precision;
  State.counters["passes_per_pixel"] = loop.PassesPerPixel;
  State.counters["engine_ns_per_pass"] = engine / (loop.PassesPerPixel * pixels) * 1e9;
  State.counters["mpfr_ns_per_pass"] = loop.SecondsPerPass * 1e9;
  State.counters["rebased_share"] = double(run.Counts.Rebased) / double(run.Counts.Pixels);
  State.counters["wide_share"] = double(run.Counts.Wide) / double(run.Counts.Pixels);
  State.counters["mpfr_share"] = double(run.Counts.Mpfr) / double(run.Counts.Pixels);
}

// The reference orbit alone: a million passes at 1000 bits of a point that never escapes, in the
// definition's loop, and Prepare of a picture whose every pixel lies inside the main cardioid.
void BM_DeepReferenceOrbit(benchmark::State& State) {
  constexpr std::int32_t Passes = 1000000;
  TMpfrEscape escape(1000);
  mpfr_t cr, ci;
  mpfr_inits2(1000, cr, ci, nullptr);
  mpfr_set_str(cr, "-0.1", 10, MPFR_RNDN);
  mpfr_set_str(ci, "0.1", 10, MPFR_RNDN);
  double loop = 0;
  for (auto _ : State) {
    const TClock::time_point start = TClock::now();
    benchmark::DoNotOptimize(escape.Run(cr, ci, Passes));
    loop = SecondsSince(start);
  }
  mpfr_clears(cr, ci, nullptr);
  TDeepView view;
  view.X = "-0.1", view.Y = "0.1", view.Side = "1e-290";
  view.Width = view.Height = 2, view.Limit = Passes, view.Precision = 1000;
  const TClock::time_point start = TClock::now();
  benchmark::DoNotOptimize(TDeepPicture::Prepare(view));
  const double prepare = SecondsSince(start);
  State.counters["mpfr_loop_s"] = loop;
  State.counters["loop_ns_per_pass"] = loop / Passes * 1e9;
  State.counters["prepare_s"] = prepare;
  State.counters["reference_mib"] = double(ReferenceBytes(Passes)) / (1 << 20);
}

const bool Registered = [] {
  for (const TDeepBenchView& view : BenchViews)
    benchmark::RegisterBenchmark((std::string("DeepAgainstMpfrLoop/") + view.Name).c_str(),
                                 BM_DeepAgainstMpfrLoop, &view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  for (const auto& [side, bits] : {std::pair{"1e-100", 512}, std::pair{"1e-1000", 3600}})
    benchmark::RegisterBenchmark((std::string("DeepPassCost/") + side).c_str(),
                                 BM_DeepPassCostByDepth, side, bits)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  benchmark::RegisterBenchmark("DeepReferenceOrbit/1e6passes/1000bits", BM_DeepReferenceOrbit)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  return true;
}();

}  // namespace
