#include "simulator/camera.h"

#include <drawstuff/drawstuff.h>
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "tests/support/world_fixture.h"

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { StartFreshSimulation(); }
  void TearDown() override { EndSimulation(); }
};

TEST_F(CameraTest, InitialPoseGivesTheStartLines) {
  double T[16] = {};
  MakeHeliTransform(T, sim.helipos, sim.helitheta);
  testing::internal::CaptureStdout();
  UpdateCamera(T);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "helipos = (0.000000, 0.000000, 4.500000)\n"
            "camerahpr[0] = 0.572958\n"
            "camerapos = (-0.999950, -0.010000, 4.750000)\n");
}

TEST_F(CameraTest, CameraSitsBehindAndAboveAtEveryHeading) {
  for (double theta : {0.01, 1.2, -2.97318530717958}) {
    sim.helipos[0] = 10;
    sim.helipos[1] = -5;
    sim.helipos[2] = 7.5;
    sim.helitheta = theta;
    double T[16] = {};
    MakeHeliTransform(T, sim.helipos, theta);
    testing::internal::CaptureStdout();
    UpdateCamera(T);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(sim.camerapos[0], static_cast<float>(10 - std::cos(theta)));
    EXPECT_FLOAT_EQ(sim.camerapos[1], static_cast<float>(-5 - std::sin(theta)));
    EXPECT_FLOAT_EQ(sim.camerapos[2], 7.75f);
    EXPECT_FLOAT_EQ(sim.camerahpr[0], static_cast<float>(theta * 180 / 3.14159265358979));
    EXPECT_EQ(sim.camerahpr[1], -17.0f);
    EXPECT_EQ(sim.camerahpr[2], 0.0f);

    float xyz[3], hpr[3];
    dsGetViewpoint(xyz, hpr);
    EXPECT_FLOAT_EQ(xyz[0], sim.camerapos[0]);
    EXPECT_NEAR(hpr[0], sim.camerahpr[0], 1e-3);
    EXPECT_EQ(hpr[1], -17.0f);
  }
  EXPECT_NEAR(sim.camerahpr[0], -170.35, 1e-2);
}

}  // namespace
