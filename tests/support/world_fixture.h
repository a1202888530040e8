// A freshly built world for tests: ODE initialised, rand back at the start of its unseeded
// sequence, the world built in a temporary working directory, and everything released after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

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

// Resets the shared state and rand, creates the space and initialises ODE.
void StartFreshSimulation();
// Destroys the space with every geom in it and releases the world's records and mesh data.
void EndSimulation();

// Builds the world (console output swallowed) in a temporary directory that holds the world files.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TemporaryDirectory dir_;
};
