// A zoom film's frames: sides at a constant rate from 4 to the target's, every frame centred on
// the target's centre (for a picture of any shape), limits that grow geometrically, the last frame
// the target itself; and the frame number's placeholder in the file name.
#include "cli/film.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/test_names.h"

namespace {

struct TFramesCase {
  const char* Name;
  TFilm Film;
  std::vector<TFilmFrame> Frames;  // all of them, frame 0 first
};

// Targets whose frames are exact in binary, so that every double can be written down.
const TFramesCase FramesCases[] = {
    {"one_frame_is_the_target",
     {{-0.748, 0.095, 0.006}, 1, 300, 5000, 400, 400},
     {{{-0.748, 0.095, 0.006}, 5000}}},
    {"halving_sides_centred",
     {{-1, 0.5, 0.25}, 5, 1000, 1000, 400, 400},
     {{{-2.875, -1.375, 4}, 1000},
      {{-1.875, -0.375, 2}, 1000},
      {{-1.375, 0.125, 1}, 1000},
      {{-1.125, 0.375, 0.5}, 1000},
      {{-1, 0.5, 0.25}, 1000}}},
    {"limit_grows_geometrically_and_rounds",
     {{-1, 0.5, 0.25}, 5, 100, 10000, 400, 400},
     {{{-2.875, -1.375, 4}, 100},
      {{-1.875, -0.375, 2}, 316},
      {{-1.375, 0.125, 1}, 1000},
      {{-1.125, 0.375, 0.5}, 3162},
      {{-1, 0.5, 0.25}, 10000}}},
    {"limit_may_shrink",
     {{-1, 0.5, 0.25}, 3, 10000, 100, 400, 400},
     {{{-2.875, -1.375, 4}, 10000}, {{-1.375, 0.125, 1}, 1000}, {{-1, 0.5, 0.25}, 100}}},
    // 8 x 4 pixels: the view is half as high as wide, its centre half the side above Y / 2.
    {"wide_picture_centred_on_its_own_centre",
     {{0, 0, 2}, 3, 1000, 1000, 8, 4},
     {{{-1, -0.5, 4}, 1000},
      {{-0.414213562373095, -0.20710678118654752, 2.82842712474619}, 1000},
      {{0, 0, 2}, 1000}}},
    {"tall_picture",
     {{0, 0, 1}, 2, 1000, 1000, 2, 6},
     {{{-1.5, -4.5, 4}, 1000}, {{0, 0, 1}, 1000}}},
    {"target_wider_than_four_zooms_out",
     {{-8, -8, 16}, 3, 1000, 1000, 400, 400},
     {{{-2, -2, 4}, 1000}, {{-4, -4, 8}, 1000}, {{-8, -8, 16}, 1000}}},
};

class FilmFramesTest : public ::testing::TestWithParam<TFramesCase> {};

TEST_P(FilmFramesTest, EveryFrame) {
  const TFramesCase& c = GetParam();
  ASSERT_EQ(int(c.Frames.size()), c.Film.Frames);
  for (std::int32_t k = 0; k < c.Film.Frames; ++k) {
    const TFilmFrame frame = FilmFrame(c.Film, k);
    const TFilmFrame& expected = c.Frames[std::size_t(k)];
    // Exact where the case is exact; the square-root case to the double's last digit written.
    const double slack = std::abs(expected.Region.Size) * 1e-15;
    EXPECT_NEAR(frame.Region.X, expected.Region.X, slack) << "frame " << k;
    EXPECT_NEAR(frame.Region.Y, expected.Region.Y, slack) << "frame " << k;
    EXPECT_NEAR(frame.Region.Size, expected.Region.Size, slack) << "frame " << k;
    if (expected.Region.Size == std::exp2(std::round(std::log2(expected.Region.Size)))) {
      EXPECT_EQ(frame.Region.X, expected.Region.X) << "frame " << k;
      EXPECT_EQ(frame.Region.Y, expected.Region.Y) << "frame " << k;
      EXPECT_EQ(frame.Region.Size, expected.Region.Size) << "frame " << k;
    }
    EXPECT_EQ(frame.Limit, expected.Limit) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilmFramesTest, ::testing::ValuesIn(FramesCases), CaseName());

// A deep film: each side is the one before times the same factor, every frame's centre is the
// target's, and the last frame is the target bit for bit although the formula would round it.
TEST(FilmFrames, DeepFilmZoomsAtAConstantRateAboutTheTargetsCentre) {
  const TFilm film{{-0.74540000000001, 0.11300000000001, 3e-13}, 300, 1000, 20000, 1920, 1080};
  const double factor = std::pow(3e-13 / 4, 1.0 / 299);
  const double centreX = film.Target.X + film.Target.Size / 2;
  const double centreY = film.Target.Y + film.Target.Size * 1080 / 1920 / 2;
  TFilmFrame before = FilmFrame(film, 0);
  EXPECT_EQ(before.Region.Size, 4);
  EXPECT_EQ(before.Limit, 1000);
  for (std::int32_t k = 1; k < film.Frames; ++k) {
    const TFilmFrame frame = FilmFrame(film, k);
    EXPECT_NEAR(frame.Region.Size / before.Region.Size, factor, 1e-13) << "frame " << k;
    const double ulpish = 4e-16;  // the centre's own rounding, in doubles near 0.75
    EXPECT_NEAR(frame.Region.X + frame.Region.Size / 2, centreX, ulpish + frame.Region.Size * 1e-16)
        << "frame " << k;
    EXPECT_NEAR(frame.Region.Y + frame.Region.Size * 1080 / 1920 / 2, centreY,
                ulpish + frame.Region.Size * 1e-16)
        << "frame " << k;
    EXPECT_GE(frame.Limit, before.Limit) << "frame " << k;
    before = frame;
  }
  EXPECT_EQ(before.Region.X, film.Target.X);
  EXPECT_EQ(before.Region.Y, film.Target.Y);
  EXPECT_EQ(before.Region.Size, film.Target.Size);
  EXPECT_EQ(before.Limit, 20000);
}

struct TPatternCase {
  const char* Name;
  const char* Text;
  bool Valid;
  const char* Frame7;  // the name of frame 7
  const char* Frame123456;
};

const TPatternCase PatternCases[] = {
    {"five_digits", "frames/zoom-%05d.png", true, "frames/zoom-00007.png",
     "frames/zoom-123456.png"},
    {"plain", "%d.bmp", true, "7.bmp", "123456.bmp"},
    {"one_digit", "a%01d.png", true, "a7.png", "a123456.png"},
    {"twelve_digits", "z%012d.PNG", true, "z000000000007.PNG", "z000000123456.PNG"},
    {"in_a_folder_name", "take-%02d/f.png", true, "take-07/f.png", "take-123456/f.png"},
    {"none", "zoom.png", false, "", ""},
    {"two", "zoom-%05d-%05d.png", false, "", ""},
    {"percent_sign_too", "100%-%d.png", false, "", ""},
    {"escaped_percent", "%%d.png", false, "", ""},
    {"blank_padded", "%5d.png", false, "", ""},
    {"zero_width", "%0d.png", false, "", ""},
    {"leading_zero_twice", "%005d.png", false, "", ""},
    {"three_digit_width", "%0100d.png", false, "", ""},
    {"string", "%s.png", false, "", ""},
    {"long", "%ld.png", false, "", ""},
    {"unsigned", "%u.png", false, "", ""},
    {"at_the_end", "zoom.png%", false, "", ""},
};

class FramePatternTest : public ::testing::TestWithParam<TPatternCase> {};

TEST_P(FramePatternTest, ReadsOnePlaceholder) {
  const TPatternCase& c = GetParam();
  const std::optional<TFramePattern> pattern = ReadFramePattern(c.Text);
  ASSERT_EQ(pattern.has_value(), c.Valid);
  if (!pattern) return;
  EXPECT_EQ(FrameFileName(*pattern, 7), c.Frame7);
  EXPECT_EQ(FrameFileName(*pattern, 123456), c.Frame123456);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePatternTest, ::testing::ValuesIn(PatternCases), CaseName());

}  // namespace

namespace {
// A film at 24 x 16 pixels down to a side of 1e-17 in 20 frames: frame k's side is
// 4 * (1e-17 / 4)^(k / 19), and near x = 0.74 doubles lie 2^-53 (1.1e-16) apart. Frame 16's
// pixels step by 2.5e-16, 2.3 such spacings, so its doubles tell them apart; frame 17's step by
// 3.0e-17, 0.27 of one, so frames 17 to 19 are deep (worked out apart from the program).
const TFilm DeepFilm{{-0.743643887037151, 0.131825904205330, 1e-17}, 20, 200, 400, 24, 16};
const TDeepNumbers DeepTarget{"-0.743643887037151", "0.131825904205330", "1e-17", 0};

// A text read at 512 bits.
struct TExact {
  explicit TExact(const std::string& Text) {
    mpfr_init2(Value, 512);
    EXPECT_EQ(mpfr_set_str(Value, Text.c_str(), 10, MPFR_RNDN), 0) << Text;
  }
  ~TExact() { mpfr_clear(Value); }
  mpfr_t Value;
};

// (A - B) / Scale as a double, at 512 bits.
double Scaled(const mpfr_t A, const mpfr_t B, const mpfr_t Scale) {
  mpfr_t d;
  mpfr_init2(d, 512);
  mpfr_sub(d, A, B, MPFR_RNDN);
  mpfr_div(d, d, Scale, MPFR_RNDN);
  const double value = mpfr_get_d(d, MPFR_RNDN);
  mpfr_clear(d);
  return value;
}

TEST(FilmPicture, FramesAboveTheWallAreTodaysAndBelowItDeep) {
  for (std::int32_t k = 0; k < DeepFilm.Frames; ++k) {
    SCOPED_TRACE(k);
    const TFilmFrame frame = FilmPicture(DeepFilm, DeepTarget, k);
    const TFilmFrame today = FilmFrame(DeepFilm, k);
    EXPECT_EQ(frame.Limit, today.Limit);
    ASSERT_EQ(frame.Deep.has_value(), k >= 17);
    if (!frame.Deep) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(frame.Region.X),
                std::bit_cast<std::uint64_t>(today.Region.X));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(frame.Region.Y),
                std::bit_cast<std::uint64_t>(today.Region.Y));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(frame.Region.Size),
                std::bit_cast<std::uint64_t>(today.Region.Size));
    }
  }
  // The last frame is the target's texts as given; its precision the default: log2(24 / 1e-17)
  // = 60.9, so 61 + 32 bits, rounded up to 128.
  const TFilmFrame last = FilmPicture(DeepFilm, DeepTarget, 19);
  ASSERT_TRUE(last.Deep);
  EXPECT_EQ(*last.Deep, (TDeepNumbers{"-0.743643887037151", "0.131825904205330", "1e-17", 128}));
}

// Deep frames lie where the formulas put them, to far below a pixel: centred on the target's
// centre, each side the one before times (1e-17 / 4)^(1/19).
TEST(FilmPicture, DeepFramesAreTheFormulasExactly) {
  const TExact x(DeepTarget.X), y(DeepTarget.Y), side(DeepTarget.Side);
  const double ratio = std::pow(1e-17 / 4, 1.0 / 19);
  std::optional<TDeepNumbers> before;
  for (std::int32_t k = 16; k < DeepFilm.Frames; ++k) {
    SCOPED_TRACE(k);
    const TFilmFrame frame =
        FilmPicture(DeepFilm, TDeepNumbers{DeepTarget.X, DeepTarget.Y, DeepTarget.Side, 192}, k);
    ASSERT_TRUE(frame.Deep);
    EXPECT_EQ(frame.Deep->Precision, 192);
    const TExact fx(frame.Deep->X), fy(frame.Deep->Y), fside(frame.Deep->Side);
    // The centres' difference, in pixels of the frame: x + side / 2 against X + SIDE / 2, and
    // y + side * H / W / 2 against Y + SIDE * H / W / 2.
    mpfr_t centre, target, pixel;
    mpfr_inits2(512, centre, target, pixel, static_cast<mpfr_ptr>(nullptr));
    mpfr_div_ui(pixel, fside.Value, 24, MPFR_RNDN);
    mpfr_div_ui(centre, fside.Value, 2, MPFR_RNDN);
    mpfr_add(centre, centre, fx.Value, MPFR_RNDN);
    mpfr_div_ui(target, side.Value, 2, MPFR_RNDN);
    mpfr_add(target, target, x.Value, MPFR_RNDN);
    EXPECT_LT(std::abs(Scaled(centre, target, pixel)), 1e-20);
    mpfr_mul_ui(centre, fside.Value, 16, MPFR_RNDN);
    mpfr_div_ui(centre, centre, 48, MPFR_RNDN);
    mpfr_add(centre, centre, fy.Value, MPFR_RNDN);
    mpfr_mul_ui(target, side.Value, 16, MPFR_RNDN);
    mpfr_div_ui(target, target, 48, MPFR_RNDN);
    mpfr_add(target, target, y.Value, MPFR_RNDN);
    EXPECT_LT(std::abs(Scaled(centre, target, pixel)), 1e-20);
    if (before) {
      const TExact previous(before->Side);
      mpfr_div(centre, fside.Value, previous.Value, MPFR_RNDN);
      EXPECT_NEAR(mpfr_get_d(centre, MPFR_RNDN), ratio, 1e-15);
    }
    mpfr_clears(centre, target, pixel, static_cast<mpfr_ptr>(nullptr));
    before = frame.Deep;
  }
}

// With a precision given every frame is deep at it, the first too.
TEST(FilmPicture, APrecisionMakesEveryFrameDeep) {
  const TFilm film{{-1, 0.5, 0.25}, 5, 1000, 1000, 400, 400};
  for (std::int32_t k = 0; k < film.Frames; ++k) {
    SCOPED_TRACE(k);
    const TFilmFrame frame = FilmPicture(film, {"-1", "0.5", "0.25", 64}, k);
    ASSERT_TRUE(frame.Deep);
    EXPECT_EQ(frame.Deep->Precision, 64);
  }
  // Frame 0 is the square of side 4 centred on (-0.875, 0.625), as FilmFrame's doubles say too.
  const TFilmFrame first = FilmPicture(film, {"-1", "0.5", "0.25", 64}, 0);
  EXPECT_EQ(*first.Deep, (TDeepNumbers{"-2.875", "-1.375", "4", 64}));
}
}  // namespace
