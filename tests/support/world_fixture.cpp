/*
 * Provides the fixtures' building blocks: a working-directory guard, a uniquely named temporary
 * directory, a world in its own ODE space, and WorldTest, which initialises ODE, reseeds rand,
 * builds the world and writes its files.
 */
#include "tests/support/world_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "world/world_files.h"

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
  // Owner permissions are added back first, so remove_all can enter and delete what a test made
  // unreadable or unwritable.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

OwnWorld::OwnWorld(int tree_count, int rock_count)
    : space(dSimpleSpaceCreate(nullptr)), world(std::make_unique<World>()) {
  GenerateWorld(world.get(), space, tree_count, rock_count);
}

OwnWorld::~OwnWorld() {
  DestroyWorld(world.get());
  dSpaceDestroy(space);
}

void WorldTest::SetUp() {
  dInitODE2(0);
  std::srand(1);
  built_ = std::make_unique<OwnWorld>();
  ScopedWorkingDirectory cwd(dir_.path());
  WriteWorldFiles(world());
}

void WorldTest::TearDown() {
  built_.reset();
  dCloseODE();
}
