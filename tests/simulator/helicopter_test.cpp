#include "simulator/helicopter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulator/sim_state.h"
#include "tests/support/world_fixture.h"

namespace {

class HelicopterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFreshSimulation();
    CreateHeliGeom();
  }
  void TearDown() override { EndSimulation(); }

  // One move from the given pose; returns what it printed.
  std::string Move(int mode, double x, double y, double z, double theta) {
    sim.FlightMode = mode;
    sim.helipos[0] = x;
    sim.helipos[1] = y;
    sim.helipos[2] = z;
    sim.helitheta = theta;
    testing::internal::CaptureStdout();
    MoveHelicopter(T);
    return testing::internal::GetCapturedStdout();
  }

  double T[16];
};

TEST_F(HelicopterTest, EachModeMovesThePoseByItsStep) {
  const double half = 3.14159265358979;
  const struct {
    int mode;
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
    EXPECT_NEAR(sim.helitheta, c.expectedTheta, 1e-12);
    EXPECT_NEAR(sim.helipos[0], c.x, 1e-12);
    EXPECT_NEAR(sim.helipos[1], c.y, 1e-12);
    EXPECT_EQ(sim.helipos[2], c.z);
    const dReal* sphere = dGeomGetPosition(sim.heligeom);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sphere[k], sim.helipos[k]);
    // T is the transform of the new pose.
    EXPECT_EQ(T[3], sim.helipos[0]);
    EXPECT_EQ(T[11], sim.helipos[2]);
    EXPECT_NEAR(T[0], std::cos(sim.helitheta), 1e-12);
    EXPECT_NEAR(T[4], std::sin(sim.helitheta), 1e-12);
    EXPECT_EQ(T[15], 1.0);
  }
}

TEST_F(HelicopterTest, PrintsThePoseLineEveryStep) {
  EXPECT_EQ(Move(kHover, 0, 0, 4.5, 0.01), "helitheta = 0.010000, helipos=(0.000000, 0.000000, 4.500000)\n");
  EXPECT_EQ(Move(kTurnLeft, 0, 0, 4.5, 3.01),
            "helitheta = -2.973185, helipos=(-0.985853, -0.167612, 4.500000)\n");
}

TEST(FlightModeForKeyTest, OnlyTheSevenKeysSelectAMode) {
  const struct {
    int key, mode;
  } cases[] = {{'x', 0}, {'.', 1}, {'/', 2}, {'m', 3}, {',', 4}, {'c', 5}, {'v', 6},
               {'X', -1}, {'M', -1}, {'C', -1}, {'V', -1}, {' ', -1}, {'a', -1}};
  for (const auto& c : cases) EXPECT_EQ(FlightModeForKey(c.key), c.mode) << static_cast<char>(c.key);
}

}  // namespace
