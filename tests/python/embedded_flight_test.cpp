// The flight that embeddings drive, on several threads at once: each flight gets exactly the
// world and the steps it gets alone (the world's rand and ODE's mesh colliders are shared by the
// whole process; see python/flight.h).
#include "flight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One flight's every step, in a form that compares byte for byte.
std::string Record(const std::vector<std::string>& options, const std::string& keys) {
  // Warnings from opening are collected but never compared; only the steps go into the record.
  std::string warnings;
  auto flight = OpenFlight(options, nullptr, &warnings);
  std::string record;
  for (char key : keys) {
    const StepOutcome step = StepFlight(flight.get(), key);
    // Each step adds its time and flags as text, then the raw bytes of its pose, its return rows
    // and its console text, so two records match only if every double agrees bit for bit.
    record += std::to_string(step.time) + (step.logged ? " logged" : "") + (step.refused ? " refused" : "") + "\n";
    record.append(reinterpret_cast<const char*>(step.pose), sizeof step.pose);
    record.append(reinterpret_cast<const char*>(step.returns.data()), step.returns.size() * sizeof(ReturnRow));
    record += step.console;
  }
  return record;
}

std::string TerrainOf(const std::vector<std::string>& options) {
  std::string warnings;
  auto flight = OpenFlight(options, nullptr, &warnings);
  // The terrain's vertex values as raw bytes, so two worlds compare equal only when every double
  // is identical.
  const auto& grid = flight->state->world.terrain_grid;
  return std::string(reinterpret_cast<const char*>(grid.vertices.data()), grid.vertices.size() * sizeof(double));
}

// Two flights share seed 3 with different options, and the empty option list opens the default
// unseeded world.
const std::vector<std::vector<std::string>> kFlights = {
    {"-seed", "3", "-range-noise", "0.05", "-dropout", "0.1"},
    {"-seed", "4", "-trees", "40", "-range-noise", "0.01"},
    {},
    {"-seed", "3", "-rocks", "600"},
};
// Each character is one step's key, giving 28 steps per flight.
const std::string kKeys = "..m..,,cc..v./..m..,,cc..v./";

TEST(EmbeddedFlightTest, FlightsOnThreadsStepAsTheyDoAlone) {
  std::vector<std::string> alone;
  // Sequential runs come first and serve as the reference each threaded run must reproduce.
  for (const auto& options : kFlights) alone.push_back(Record(options, kKeys));
  std::vector<std::string> together(kFlights.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kFlights.size(); ++i)
    threads.emplace_back([&, i] { together[i] = Record(kFlights[i], kKeys); });
  for (auto& thread : threads) thread.join();
  // EXPECT_TRUE keeps a failure from printing two binary records; only the flight index is shown.
  for (size_t i = 0; i < kFlights.size(); ++i) EXPECT_TRUE(together[i] == alone[i]) << "flight " << i;
  // Shows that the records depend on the options, so the equalities above are not met trivially.
  EXPECT_NE(alone[0], alone[1]);
}

TEST(EmbeddedFlightTest, WorldsBuiltOnThreadsAreTheWorldsOfTheirSeeds) {
  const std::string unseeded = TerrainOf({});
  EXPECT_EQ(TerrainOf({"-seed", "1"}), unseeded);  // glibc's rand never seeded draws srand(1)'s
  std::vector<std::string> alone;
  for (const auto& options : kFlights) alone.push_back(TerrainOf(options));
  // Three rounds give a race between world builds more than one chance to show.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> together(kFlights.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kFlights.size(); ++i)
      threads.emplace_back([&, i] { together[i] = TerrainOf(kFlights[i]); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(together, alone);
  }
  EXPECT_EQ(TerrainOf({}), unseeded);  // after seeded worlds, an unseeded one is still the default
}

TEST(EmbeddedFlightTest, RefusedOptionsNameTheOption) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {{"-seed", "x"}, "-seed: \"x\""},
      {{"-frames", "0"}, "-frames needs a whole number"},
      {{"-screenshot", "a.png"}, "-screenshot needs a drawn frame"},
      {{"-nosuch"}, "-nosuch"},
  };
  for (const Case& c : cases) {
    std::string warnings;
    try {
      // Reaching the next line means the option was accepted instead of refused.
      OpenFlight(c.options, nullptr, &warnings);
      ADD_FAILURE() << c.message;
    } catch (const FlightError& error) {
      EXPECT_EQ(error.kind, FlightError::kBadOption);
      // A substring match, so the message may say more than the expected text.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
