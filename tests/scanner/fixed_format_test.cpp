/*
 * Checks AppendFixed6 against snprintf's "%f" byte for byte, and AppendInt against "%d". The
 * values cover signed zeros, infinities, NaN and extremes, random values across twenty-five
 * decimal magnitudes, exact halfway points at the sixth decimal, and the neighbouring doubles of
 * those points.
 */
#include "scanner/fixed_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// AppendFixed6 returns the position after its last character, and the terminator is written there.
std::string Fixed(double v) {
  // Enough room for -DBL_MAX, whose "%f" text has 309 integer digits plus a sign, a point and six
  // decimals.
  char text[400];
  *AppendFixed6(text, v) = '\0';
  return text;
}

std::string Printf(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

TEST(FixedFormatTest, MatchesPrintfOnEdgeValues) {
  const double values[] = {0.0, -0.0, -1.9e-16, 1e-7, -4e-7, 5e-7, -5e-7, 0.0000005, 0.0000015, 0.0000025,
                           1.5707963267948966, -1.5707963267948966, 6.195918844579895, 16.0, 2.5e-6,
                           0.1234565, 999999.9999995, 1e21, -1e300, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::nan(""), -std::nan("")};
  for (double v : values) EXPECT_EQ(Fixed(v), Printf(v)) << "value " << v;
  // Pins the text itself: a tiny negative keeps its minus sign after rounding to zero.
  EXPECT_EQ(Fixed(-1.9e-16), "-0.000000");
}

TEST(FixedFormatTest, MatchesPrintfOnManyValuesOfEveryMagnitude) {
  std::mt19937_64 generator(12345);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int k = 0; k < 200000; ++k) {
    // ldexp by 0 leaves the mantissa as it is; for example 0.5 with exponent -3 gives 0.0005,
    // printed as 0.000500.
    const double v = std::ldexp(mantissa(generator), 0) * std::pow(10.0, exponent(generator));
    ASSERT_EQ(Fixed(v), Printf(v)) << "value " << v;
  }
  // Halfway cases at the sixth decimal, where rounding direction shows.
  for (int k = 0; k < 100000; ++k) {
    // k = 2 gives 2.5e-6, which no double holds exactly, so the rounding direction depends on the
    // stored value's exact binary digits.
    const double v = (k + 0.5) / 1e6;
    ASSERT_EQ(Fixed(v), Printf(v)) << "value " << v;
    ASSERT_EQ(Fixed(-v), Printf(-v)) << "value " << -v;
  }
}

// The logs' ranges and coordinates: every value near a rounding boundary of the sixth decimal (a
// half millionth, and the neighbouring doubles on either side) and many plain ones.
TEST(FixedFormatTest, MatchesPrintfAtAndBesideEveryRoundingBoundaryOfSmallValues) {
  std::mt19937_64 generator(2026);
  std::uniform_real_distribution<double> range(0.0, 16.0);
  std::uniform_real_distribution<double> coordinate(-99999.0, 99999.0);
  for (int k = 0; k < 200000; ++k) {
    const double r = range(generator);
    const double c = coordinate(generator);
    ASSERT_EQ(Fixed(r), Printf(r)) << "value " << r;
    ASSERT_EQ(Fixed(c), Printf(c)) << "value " << c;
    // The halfway point of r's sixth-decimal interval: r = 3.1415926 gives floor 3141592 and half
    // 3.1415925.
    const double half = (std::floor(r * 1e6) + 0.5) / 1e6;
    for (double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 100.0),
                     std::nextafter(std::nextafter(half, 0.0), 0.0), std::nextafter(std::nextafter(half, 100.0), 100.0)}) {
      ASSERT_EQ(Fixed(v), Printf(v)) << "value " << v;
      ASSERT_EQ(Fixed(-v), Printf(-v)) << "value " << -v;
    }
  }
  // Values whose rounding may carry across several digits, such as 99999.9999995 toward
  // 100000.000000.
  for (double v : {99999.9999995, 99999.999999, 1e5, -1e5, 0.5e-6, 1.5e-6, 123.0000005, 7.9999995})
    EXPECT_EQ(Fixed(v), Printf(v)) << "value " << v;
}

TEST(FixedFormatTest, IntegersMatchPrintf) {
  for (int v : {0, 1, -1, 352, 2591, INT_MAX, INT_MIN}) {
    // INT_MIN needs eleven characters plus a terminator, well within 16.
    char text[16], expected[16];
    *AppendInt(text, v) = '\0';
    std::snprintf(expected, sizeof expected, "%d", v);
    EXPECT_STREQ(text, expected);
  }
}

}  // namespace
