// The LAS writer's choice of scale and offset: every point stored within the format's 32-bit
// numbers, at 0.001 wherever that holds them, at the finest power of ten that does otherwise (with
// a warning), and refused where not even the coarsest scale holds them. Never a wrapped number.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "export/input_error.h"
#include "export/las_writer.h"

namespace {

TEST(LasFrameTest, EveryPointFitsAtTheFinestScaleThatHoldsIt) {
  struct Case {
    const char* name;
    double low, high;  // along x; y and z span [0, 10]
    double scale;      // expected along x; 0 for a refusal
  };
  const Case cases[] = {
      {"a flight over the terrain", -50, 50, 0.001},
      {"a long flight that 0.001 still holds", -2000000, 2000000, 0.001},
      {"one just too long for 0.001", -1, 5000000, 0.01},
      {"one far beyond the terrain at one end", 0, 3e9, 1},
      {"a flight no scale holds", 0, 1e26, 0},
      {"bounds whose middle overflows", -1.7e308, 1.7e308, 0},
  };
  constexpr double kLargestStored = 2147483647.0;
  for (const Case& c : cases) {
    std::string warning;
    const std::array<double, 3> min{c.low, 0, 0}, max{c.high, 10, 10};
    if (c.scale == 0) {
      EXPECT_THROW(ChooseLasFrame(min, max, &warning), ExportError) << c.name;
      continue;
    }
    const LasFrame frame = ChooseLasFrame(min, max, &warning);
    EXPECT_EQ(frame.scale[0], c.scale) << c.name;
    EXPECT_EQ(frame.scale[1], 0.001) << c.name;
    EXPECT_EQ(frame.scale[2], 0.001) << c.name;
    for (int a = 0; a < 3; ++a) {
      // The stored numbers of both ends lie inside the 32-bit range: nothing wraps.
      EXPECT_LE(std::fabs(std::round((min[a] - frame.offset[a]) / frame.scale[a])), kLargestStored) << c.name;
      EXPECT_LE(std::fabs(std::round((max[a] - frame.offset[a]) / frame.scale[a])), kLargestStored) << c.name;
      EXPECT_EQ(frame.offset[a], std::round(frame.offset[a])) << c.name;
    }
    if (c.scale == 0.001) {
      EXPECT_EQ(warning, "") << c.name;
    } else {
      EXPECT_NE(warning.find("points.las: the points reach from"), std::string::npos) << warning;
      EXPECT_NE(warning.find("x is stored at a scale of " + std::string(c.scale == 1 ? "1" : "0.01")),
                std::string::npos)
          << warning;
    }
  }
}

}  // namespace
