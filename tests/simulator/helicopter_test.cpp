/*
 * Checks the helicopter's motion step and sphere geom against the shared simulation state. SetUp
 * starts a fresh simulation, gives the world the simulation's space and only then creates the
 * sphere, so each test begins with that one geom in an otherwise empty world. Move writes a mode
 * and pose into sim.helicopter and calls MoveHelicopter once, which updates the pose, the sphere's
 * position and the 4x4 transform T. FlightModeForKey is checked on its own, outside the fixture.
 */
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
  void Move(FlightMode mode, double x, double y, double z, double theta) {
    heli.flight_mode = mode;
    heli.position[0] = x;
    heli.position[1] = y;
    heli.position[2] = z;
    heli.heading = theta;
    MoveHelicopter(&heli, T);
  }

  Helicopter& heli = sim.helicopter;
  // The checks read T as row-major: T[3] and T[11] are the x and z translation, T[0] and T[4] the
  // cosine and sine of the heading, and T[15] is one.
  double T[16];
};

TEST_F(HelicopterTest, EachModeMovesThePoseByItsStep) {
  const double half = 3.14159265358979;
  // Every case starts at (0, 0, 4.5). For example, a left turn of 0.3 from 3.01 reaches 3.31,
  // which is past pi, so the expected heading is 3.31 − 2π ≈ −2.9732, and x and y are its cosine
  // and sine.
  const struct {
    FlightMode mode;
    double theta, x, y, z, expected_theta;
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
    EXPECT_NEAR(heli.heading, c.expected_theta, 1e-12);
    EXPECT_NEAR(heli.position[0], c.x, 1e-12);
    EXPECT_NEAR(heli.position[1], c.y, 1e-12);
    // Height is compared exactly, because 4.5 plus or minus 0.5 is exact in binary.
    EXPECT_EQ(heli.position[2], c.z);
    const dReal* sphere = dGeomGetPosition(heli.sphere);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sphere[k], heli.position[k]);
    // T is the transform of the new pose.
    EXPECT_EQ(T[3], heli.position[0]);
    EXPECT_EQ(T[11], heli.position[2]);
    EXPECT_NEAR(T[0], std::cos(heli.heading), 1e-12);
    EXPECT_NEAR(T[4], std::sin(heli.heading), 1e-12);
    EXPECT_EQ(T[15], 1.0);
  }
}

TEST_F(HelicopterTest, MovesPrintNothingAndTheTurnLandsWhereThePoseLineSays) {
  testing::internal::CaptureStdout();
  Move(kTurnLeft, 0, 0, 4.5, 3.01);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  char line[96];
  std::snprintf(line, sizeof line, "%f (%f, %f, %f)", heli.heading, heli.position[0], heli.position[1], heli.position[2]);
  // −2.973185 is 3.31 − 2π, and (−0.985853, −0.167612) is its cosine and sine: one unit step along
  // the wrapped heading.
  EXPECT_STREQ(line, "-2.973185 (-0.985853, -0.167612, 4.500000)");
}

TEST_F(HelicopterTest, ModeTableIsBuiltFromTheStepSizes) {
  // Each mode's row is what one move of it does from the start pose along +x (heading 0).
  for (int mode = 0; mode < kFlightModeCount; ++mode) {
    // From heading 0 no single move wraps, so the heading afterwards must equal the table's column
    // 3 as it stands.
    Move(static_cast<FlightMode>(mode), 0, 0, 4.5, 0.0);
    SCOPED_TRACE("mode " + std::to_string(mode));
    EXPECT_NEAR(heli.position[0], kModeMotion[mode][0] * std::cos(heli.heading), 1e-12);
    EXPECT_EQ(heli.position[2] - 4.5, kModeMotion[mode][2]);
    EXPECT_EQ(heli.heading, kModeMotion[mode][3]);
  }
}

TEST_F(HelicopterTest, SphereTakesTheIdentifierAfterTheWorlds) {
  EXPECT_EQ(GeomId(sim.world, heli.sphere), 1);  // an empty world: the sphere is its first geom
  EXPECT_EQ(dGeomGetCategoryBits(heli.sphere), kHelicopterBits);
  // Exact equality holds only if the radius keeps the literal 0.3 unchanged.
  EXPECT_EQ(dGeomSphereGetRadius(heli.sphere), 0.3);
}

TEST(FlightModeForKeyTest, OnlyTheSevenKeysSelectAMode) {
  const struct {
    int key, mode;
  } cases[] = {{'x', 0}, {'.', 1}, {'/', 2}, {'m', 3}, {',', 4}, {'c', 5}, {'v', 6},
               {'X', -1}, {'M', -1}, {'C', -1}, {'V', -1}, {' ', -1}, {'a', -1}};
  // Uppercase letters, the space and any other key give no mode, which is shown as −1.
  for (const auto& c : cases) {
    const std::optional<FlightMode> mode = FlightModeForKey(c.key);
    EXPECT_EQ(mode ? static_cast<int>(*mode) : -1, c.mode) << static_cast<char>(c.key);
  }
}

}  // namespace
