/*
 * Builds the reference picture from PixelColour in column-major order and compares two such
 * pictures, counting the pixels that differ and naming the first one.
 */
#include "tests/support/picture_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "core/render_engine.h"

std::vector<TColourValue> OraclePicture(const TRegion& Region, std::int32_t Limit,
                                        std::int32_t Pixels) {
  std::vector<TColourValue> picture(std::size_t(Pixels) * std::size_t(Pixels));
  for (std::int32_t c = 0; c < Pixels; ++c) {
    const double x = PlaneX(Region, c, Pixels);
    for (std::int32_t r = 0; r < Pixels; ++r) {
      // Column-major: with Pixels 4, column 1 and row 2 land at index 6.
      picture[std::size_t(c) * std::size_t(Pixels) + std::size_t(r)] =
          PixelColour(x, PlaneY(Region, r, Pixels), Limit);
    }
  }
  return picture;
}

void ExpectSamePicture(const std::vector<TColourValue>& Expected,
                       const std::vector<TColourValue>& Actual, const std::string& What,
                       std::int32_t Pixels) {
  // ASSERT returns from the function on a mismatch, so the loop never reads past the end of either
  // picture.
  ASSERT_EQ(Expected.size(), std::size_t(Pixels) * std::size_t(Pixels)) << What;
  ASSERT_EQ(Expected.size(), Actual.size()) << What;
  std::size_t differing = 0;
  std::string first;
  for (std::size_t i = 0; i < Expected.size(); ++i) {
    if (Expected[i] == Actual[i]) continue;
    if (differing++ == 0) {
      // The index is decoded back the same way: 6 / 4 gives column 1, and 6 % 4 gives row 2.
      first = "column " + std::to_string(i / std::size_t(Pixels)) + ", row " +
              std::to_string(i % std::size_t(Pixels));
    }
  }
  EXPECT_EQ(differing, 0u) << What << ": first difference at " << first;
}
