#include "tests/support/flight_fixture.h"

#include <fstream>

#include "scanner/logs.h"
#include "simulator/simulation.h"

void FlightTest::SetUp() {
  WorldTest::SetUp();
  std::filesystem::create_directory(dir_.path() / "data");
  ScopedWorkingDirectory cwd(dir_.path());
  ASSERT_TRUE(OpenLogs());
  EmptyLogs();  // as the frame loop does when it starts
}

void FlightTest::TearDown() {
  CloseLogs();
  WorldTest::TearDown();
}

std::string FlightTest::Fly(const std::string& keys) {
  testing::internal::CaptureStdout();
  for (char key : keys) {
    StepCallback(0);
    if (key != '-') CommandCallback(key);
  }
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> FlightTest::LogLines(const std::string& name) {
  CloseLogs();
  std::ifstream in(dir_.path() / "data" / name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
