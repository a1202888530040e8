#include "simulator/helicopter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulator/sim_state.h"
#include "tests/support/flight_fixture.h"
#include "world/geom_ids.h"

namespace {

class HelicopterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFreshSimulation();
    sim.world.space = sim.space;
    CreateHeliGeom(&heli, &sim.world);
  }
  void TearDown() override { EndSimulation(); }

  // One move from the given pose.
  void Move(FlightModes mode, double x, double y, double z, double theta) {
    heli.FlightMode = mode;
    heli.helipos[0] = x;
    heli.helipos[1] = y;
    heli.helipos[2] = z;
    heli.helitheta = theta;
    MoveHelicopter(&heli, T);
  }

  Helicopter& heli = sim.helicopter;
  double T[16];
};

TEST_F(HelicopterTest, EachModeMovesThePoseByItsStep) {
  const double half = 3.14159265358979;
  const struct {
    FlightModes mode;
    double theta, x, y, z, expectedTheta;
  } cases[] = {
      {kHover, 0.01, 0, 0, 4.5, 0.01},
      {kForward, 0.01, std::cos(0.01), std::sin(0.01), 4.5, 0.01},
      {kBackward, 0.01, -std::cos(0.01), -std::sin(0.01), 4.5, 0.01},
      {kClimb, 0.01, 0, 0, 5.0, 0.01},
      {kDescend, 0.01, 0, 0, 4.0, 0.01},
      // A left turn past pi wraps, and the forward step follows the new heading.
      {kTurnLeft, 3.01, std::cos(3.31 - 6.28318530717958), std::sin(3.31 - 6.28318530717958), 4.5,
       3.31 - 6.28318530717958},
      {kTurnRight, -3.01, std::cos(-3.31 + 6.28318530717958), std::sin(-3.31 + 6.28318530717958), 4.5,
       -3.31 + 6.28318530717958},
      // Landing exactly on pi is not wrapped.
      {kTurnLeft, half - 0.3, std::cos(half), std::sin(half), 4.5, half},
  };
  for (const auto& c : cases) {
    Move(c.mode, 0, 0, 4.5, c.theta);
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " from heading " + std::to_string(c.theta));
    EXPECT_NEAR(heli.helitheta, c.expectedTheta, 1e-12);
    EXPECT_NEAR(heli.helipos[0], c.x, 1e-12);
    EXPECT_NEAR(heli.helipos[1], c.y, 1e-12);
    EXPECT_EQ(heli.helipos[2], c.z);
    const dReal* sphere = dGeomGetPosition(heli.heligeom);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sphere[k], heli.helipos[k]);
    // T is the transform of the new pose.
    EXPECT_EQ(T[3], heli.helipos[0]);
    EXPECT_EQ(T[11], heli.helipos[2]);
    EXPECT_NEAR(T[0], std::cos(heli.helitheta), 1e-12);
    EXPECT_NEAR(T[4], std::sin(heli.helitheta), 1e-12);
    EXPECT_EQ(T[15], 1.0);
  }
}

TEST_F(HelicopterTest, MovesPrintNothingAndTheTurnLandsWhereThePoseLineSays) {
  testing::internal::CaptureStdout();
  Move(kTurnLeft, 0, 0, 4.5, 3.01);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  char line[96];
  std::snprintf(line, sizeof line, "%f (%f, %f, %f)", heli.helitheta, heli.helipos[0], heli.helipos[1], heli.helipos[2]);
  EXPECT_STREQ(line, "-2.973185 (-0.985853, -0.167612, 4.500000)");
}

TEST_F(HelicopterTest, ModeTableIsBuiltFromTheStepSizes) {
  // Each mode's row is what one move of it does from the start pose along +x (heading 0).
  for (int mode = 0; mode < kFlightModeCount; ++mode) {
    Move(static_cast<FlightModes>(mode), 0, 0, 4.5, 0.0);
    SCOPED_TRACE("mode " + std::to_string(mode));
    EXPECT_NEAR(heli.helipos[0], ModeMotion[mode][0] * std::cos(heli.helitheta), 1e-12);
    EXPECT_EQ(heli.helipos[2] - 4.5, ModeMotion[mode][2]);
    EXPECT_EQ(heli.helitheta, ModeMotion[mode][3]);
  }
}

TEST_F(HelicopterTest, SphereTakesTheIdentifierAfterTheWorlds) {
  EXPECT_EQ(GeomId(sim.world, heli.heligeom), 1);  // an empty world: the sphere is its first geom
  EXPECT_EQ(dGeomGetCategoryBits(heli.heligeom), kHelicopterBits);
  EXPECT_EQ(dGeomSphereGetRadius(heli.heligeom), 0.3);
}

TEST(FlightModeForKeyTest, OnlyTheSevenKeysSelectAMode) {
  const struct {
    int key, mode;
  } cases[] = {{'x', 0}, {'.', 1}, {'/', 2}, {'m', 3}, {',', 4}, {'c', 5}, {'v', 6},
               {'X', -1}, {'M', -1}, {'C', -1}, {'V', -1}, {' ', -1}, {'a', -1}};
  for (const auto& c : cases) {
    const std::optional<FlightModes> mode = FlightModeForKey(c.key);
    EXPECT_EQ(mode ? static_cast<int>(*mode) : -1, c.mode) << static_cast<char>(c.key);
  }
}

}  // namespace
