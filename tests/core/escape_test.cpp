// The escape-time iteration of one point and the palette of escape counts.
#include "core/escape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace {

TColourValue Rgb(int Red, int Green, int Blue) {
  return static_cast<TColourValue>(Red + 256 * Green + 65536 * Blue);
}

int RedOf(TColourValue Colour) {
  return static_cast<int>(Colour & 0xFF);
}
int GreenOf(TColourValue Colour) {
  return static_cast<int>((Colour >> 8) & 0xFF);
}
int BlueOf(TColourValue Colour) {
  return static_cast<int>((Colour >> 16) & 0xFF);
}

TEST(PaletteColour, SelectedRows) {
  struct Row {
    std::int32_t Count;
    int Red, Green, Blue;
    TColourValue Value;
  };
  const Row rows[] = {
      {2, 152, 204, 206, 0x00CECC98},    {3, 153, 206, 209, 0x00D1CE99},
      {4, 154, 208, 212, 0x00D4D09A},    {6, 156, 212, 218, 0x00DAD49C},
      {10, 160, 220, 230, 0x00E6DCA0},   {24, 174, 248, 72, 0x0048F8AE},
      {25, 175, 50, 75, 0x004B32AF},     {27, 177, 54, 81, 0x005136B1},
      {50, 200, 100, 150, 0x009664C8},   {99, 249, 198, 97, 0x0061C6F9},
      {100, 50, 200, 100, 0x0064C832},   {125, 75, 50, 175, 0x00AF324B},
      {150, 100, 100, 50, 0x00326464},   {199, 149, 198, 197, 0x00C5C695},
      {200, 150, 200, 200, 0x00C8C896},  {202, 152, 204, 206, 0x00CECC98},
      {1000, 150, 200, 200, 0x00C8C896},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Count);
    const TColourValue colour = PaletteColour(row.Count);
    EXPECT_EQ(colour, row.Value);
    // The channels are given apart from the packed value, so this also pins the byte order
    // 0x00BBGGRR: red in the low byte.
    EXPECT_EQ(RedOf(colour), row.Red);
    EXPECT_EQ(GreenOf(colour), row.Green);
    EXPECT_EQ(BlueOf(colour), row.Blue);
  }
}

// Every count of one period against the piecewise form of each channel in r = count mod 200.
TEST(PaletteColour, ChannelsFollowPiecewiseForm) {
  for (int r = 0; r < 200; ++r) {
    const int red = r < 100 ? r + 150 : r - 50;
    const int green = r < 25 ? 2 * r + 200 : r < 125 ? 2 * r : 2 * r - 200;
    const int blue = r < 17 ? 3 * r + 200 : r < 84 ? 3 * r : r < 150 ? 3 * r - 200 : 3 * r - 400;
    EXPECT_EQ(PaletteColour(r), Rgb(red, green, blue)) << "r = " << r;
  }
}

TEST(PaletteColour, PeriodProperties) {
  std::set<TColourValue> colours;
  int redSeen[256] = {};
  int greenSeen[256] = {};
  int blueSeen[256] = {};
  for (std::int32_t j = 0; j < 200; ++j) {
    const TColourValue colour = PaletteColour(j);
    EXPECT_EQ(colour >> 24, 0u) << j;
    colours.insert(colour);
    ++redSeen[RedOf(colour)];
    ++greenSeen[GreenOf(colour)];
    ++blueSeen[BlueOf(colour)];
    for (std::int32_t k = j + 200; k < 5000; k += 200) {
      ASSERT_EQ(PaletteColour(k), colour) << j << " and " << k;
    }
  }
  EXPECT_EQ(colours.size(), 200u);
  for (int v = 0; v < 256; ++v) {
    const bool inRange = v >= 50 && v <= 249;
    EXPECT_EQ(redSeen[v], inRange ? 1 : 0) << "red " << v;
    EXPECT_EQ(blueSeen[v], inRange ? 1 : 0) << "blue " << v;
    EXPECT_EQ(greenSeen[v], inRange && v % 2 == 0 ? 2 : 0) << "green " << v;
  }
}

// Near the top of the 32-bit range the sums count + 100 and red + count would wrap in 32 bits;
// the palette must still depend on count mod 200 alone.
TEST(PaletteColour, StaysPeriodicUpToInt32Max) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t j = top - 399;; ++j) {
    const TColourValue colour = PaletteColour(j);
    EXPECT_EQ(colour, PaletteColour(j % 200)) << j;
    EXPECT_GE(RedOf(colour), 50) << j;
    EXPECT_GE(GreenOf(colour), 50) << j;
    EXPECT_GE(BlueOf(colour), 50) << j;
    if (j == top) break;
  }
  EXPECT_EQ(PaletteColour(top), Rgb(197, 94, 141));  // top mod 200 = 47
}

TEST(EscapeCount, EdgeCases) {
  struct Case {
    double X, Y;
    std::int32_t Limit;
    std::int32_t Count;
    bool Escaped;
  };
  constexpr std::int32_t minLimit = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {
      // No pass runs for a limit of 0 or below.
      {-2.5, 2.0, 0, 0, false},
      {-2.5, 2.0, -5, 0, false},
      {-2.5, 2.0, minLimit, 0, false},
      // The only pass of limit 1 tests z0 = 0.
      {-2.5, 2.0, 1, 1, false},
      {-2.5, 2.0, 2, 2, true},
      {-2.5, 2.0, 1000, 2, true},
      // |z5|^2 is about 12.6: the escape found on the pass that reaches the limit counts.
      {0.5, 0.5, 2, 2, false},
      {0.5, 0.5, 5, 5, false},
      {0.5, 0.5, 6, 6, true},
      {0.5, 0.5, 1000, 6, true},
      // A squared modulus of exactly 4 escapes, although the orbit of -2 stays bounded.
      {-2.0, 0.0, 2, 2, true},
      {2.0, 0.0, 2, 2, true},
      {0.0, 2.0, 2, 2, true},
      {0.0, -2.0, 2, 2, true},
      {-2.0, 0.0, 1000, 2, true},
      // One ulp either side of -2 on the real axis: outside escapes at once, inside never.
      {-2.0000000000000004, 0.0, 1000, 2, true},
      {-1.9999999999999998, 0.0, 1000, 1000, false},
      {0.0, 0.0, 1000, 1000, false},
      {0.25, 0.0, 1000, 1000, false},
      {-0.75, 0.125, 26, 26, false},
      {-0.75, 0.125, 27, 27, true},
      {-0.75, 0.125, 1000, 27, true},
      // Counts that double-precision iteration gets wrong (70 and 401).
      {-1.94, 4.163336342344337e-17, 1000, 72, true},
      {-0.5499999999999999, 0.55, 1000, 455, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.X << ", " << c.Y << ") limit " << c.Limit);
    const TEscape e = EscapeCount(c.X, c.Y, c.Limit);
    EXPECT_EQ(e.Count, c.Count);
    EXPECT_EQ(e.Escaped, c.Escaped);
    EXPECT_EQ(PixelColour(c.X, c.Y, c.Limit), c.Escaped ? PaletteColour(c.Count) : 0u);
  }
}

TEST(PixelColour, ColoursFromTheTable) {
  EXPECT_EQ(PixelColour(-2.5, 2.0, 2), 0x00CECC98u);
  EXPECT_EQ(PixelColour(0.5, 0.5, 6), 0x00DAD49Cu);
  EXPECT_EQ(PixelColour(-0.75, 0.125, 1000), 0x005136B1u);
  EXPECT_EQ(PixelColour(0.5, 0.5, 5), 0u);
}

// A higher limit only colours black points, with counts above the old limit.
TEST(EscapeCount, RaisingTheLimitKeepsColouredPoints) {
  const std::int32_t limits[] = {2, 3, 10, 27, 100, 500};
  for (int i = 0; i <= 24; ++i) {
    for (int k = 0; k <= 24; ++k) {
      const double x = -2.5 + 0.16 * i;
      const double y = -2.0 + 0.16 * k;
      for (std::size_t n = 0; n + 1 < std::size(limits); ++n) {
        const TEscape low = EscapeCount(x, y, limits[n]);
        const TEscape high = EscapeCount(x, y, limits[n + 1]);
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ") limits " << limits[n]
                                        << " and " << limits[n + 1]);
        if (low.Escaped) {
          EXPECT_TRUE(high.Escaped);
          EXPECT_EQ(high.Count, low.Count);
        } else {
          EXPECT_EQ(low.Count, limits[n]);
          EXPECT_GT(high.Count, limits[n]);
        }
      }
    }
  }
}

}  // namespace
