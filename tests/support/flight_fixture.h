// The program-wide state `sim`, fresh for each test: with nothing built (SimTest), with the world
// built (BuiltWorldTest), or also with open logs in a temporary working directory that has a
// `data` directory (FlightTest).
#pragma once

#include <string>
#include <vector>

#include "tests/support/world_fixture.h"

// Resets `sim` and rand, initialises ODE and creates the space.
void StartFreshSimulation();
// Destroys the space with every geom in it and the world's mesh data, and resets `sim`.
void EndSimulation();

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { StartFreshSimulation(); }
  void TearDown() override { EndSimulation(); }
};

// The program's world (BuildWorld, console output swallowed) in a temporary directory that holds
// the world files.
class BuiltWorldTest : public SimTest {
 protected:
  void SetUp() override;
  TemporaryDirectory dir_;
};

class FlightTest : public BuiltWorldTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the step callback once per character, the character's key typed after the step
  // ('-' types nothing); returns everything printed.
  std::string Fly(const std::string& keys);
  // Closes the logs and reads one of them, line by line.
  std::vector<std::string> LogLines(const std::string& name);
};
