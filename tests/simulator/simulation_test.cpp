/*
 * Tests the simulation step and its window callbacks through the FlightTest fixture. Fly runs one
 * step per character of its string and returns the captured console, and LogLines reads back the
 * movement and scan logs. The tests cover what a hovering step logs, and how time rises only on
 * logged moving steps. They check that a move into the ground is refused without advancing time,
 * and check the world build report and the sphere's identifier. They also check that the drawstuff
 * viewpoint follows the camera only on moving steps.
 */
#include "simulator/simulation.h"
#include "simulator/window_callbacks.h"

#include <drawstuff/drawstuff.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "tests/support/flight_fixture.h"
#include "world/geom_ids.h"

namespace fs = std::filesystem;

namespace {

// rfind from position 0 can only match at the very start, so a copy of the prefix further on does
// not count.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  // Searching again from at + 1 also counts pieces that overlap.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

using StepTest = FlightTest;

TEST_F(StepTest, HoveringLogsOnlyTheFirstStepWithTheStartPose) {
  const std::string console = Fly("---");
  EXPECT_TRUE(StartsWith(console, "time = 0\nhelitheta = 0.010000, helipos=(0.000000, 0.000000, 4.500000)\ntime = 1\n"))
      << console;
  // Time does not rise past 1 while hovering, so three hovering steps print "time = 1" twice and
  // never print a camera position.
  EXPECT_EQ(Count(console, "time = 1\n"), 2);
  EXPECT_EQ(Count(console, "camerapos"), 0);

  const auto movements = LogLines("movements.txt");
  ASSERT_EQ(movements.size(), 1u);
  EXPECT_EQ(movements[0], "0\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t4.500000\t0.010000");
  const auto scans = LogLines("lasercasts.txt");
  // Each logged step writes 2592 scan lines, and here every one of them carries time 0.
  ASSERT_EQ(scans.size(), 2592u);
  EXPECT_TRUE(StartsWith(scans[0], "0\t0.000000\t-1.570796\t")) << scans[0];
  EXPECT_TRUE(StartsWith(scans[2591], "0\t6.195919\t1.483530\t")) << scans[2591];
  EXPECT_TRUE(StartsWith(scans[18], "0\t0.000000\t-0.000000\t")) << scans[18];
  for (const auto& line : scans) ASSERT_EQ(line.substr(0, 2), "0\t");
}

TEST_F(StepTest, MovingStepsAreLoggedWithRisingTimeUntilHovering) {
  // Step 0 hovers and is logged as 0; step 1 still hovers, then "." flies three logged steps;
  // "x" stops the logging; "m" resumes it from the same time with a turn.
  const std::string console = Fly("-.--x--m-");
  EXPECT_EQ(Count(console, "camerahpr[0] = "), 4);
  const auto movements = LogLines("movements.txt");
  ASSERT_EQ(movements.size(), 5u);
  for (int t = 0; t < 5; ++t) EXPECT_TRUE(StartsWith(movements[t], std::to_string(t) + "\t")) << movements[t];
  EXPECT_TRUE(StartsWith(movements[1], "1\t1.000000\t0.000000\t0.000000\t0.000000\t")) << movements[1];
  EXPECT_TRUE(StartsWith(movements[4], "4\t1.000000\t0.000000\t0.000000\t0.300000\t")) << movements[4];
  // The last field is the heading: the starting 0.01 plus the 0.3 in the fifth field after "m"
  // gives 0.31.
  EXPECT_EQ(movements[4].substr(movements[4].rfind('\t') + 1), "0.310000");
  EXPECT_EQ(LogLines("lasercasts.txt").size(), 5u * 2592u);
  EXPECT_EQ(sim.time, 5);
}

TEST_F(StepTest, MoveIntoTheGroundIsUndoneAndTriedAgain) {
  sim.helicopter.flight_mode = kDescend;
  testing::internal::CaptureStdout();
  int steps = 0;
  while (!sim.collision_flag && steps < 40) {
    StepCallback(0);
    ++steps;
  }
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(sim.collision_flag) << "the descent never reached the ground";
  // Each descending step lowers z by 0.5 from 4.5. With steps = 8, the refused move aimed at 0.5,
  // so the helicopter stays at 1.0 and time stays at 7, because the refused step is not counted.
  const double refused_z = 4.5 - 0.5 * steps;
  const double kept_z = refused_z + 0.5;
  EXPECT_EQ(sim.helicopter.position[2], kept_z);
  EXPECT_EQ(sim.time, steps - 1);
  char refused[32];
  std::snprintf(refused, sizeof refused, "%f)\n", refused_z);
  // The console still ends with the refused z in %f form followed by ")".
  EXPECT_EQ(console.substr(console.size() - std::string(refused).size()), refused);

  // The same move is refused again, and nothing more is logged.
  Fly("-");
  EXPECT_TRUE(sim.collision_flag);
  EXPECT_EQ(sim.helicopter.position[2], kept_z);
  EXPECT_EQ(sim.time, steps - 1);
  // movements.txt holds one line per counted step, so steps - 1 lines show that the retried move
  // logged nothing.
  EXPECT_EQ(LogLines("movements.txt").size(), static_cast<size_t>(steps - 1));
}

TEST_F(StepTest, WorldReportComesFirstAndTheSphereTakesTheIdentifierAfterTheWorld) {
  TemporaryDirectory other;
  ScopedWorkingDirectory cwd(other.path());
  // Ending and restarting the simulation in another directory lets BuildWorld's report be captured
  // from a fresh state.
  EndSimulation();
  StartFreshSimulation();
  testing::internal::CaptureStdout();
  BuildWorld(&sim);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "creating 3DWorld\n" + std::string(100, '\n'));
  EXPECT_EQ(GeomId(sim.world, sim.helicopter.sphere), 352);
}

// The step only computes the view; the window's callback hands it over, in moving logged steps
// only, so that while hovering the view stays where the mouse put it.
TEST_F(StepTest, TheWindowGetsTheViewOfMovingStepsOnly) {
  // This viewpoint stands in for where the mouse put the view, which a hovering step must leave
  // alone.
  float mouse_xyz[3] = {7, 8, 9}, mouse_hpr[3] = {10, -20, 0};
  dsSetViewpoint(mouse_xyz, mouse_hpr);
  testing::internal::CaptureStdout();
  StepCallback(0);  // hovering
  float xyz[3], hpr[3];
  dsGetViewpoint(xyz, hpr);
  EXPECT_FALSE(sim.camera_moved);
  EXPECT_EQ(xyz[0], 7.0f);
  EXPECT_EQ(hpr[0], 10.0f);
  CommandCallback('.');
  StepCallback(0);
  testing::internal::GetCapturedStdout();
  dsGetViewpoint(xyz, hpr);
  EXPECT_TRUE(sim.camera_moved);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(xyz[k], sim.camera_position[k]);
  EXPECT_NEAR(hpr[0], sim.camera_hpr[0], 1e-3);
  // Pitch comes out as a fixed -17 while heading follows camera_hpr to within 1e-3.
  EXPECT_EQ(hpr[1], -17.0f);
}

TEST_F(StepTest, SeveralKeysBetweenStepsApplyInOrder) {
  CommandCallback('.');
  CommandCallback('Q');
  CommandCallback('c');
  // Keys given between steps apply in order: "c" after "." leaves kClimb, and "X" after it does
  // not change that.
  EXPECT_EQ(sim.helicopter.flight_mode, kClimb);
  CommandCallback('X');
  EXPECT_EQ(sim.helicopter.flight_mode, kClimb);
}

}  // namespace
