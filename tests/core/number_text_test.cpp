// The text form of plane numbers and the magnification.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(NumberText, Examples) {
  struct Case {
    double Value;
    const char* Text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {-2.0, "-2"},
      {150.0, "150"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      // Fifteen digits round away the excess of PixelStep that the mapping keeps.
      {-0.49999999999999994, "-0.5"},
      {399.99999999999966, "400"},
      {-0.00999999999999997, "-0.00999999999999997"},
      {4.163336342344337e-17, "4.16333634234434E-17"},
      // The 18-digit form 1.00000000000208500 rounds half up at 15 digits; rounding the exact
      // value 1.0000000000020849988... to 15 digits at once would give ...208.
      {1.000000000002085, "1.00000000000209"},
      {-1.000000000002085, "-1.00000000000209"},
      // Exactly 1.00000000000015498713...: 18 digits end in ...15499 and round down, where a
      // 17-digit form ...1550 would round up.
      {1.000000000000155, "1.00000000000015"},
      // Fixed notation runs from 0.0001 up to, but not including, 10^15.
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {9.99999999999994e-05, "9.99999999999994E-5"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      // A carry out of the fifteenth digit adds a digit and may change the notation.
      {999999999999999.9, "1E15"},
      {9.999999999999999e-05, "0.0001"},
      {0.0009999999999999998, "0.001"},
      {1.25e20, "1.25E20"},
      {-1.5e-7, "-1.5E-7"},
      {1e100, "1E100"},
      {1e-100, "1E-100"},
      {DBL_MAX, "1.79769313486232E308"},
      {DBL_MIN, "2.2250738585072E-308"},
      // Subnormals show the digits of the value they actually hold.
      {1e-310, "9.99999999999997E-311"},
      {std::nextafter(0.0, 1.0), "4.94065645841247E-324"},
      // Values outside the double range never reach the window, but read safely.
      {HUGE_VAL, "INF"},
      {-HUGE_VAL, "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.Value), c.Text) << "value " << c.Value;
  }
}

TEST(NumberText, DecimalSeparator) {
  EXPECT_EQ(NumberText(-2.5, ","), "-2,5");
  EXPECT_EQ(NumberText(0.0001, ","), "0,0001");
  EXPECT_EQ(NumberText(1.25e20, ","), "1,25E20");
  EXPECT_EQ(NumberText(150.0, ","), "150");
  EXPECT_EQ(NumberText(1e15, ","), "1E15");
}

}  // namespace
