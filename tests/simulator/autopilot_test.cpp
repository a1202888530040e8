// The autopilot flying real steps of the program-wide state over a real world: where it takes the
// helicopter, when it gives up, that its steps are the pilot's steps, and the hand-over to a pilot.
#include "simulator/autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "simulator/start_height.h"
#include "simulator/window_callbacks.h"
#include "tests/support/file_text.h"
#include "tests/support/flight_fixture.h"

namespace {

// Enough for every case below: each reaches its waypoints or gives up well within it.
constexpr int kStepLimit = 3000;

struct FlownPath {
  int steps = 0;        // steps taken until the run ended (or the limit)
  bool ended = false;   // TakeSteeredStep asked to end the run
  bool gave_up = false;
  std::string errors;   // standard error
  std::vector<std::array<double, 3>> poses;  // the pose after every step (an undone move as restored)
  int time = 0;
  std::string movements, scans;  // the logs
  std::string console;           // standard output
  std::vector<FlightMode> modes;  // the mode of every step
  int refused = 0;                // steps whose move was undone
};

// Builds the world of `trees` and `rocks` (rand as never seeded) in a temporary directory, gives
// the autopilot the waypoints that `path` makes of it, and flies until the run ends.
FlownPath FlyPathInFreshWorld(const std::function<std::vector<Waypoint>(const World&)>& path, int trees = 5,
                              int rocks = 5, int limit = kStepLimit) {
  FlownPath flight;
  StartFreshSimulation();
  sim.run_options.trees = trees;
  sim.run_options.rocks = rocks;
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.path() / "data");
  {
    ScopedWorkingDirectory cwd(dir.path());
    testing::internal::CaptureStdout();
    BuildWorld(&sim);
    sim.run_options.waypoints = path(sim.world);
    EngageAutopilot(&sim.autopilot, sim.run_options.waypoints, sim.helicopter.position);
    testing::internal::CaptureStderr();
    if (OpenLogs(&sim.logs) && EmptyLogs(&sim.logs)) {
      while (flight.steps < limit && !flight.ended) {
        flight.ended = !TakeSteeredStep(&sim);
        ++flight.steps;
        flight.modes.push_back(sim.helicopter.flight_mode);
        flight.refused += sim.collision_flag ? 1 : 0;
        const double* p = sim.helicopter.position;
        flight.poses.push_back({p[0], p[1], p[2]});
      }
    }
    CloseLogs(&sim.logs);
    flight.errors = testing::internal::GetCapturedStderr();
    flight.console = testing::internal::GetCapturedStdout();
  }
  flight.gave_up = sim.autopilot.gave_up;
  flight.time = sim.time;
  flight.movements = ReadAll(dir.path() / "data" / "movements.txt");
  flight.scans = ReadAll(dir.path() / "data" / "lasercasts.txt");
  EndSimulation();
  return flight;
}

bool Reached(const std::array<double, 3>& pose, const Waypoint& w) {
  return std::hypot(pose[0] - w.x, pose[1] - w.y) <= 1.0 && std::fabs(pose[2] - w.z) <= 0.25;
}

enum class Outcome { kReached, kGivenUp };

struct Case {
  const char* name;
  // The waypoint in the small world (5 trees, 5 rocks); the start is (0, 0, 4.5), heading 0.01,
  // over the terrain's highest point (3).
  Waypoint (*waypoint)(const World& world);
  Outcome outcome;
};

const Case kCases[] = {
    {"where it starts: one hovering step", [](const World&) { return Waypoint{0.5, -0.5, 4.3}; }, Outcome::kReached},
    {"ahead", [](const World&) { return Waypoint{15, 0, 4.5}; }, Outcome::kReached},
    {"behind", [](const World&) { return Waypoint{-15, 0, 4.5}; }, Outcome::kReached},
    {"just behind", [](const World&) { return Waypoint{-2.5, 0, 4.5}; }, Outcome::kReached},
    {"above", [](const World&) { return Waypoint{0, 0, 12}; }, Outcome::kReached},
    {"below", [](const World&) { return Waypoint{0, 0, 3.6}; }, Outcome::kReached},
    {"left", [](const World&) { return Waypoint{0, 15, 4.5}; }, Outcome::kReached},
    {"right", [](const World&) { return Waypoint{0, -15, 4.5}; }, Outcome::kReached},
    {"close on the left", [](const World&) { return Waypoint{0, 2, 4.5}; }, Outcome::kReached},
    {"off the terrain", [](const World&) { return Waypoint{70, -60, 8}; }, Outcome::kReached},
    {"inside a rock", [](const World& world) {
       const Rock& rock = world.rocks[0];
       return Waypoint{rock.pos[0], rock.pos[1], rock.pos[2]};
     }, Outcome::kGivenUp},
    {"inside a trunk, above the ground", [](const World& world) {
       const Tree& tree = world.trees[1];
       return Waypoint{tree.pos[0], tree.pos[1], tree.pos[2] + 0.5};
     }, Outcome::kGivenUp},
    {"inside a canopy", [](const World& world) {
       const Tree& tree = world.trees[0];
       return Waypoint{tree.pos[0], tree.pos[1], tree.pos[2] + tree.trunk_height - tree.trunk_width};
     }, Outcome::kGivenUp},
    {"below the ground", [](const World&) { return Waypoint{10, 10, -2}; }, Outcome::kGivenUp},
};

TEST(AutopilotTest, EachWaypointIsReachedOrGivenUpByName) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Waypoint w;
    const FlownPath flight = FlyPathInFreshWorld([&](const World& world) {
      w = c.waypoint(world);
      return std::vector<Waypoint>{w};
    });
    ASSERT_TRUE(flight.ended) << flight.errors;
    const std::string name = "waypoint 1 of 1 " + WaypointText(w);
    if (c.outcome == Outcome::kReached) {
      EXPECT_FALSE(flight.gave_up) << flight.errors;
      EXPECT_NE(flight.errors.find("zorvik: " + name + " reached"), std::string::npos) << flight.errors;
      // The run ends one step after the waypoint is reached: that step hovers where it was reached.
      EXPECT_TRUE(Reached(flight.poses.back(), w));
      if (flight.poses.size() > 1) {
        EXPECT_EQ(flight.poses.back(), flight.poses[flight.poses.size() - 2]);
      }
    } else {
      EXPECT_TRUE(flight.gave_up);
      EXPECT_NE(flight.errors.find("zorvik: cannot reach " + name + ": no progress in 200 steps\n"), std::string::npos)
          << flight.errors;
      EXPECT_GE(flight.steps, 200);
    }
    // However it ended, the logs hold whole steps only, both up to the same time.
    const auto steps = std::count(flight.movements.begin(), flight.movements.end(), '\n');
    EXPECT_EQ(std::count(flight.scans.begin(), flight.scans.end(), '\n'), steps * 2592);
    EXPECT_EQ(steps, flight.time);
  }
}

}  // namespace

namespace {

// The rule as the README states it, one decision at a time, from the pose (0, 0, 5) heading 0.
struct RuleCase {
  const char* name;
  Waypoint target;
  FlightMode last_mode;
  bool last_refused;
  FlightMode expected;
};

const RuleCase kRuleCases[] = {
    {"straight ahead", {10, 0, 5}, kHover, false, kForward},
    {"within 0.15 rad of the heading", {10, 1.4, 5}, kHover, false, kForward},
    {"more than 0.15 rad to the left", {10, 1.6, 5}, kHover, false, kTurnLeft},
    {"more than 0.15 rad to the right", {10, -1.6, 5}, kHover, false, kTurnRight},
    {"exactly behind: left", {-10, 0, 5}, kHover, false, kTurnLeft},
    {"inside the left turning circle", {0.5, 2, 5}, kHover, false, kForward},
    {"aim point inside the left turning circle", {0, 7, 5}, kHover, false, kForward},
    {"aim point outside the left turning circle", {10, 12, 5}, kHover, false, kTurnLeft},
    {"inside the right turning circle", {0.5, -2, 5}, kHover, false, kForward},
    {"more than 0.25 above", {10, 0, 5.3}, kHover, false, kClimb},
    {"more than 0.25 below", {10, 0, 4.7}, kHover, false, kDescend},
    {"within 0.25 in height", {10, 0, 5.25}, kHover, false, kForward},
    {"a forward move was undone: climb", {10, 0, 5}, kForward, true, kClimb},
    {"a turn was undone: climb", {10, 5, 5}, kTurnLeft, true, kClimb},
    {"a climb was undone: climb again", {10, 0, 5}, kClimb, true, kClimb},
    {"a descent was undone: on at this height", {10, 0, 3}, kDescend, true, kForward},
    {"a descent was undone over the waypoint: descend", {0.5, 0, 3}, kDescend, true, kDescend},
};

TEST(AutopilotRuleTest, TheModeComesFromThePoseTheWaypointAndTheLastStep) {
  const double position[3] = {0, 0, 5};
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    Autopilot autopilot;
    EngageAutopilot(&autopilot, {c.target}, position);
    autopilot.last_mode = c.last_mode;
    autopilot.last_refused = c.last_refused;
    EXPECT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 0), c.expected);
    EXPECT_FALSE(autopilot.done);
  }
}

TEST(AutopilotRuleTest, OffTheLegItSteersBackOntoTheLegNotStraightForTheWaypoint) {
  const double position[3] = {0, 0, 5};
  Autopilot autopilot;
  const double leg_start[3] = {0, -2, 5};
  EngageAutopilot(&autopilot, {{100, -2, 5}}, leg_start);
  // The waypoint is 0.02 rad off the heading; the aim point (5, -2) is 0.38 rad to the right.
  EXPECT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 0), kTurnRight);
  const double on_the_leg[3] = {0, -2.4, 5};
  EXPECT_EQ(ChooseFlightMode(&autopilot, on_the_leg, 0.0, 0), kForward);
}

TEST(AutopilotRuleTest, AfterClimbingOverWhatWasInTheWayItKeepsTheHeightUntilAMoveGoesThrough) {
  double position[3] = {0, 0, 5};
  Autopilot autopilot;
  EngageAutopilot(&autopilot, {{10, 0, 5}}, position);
  ASSERT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 1), kForward);
  NoteStepOutcome(&autopilot, kForward, position, true, false);
  ASSERT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 1), kClimb);
  position[2] = 5.5;
  NoteStepOutcome(&autopilot, kClimb, position, false, true);
  // 0.5 above the waypoint, but the way ahead was blocked at the old height: forward, not down.
  EXPECT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 2), kForward);
  position[0] = 1;
  NoteStepOutcome(&autopilot, kForward, position, false, true);
  EXPECT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 3), kDescend);
}

TEST(AutopilotRuleTest, ReachedWaypointsAreSkippedAndTheLastOneEndsThePath) {
  const double position[3] = {0, 0, 5};
  Autopilot autopilot;
  EngageAutopilot(&autopilot, {{0.7, 0.7, 5.25}, {-0.5, 0, 4.8}, {20, 0, 5}}, position);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ChooseFlightMode(&autopilot, position, 0.0, 0), kForward);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zorvik: waypoint 1 of 3 (0.7, 0.7, 5.25) reached at the start\n"
            "zorvik: waypoint 2 of 3 (-0.5, 0, 4.8) reached at the start\n");
  EXPECT_EQ(autopilot.target, 2u);
  const double there[3] = {19.4, 0.6, 5.1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(ChooseFlightMode(&autopilot, there, 0.0, 31), kHover);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorvik: waypoint 3 of 3 (20, 0, 5) reached at time 30\n");
  EXPECT_TRUE(autopilot.done);
}

TEST(AutopilotRuleTest, NoCloserForTwoHundredStepsIsGivingUp) {
  double position[3] = {0, 0, 5};
  Autopilot autopilot;
  EngageAutopilot(&autopilot, {{0, 0, -5}}, position);
  testing::internal::CaptureStderr();
  NoteStepOutcome(&autopilot, kDescend, position, false, true);  // the first logged step sets the mark
  // A refused descent and a climb that goes through, taking turns: never closer than before.
  for (int step = 0; step < 199; ++step) {
    position[2] = step % 2 == 0 ? 5.5 : 5;
    NoteStepOutcome(&autopilot, step % 2 == 0 ? kClimb : kDescend, position, step % 2 != 0, step % 2 == 0);
    ASSERT_FALSE(autopilot.gave_up) << step;
  }
  // Closer, but by less than 0.01, is no progress either.
  position[2] = 4.995;
  NoteStepOutcome(&autopilot, kDescend, position, false, true);
  EXPECT_TRUE(autopilot.gave_up);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zorvik: cannot reach waypoint 1 of 1 (0, 0, -5): no progress in 200 steps\n");
}

}  // namespace

namespace {

constexpr char kModeKeys[] = "x./m,cv";  // the key of each flight mode, in the order of FlightMode

TEST(AutopilotFlightTest, ItsStepsAreThePilotsStepsKeyForKey) {
  // Low through the default world's trees and rocks: the way is blocked now and then.
  const FlownPath flown = FlyPathInFreshWorld(
      [](const World&) { return std::vector<Waypoint>{{20, 10, 3.5}, {25, -15, 3}, {-5, -20, 4}, {0, 0, 5}}; },
      kTreeCount, kRockCount);
  ASSERT_TRUE(flown.ended);
  ASSERT_FALSE(flown.gave_up) << flown.errors;
  EXPECT_GT(flown.refused, 0) << "the path should meet something in the way";

  // The same modes typed as keys, one before each step, with no autopilot.
  StartFreshSimulation();
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.path() / "data");
  std::string console;
  {
    ScopedWorkingDirectory cwd(dir.path());
    testing::internal::CaptureStdout();
    BuildWorld(&sim);
    ASSERT_FALSE(sim.autopilot.engaged);
    ASSERT_TRUE(OpenLogs(&sim.logs) && EmptyLogs(&sim.logs));
    for (const FlightMode mode : flown.modes) {
      CommandCallback(kModeKeys[mode]);
      TakeStep(&sim);
    }
    CloseLogs(&sim.logs);
    console = testing::internal::GetCapturedStdout();
  }
  EXPECT_TRUE(ReadAll(dir.path() / "data" / "movements.txt") == flown.movements);
  EXPECT_TRUE(ReadAll(dir.path() / "data" / "lasercasts.txt") == flown.scans);
  EXPECT_TRUE(console == flown.console);
  EndSimulation();
}

using AutopilotHandOverTest = FlightTest;

TEST_F(AutopilotHandOverTest, AModeKeyTypedDuringAPathFlightGivesThePilotTheControlsForGood) {
  EngageAutopilot(&sim.autopilot, {{0, 40, 4.5}}, sim.helicopter.position);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int step = 0; step < 5; ++step) ASSERT_TRUE(TakeSteeredStep(&sim));
  EXPECT_EQ(sim.helicopter.flight_mode, kTurnLeft);
  CommandCallback('q');  // selects no mode: the autopilot flies on
  EXPECT_TRUE(sim.autopilot.engaged);
  CommandCallback('c');
  EXPECT_FALSE(sim.autopilot.engaged);
  const double height = sim.helicopter.position[2];
  for (int step = 0; step < 10; ++step) ASSERT_TRUE(TakeSteeredStep(&sim));
  CommandCallback('.');
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(TakeSteeredStep(&sim));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zorvik: a key was typed: the pilot has the controls, the autopilot stops\n");
  EXPECT_EQ(sim.helicopter.position[2], height + 5);
  EXPECT_EQ(sim.helicopter.flight_mode, kForward);
}

}  // namespace
