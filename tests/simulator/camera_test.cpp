/*
 * Checks the chase camera for the helicopter. A transform is built from the position and heading,
 * and the view derived from it sits one unit behind along the heading and 0.25 above. Its heading
 * is given in degrees. UpdateCamera also copies the view into the simulation state's float
 * position and heading-pitch-roll (pitch -17) and raises camera_moved.
 */
#include "simulator/camera.h"

#include <drawstuff/drawstuff.h>
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "tests/support/flight_fixture.h"

namespace {

using CameraTest = SimTest;

// The start heading of 0.01 rad becomes 0.572958 degrees, and the camera sits at (-cos 0.01, -sin
// 0.01, 4.5 + 0.25), all printed to six decimals.
TEST_F(CameraTest, InitialPoseGivesTheStartView) {
  double T[16] = {};
  MakeHeliTransform(T, sim.helicopter.position, sim.helicopter.heading);
  const ChaseView view = ChaseCameraView(T, sim.helicopter.heading);
  char text[128];
  std::snprintf(text, sizeof text, "%f %f %f %f", view.heading, view.position[0], view.position[1],
                view.position[2]);
  EXPECT_STREQ(text, "0.572958 -0.999950 -0.010000 4.750000");
}

TEST_F(CameraTest, CameraSitsBehindAndAboveAtEveryHeading) {
  for (double theta : {0.01, 1.2, -2.97318530717958}) {
    Helicopter& helicopter = sim.helicopter;
    helicopter.position[0] = 10;
    helicopter.position[1] = -5;
    helicopter.position[2] = 7.5;
    helicopter.heading = theta;
    double T[16] = {};
    MakeHeliTransform(T, helicopter.position, theta);
    const ChaseView view = UpdateCamera(&sim, T);
    EXPECT_NEAR(view.position[0], 10 - std::cos(theta), 1e-12);
    EXPECT_NEAR(view.position[1], -5 - std::sin(theta), 1e-12);
    // Exact equality holds only if the conversion uses this same constant and order of operations.
    EXPECT_EQ(view.heading, theta * 180 / 3.14159265358979);
    EXPECT_FLOAT_EQ(sim.camera_position[0], static_cast<float>(10 - std::cos(theta)));
    EXPECT_FLOAT_EQ(sim.camera_position[1], static_cast<float>(-5 - std::sin(theta)));
    EXPECT_FLOAT_EQ(sim.camera_position[2], 7.75f);
    EXPECT_FLOAT_EQ(sim.camera_hpr[0], static_cast<float>(theta * 180 / 3.14159265358979));
    EXPECT_EQ(sim.camera_hpr[1], -17.0f);
    EXPECT_EQ(sim.camera_hpr[2], 0.0f);

    EXPECT_TRUE(sim.camera_moved);
  }
  // The last heading, -2.9732 rad, stays at -170.35 degrees rather than being wrapped to a
  // positive angle.
  EXPECT_NEAR(sim.camera_hpr[0], -170.35, 1e-2);
}

}  // namespace
