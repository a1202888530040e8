#include "tests/support/world_fixture.h"

#include <ode/ode.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "simulator/build_world.h"
#include "simulator/sim_state.h"
#include "world/trees_and_rocks.h"

namespace fs = std::filesystem;

ScopedWorkingDirectory::ScopedWorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() { fs::current_path(previous_); }

TemporaryDirectory::TemporaryDirectory() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("zorvik-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void StartFreshSimulation() {
  dInitODE2(0);
  sim = SimState{};
  std::srand(1);  // the sequence of a rand that was never seeded
  sim.space = dSimpleSpaceCreate(nullptr);
}

void EndSimulation() {
  dSpaceDestroy(sim.space);
  FreeTreesAndRocks();
  if (sim.TerrainMeshData != nullptr) dGeomTriMeshDataDestroy(sim.TerrainMeshData);
  sim = SimState{};
  dCloseODE();
}

void WorldTest::SetUp() {
  StartFreshSimulation();
  ScopedWorkingDirectory cwd(dir_.path());
  testing::internal::CaptureStdout();
  BuildWorld();
  testing::internal::GetCapturedStdout();
}

void WorldTest::TearDown() { EndSimulation(); }
