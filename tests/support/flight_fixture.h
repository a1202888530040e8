// A built world with open logs in a temporary working directory that has a `data` directory.
#pragma once

#include <string>
#include <vector>

#include "tests/support/world_fixture.h"

class FlightTest : public WorldTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the step callback once per character, the character's key typed after the step
  // ('-' types nothing); returns everything printed.
  std::string Fly(const std::string& keys);
  // Closes the logs and reads one of them, line by line.
  std::vector<std::string> LogLines(const std::string& name);
};
