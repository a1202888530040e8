/*
 * Sets up and tears down the program-wide sim state for each test. This covers ODE and its space,
 * the world built in a temporary working directory, and open, emptied logs in its data directory.
 * Fly drives the program as its frame loop would, one step per key.
 */
#include "tests/support/flight_fixture.h"

#include <cstdlib>
#include <fstream>

#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/sim_state.h"
#include "simulator/window_callbacks.h"

void StartFreshSimulation() {
  dInitODE2(0);
  sim = SimState{};
  std::srand(1);  // the sequence of a rand that was never seeded
  sim.space = dSimpleSpaceCreate(nullptr);
}

void EndSimulation() {
  sim.workers.reset();  // the threads end before ODE does
  dSpaceDestroy(sim.space);
  if (sim.world.terrain_mesh_data != nullptr) dGeomTriMeshDataDestroy(sim.world.terrain_mesh_data);
  DestroyMeshObjectData(&sim.world);
  sim = SimState{};
  dCloseODE();
}

void BuiltWorldTest::SetUp() {
  SimTest::SetUp();
  // The world is built inside dir_, so its files land there; the previous directory comes back
  // when cwd goes out of scope at the end of SetUp.
  ScopedWorkingDirectory cwd(dir_.path());
  testing::internal::CaptureStdout();
  BuildWorld(&sim);
  testing::internal::GetCapturedStdout();
}

void FlightTest::SetUp() {
  BuiltWorldTest::SetUp();
  std::filesystem::create_directory(dir_.path() / "data");
  ScopedWorkingDirectory cwd(dir_.path());
  ASSERT_TRUE(OpenLogs(&sim.logs));
  ASSERT_TRUE(EmptyLogs(&sim.logs));  // as the frame loop does when it starts
}

void FlightTest::TearDown() {
  CloseLogs(&sim.logs);
  BuiltWorldTest::TearDown();
}

std::string FlightTest::Fly(const std::string& keys) {
  testing::internal::CaptureStdout();
  for (char key : keys) {
    StepCallback(0);
    // The step runs even for '-', so "a-b" is three steps, with 'a' typed after the first and 'b'
    // after the third.
    if (key != '-') CommandCallback(key);
  }
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> FlightTest::LogLines(const std::string& name) {
  CloseLogs(&sim.logs);
  std::ifstream in(dir_.path() / "data" / name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
