// Temporary directories, and a freshly built world of the world layer alone: ODE initialised, rand
// back at the start of its unseeded sequence, the world built in a space of its own and its files
// written in a temporary working directory, and everything released after.
#pragma once

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <filesystem>
#include <memory>

#include "world/world.h"

// Changes the working directory for the lifetime of the object.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& dir);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A new empty directory under the system's temporary folder, removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A world built in a space of its own; both are released with the object.
struct OwnWorld {
  explicit OwnWorld(int tree_count = kTreeCount, int rock_count = kRockCount);
  ~OwnWorld();
  OwnWorld(const OwnWorld&) = delete;
  OwnWorld& operator=(const OwnWorld&) = delete;
  dSpaceID space;
  std::unique_ptr<World> world;
};

// Builds the default world from srand(1), the sequence of a rand never seeded, and writes its
// files in dir_.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  World& world() { return *built_->world; }
  TemporaryDirectory dir_;
  std::unique_ptr<OwnWorld> built_;
};
