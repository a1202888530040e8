// The pass through the collision index must be indistinguishable from the plain pass over every
// pair of the space: the same callbacks in the same order, hence the same records, canopy hits,
// helicopter touches, contacts (markers) and logs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/vectors.h"
#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "simulator/collision.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "tests/support/file_text.h"
#include "tests/support/flight_fixture.h"
#include "world/trees_and_rocks.h"

namespace {

// Low over the ground, through trees and rocks, with turns so that refused moves do not stall
// the flight: one mode per step.
std::string FlightModes() {
  std::string modes = "vvvv";
  const char* legs[] = {".", "m", ".", ",", ".", "c", "/", "v", "."};
  const int lengths[] = {25, 6, 20, 9, 20, 2, 6, 3, 25};
  for (int leg = 0; leg < 9; ++leg) modes += std::string(lengths[leg], legs[leg][0]);
  return modes;
}

struct PassResult {
  std::vector<std::pair<dGeomID, dGeomID>> calls;
  std::vector<LaserRay> records;
  CollisionOutcome outcome;
};

std::vector<std::pair<dGeomID, dGeomID>>* recording = nullptr;

void RecordingCallback(void* data, dGeomID o1, dGeomID o2) {
  recording->push_back({o1, o2});
  NearCallback(data, o1, o2);
}

std::vector<LaserRay*> Records() {
  std::vector<LaserRay*> records;
  for (dGeomID ray : sim.fan.rays) records.push_back(static_cast<LaserRay*>(dGeomGetData(ray)));
  return records;
}

void PlainPass(void* data, dNearCallback* callback) { CollideAllPairs(sim.space, data, callback); }
void IndexedPass(void* data, dNearCallback* callback) {
  CollideThroughIndex(&sim.collision_index, sim.space, sim.fan, sim.helicopter.sphere, data, callback);
}

PassResult RunPass(void (*pass)(void*, dNearCallback*)) {
  PassResult result;
  recording = &result.calls;
  pass(&result.outcome, RecordingCallback);
  recording = nullptr;
  for (LaserRay* record : Records()) result.records.push_back(*record);
  return result;
}

using CollisionPassTest = FlightTest;

TEST_F(CollisionPassTest, IndexedPassMatchesThePlainPassAtEveryStep) {
  const std::string modes = FlightModes();
  ASSERT_GE(modes.size(), 100u);
  int collisions = 0, canopy_hits = 0;
  std::vector<int> kinds(64, 0);
  for (size_t step = 0; step < modes.size(); ++step) {
    Helicopter& helicopter = sim.helicopter;
    helicopter.flight_mode = *FlightModeForKey(modes[step]);
    dVector3 saved;
    CopyVector3(saved, helicopter.position);
    const double saved_heading = helicopter.heading;
    double T[16];
    MoveHelicopter(&helicopter, T);
    CastLaserFan(&sim.fan, sim.scan_pattern, sim.time, sim.space, helicopter.position, T);

    const PassResult plain = RunPass(PlainPass);
    // Start the indexed pass from the same state.
    for (LaserRay* record : Records()) *record = LaserRay{record->ray, record->azimuth, record->elevation, sim.scan_pattern.max_range, 0, nullptr};
    const PassResult indexed = RunPass(IndexedPass);

    ASSERT_EQ(indexed.calls, plain.calls) << "step " << step;
    ASSERT_EQ(indexed.outcome.helicopter_touches, plain.outcome.helicopter_touches) << "step " << step;
    ASSERT_EQ(indexed.outcome.canopies_hit, plain.outcome.canopies_hit) << "step " << step;
    ASSERT_EQ(indexed.outcome.contacts, plain.outcome.contacts) << "step " << step;
    for (size_t k = 0; k < plain.records.size(); ++k) {
      ASSERT_EQ(indexed.records[k].range, plain.records[k].range) << "step " << step << " ray " << k;
      ASSERT_EQ(indexed.records[k].category, plain.records[k].category) << "step " << step << " ray " << k;
      ASSERT_EQ(indexed.records[k].hit_geom, plain.records[k].hit_geom) << "step " << step << " ray " << k;
      ++kinds[plain.records[k].category];
    }
    canopy_hits += static_cast<int>(plain.outcome.canopies_hit.size());
    if (plain.outcome.helicopter_touches) {
      ++collisions;
      CopyVector3(helicopter.position, saved);
      helicopter.heading = saved_heading;
    }
    DestroyLaserRays(&sim.fan);
  }
  // The flight must have exercised every kind of return and some refused moves.
  EXPECT_GT(collisions, 0);
  EXPECT_GT(canopy_hits, 0);
  for (int kind : {0, 4, 8, 16, 32}) EXPECT_GT(kinds[kind], 0) << "no return of kind " << kind;
}

TEST_F(CollisionPassTest, BothPassesWriteByteIdenticalLogsAndConsole) {
  std::string keys;  // a key after each step selects the next step's mode
  for (char mode : FlightModes()) keys += mode;
  keys = "-" + keys;

  std::string logs[2][2], console[2];
  for (int literal = 0; literal < 2; ++literal) {
    if (literal == 1) {  // a fresh world and fresh logs for the second flight
      TearDown();
      SetUp();
    }
    sim.literal_collision_pass = literal == 1;
    console[literal] = Fly(keys);
    CloseLogs(&sim.logs);
    logs[literal][0] = ReadAll(dir_.path() / "data" / "movements.txt");
    logs[literal][1] = ReadAll(dir_.path() / "data" / "lasercasts.txt");
  }
  EXPECT_GT(logs[0][0].size(), 0u);
  EXPECT_EQ(logs[0][0], logs[1][0]);
  EXPECT_TRUE(logs[0][1] == logs[1][1]) << "scan logs differ";
  EXPECT_EQ(console[0], console[1]);
}

}  // namespace
