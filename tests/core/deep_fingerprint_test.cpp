// Small deep pictures on every processor: the engine's colours against the definition run in MPFR
// here, and the definition's colours against their fingerprint from x86-64, so that a processor
// (64-bit ARM, IBM Z under the foreign presets) whose perturbation in double or whose MPFR
// differed would show it. Kept small: under emulation MPFR runs some twenty times slower.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/deep/deep_picture.h"
#include "tests/support/deep_oracle.h"

struct TDeepFingerprint {
  const char* Name;
  std::string X, Y, Side;
  std::int32_t Width, Height, Limit;
  // FNV-1a (64 bits) of the definition's colours, row by row, each as four bytes least significant
  // first; computed by tests/support/deep_oracle.cpp on x86-64.
  std::uint64_t Fnv;
};

void PrintTo(const TDeepFingerprint& Case, std::ostream* Out) {
  *Out << Case.Name;
}

namespace {

std::uint64_t Fnv1a(const std::vector<TColourValue>& Colours) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const TColourValue colour : Colours)
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (colour >> (8 * byte)) & 0xFF;
      hash *= 0x100000001b3u;
    }
  return hash;
}

const TDeepFingerprint Fingerprints[] = {
    // Around the seahorse valley: counts near 9000, most pixels decided after a rebase.
    {"seahorse_1e20", "-0.743643887037158704752191506114774", "0.131825904205311970493132056385139",
     "1e-20", 8, 6, 20000, 0xc1650d525837b465u},
    // Filaments ending at i, pixel (8.3, 5.8) of 16 x 12 on i.
    {"filament_1e50", "-5.1875e-51", "0.999999999999999999999999999999999999999999999999996375",
     "1e-50", 16, 12, 2000, 0xe7d5d410ef9b85adu},
    // The antenna's tip: -2 on pixel (8, 6); sums of squares near 4, left to MPFR.
    {"tip_1e50", "-2.000000000000000000000000000000000000000000000000005", "-3.75e-51", "1e-50", 16,
     12, 1000, 0x25ec258a0add9b2fu},
    // Filaments at i again, pixel (4.3, 2.8) of 8 x 6 on i, past the double's exponent.
    {"filament_1e300", "-5.375e-301", "0." + std::string(300, '9') + "65", "1e-300", 8, 6, 2000,
     0xb9c0f8e4080072cdu},
};

class DeepFingerprint : public testing::TestWithParam<TDeepFingerprint> {};

TEST_P(DeepFingerprint, EngineEqualsTheDefinitionWhoseColoursMatchX86) {
  const TDeepFingerprint& f = GetParam();
  TDeepView view;
  view.X = f.X, view.Y = f.Y, view.Side = f.Side;
  view.Width = f.Width, view.Height = f.Height, view.Limit = f.Limit;
  view.Precision = static_cast<std::int32_t>(
      DefaultPrecision(f.X, f.Y, f.Side, f.Width, f.Height).value_or(MinPrecision));
  const std::vector<TColourValue> expected = DeepOraclePicture(view);
  ASSERT_GE(std::set<TColourValue>(expected.begin(), expected.end()).size(), 4u)
      << "the view no longer shows escapes at varied counts";
  EXPECT_EQ(Fnv1a(expected), f.Fnv)
      << "the definition's colours differ from x86-64's: 0x" << std::hex << Fnv1a(expected);
  const std::unique_ptr<TDeepPicture> picture = TDeepPicture::Prepare(view);
  ASSERT_NE(picture, nullptr);
  std::vector<TColourValue> column(view.Height);
  const std::atomic<bool> stop{false};
  int differing = 0;
  for (std::int32_t c = 0; c < view.Width; ++c) {
    ASSERT_TRUE(picture->Paint(c, 0, view.Height, column.data(), stop));
    for (std::int32_t r = 0; r < view.Height; ++r)
      if (column[r] != expected[std::size_t(r) * view.Width + c] && ++differing <= 5)
        ADD_FAILURE() << "pixel (" << c << ", " << r << ") is 0x" << std::hex << column[r]
                      << ", the definition gives 0x" << expected[std::size_t(r) * view.Width + c];
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, DeepFingerprint, testing::ValuesIn(Fingerprints),
                         [](const testing::TestParamInfo<TDeepFingerprint>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace
