// The pass through the collision index must be indistinguishable from the plain pass over every
// pair of the space: the same callbacks in the same order, hence the same records, canopy hits,
// helicopter touches, contacts (markers) and logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/vectors.h"
#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "simulator/collision.h"
#include "simulator/collision_index.h"
#include "simulator/simulator_constants.h"
#include "simulator/helicopter.h"
#include "simulator/ode_guard.h"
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

using Pair = std::pair<dGeomID, dGeomID>;

struct PassResult {
  std::vector<Pair> calls;          // every pair offered, in order
  std::vector<Pair> meeting_calls;  // those of them whose geoms meet
  std::vector<LaserRay> records;
  CollisionOutcome outcome;
};

PassResult* recording = nullptr;

void RecordingCallback(void* data, dGeomID o1, dGeomID o2) {
  recording->calls.push_back({o1, o2});
  dContactGeom contacts[kMaxContacts];
  if (CollideGeoms(o1, o2, kMaxContacts, contacts, sizeof(dContactGeom)) > 0)
    recording->meeting_calls.push_back({o1, o2});
  NearCallback(data, o1, o2);
}

// Whether every pair of `part` is in `whole`, in the same order.
bool InOrderWithin(const std::vector<Pair>& part, const std::vector<Pair>& whole) {
  size_t i = 0;
  for (const Pair& pair : whole)
    if (i < part.size() && part[i] == pair) ++i;
  return i == part.size();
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
  recording = &result;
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
  size_t offered_plain = 0, offered_indexed = 0;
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

    // The index offers only pairs the plain pass offers, in its order, and every one that meets.
    ASSERT_TRUE(InOrderWithin(indexed.calls, plain.calls)) << "step " << step;
    ASSERT_EQ(indexed.meeting_calls, plain.meeting_calls) << "step " << step;
    offered_plain += plain.calls.size();
    offered_indexed += indexed.calls.size();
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
  EXPECT_LT(offered_indexed, offered_plain);
}

// Rays of every slant, short and long, inside the index's grid and past its edges: the candidates
// along a ray's path hold every geom the ray meets and nothing its box would not have offered.
TEST_F(CollisionPassTest, CandidatesAlongARayHoldEveryGeomItMeets) {
  CollisionIndex& index = sim.collision_index;
  if (index.geoms.empty()) BuildCollisionIndex(&index, sim.space);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(-90, 90), height(-4, 12), unit(-1, 1);
  const double slants[][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 1e-12, -0.2}, {-1e-12, 1, 0.1}, {1, 1, 0}};
  dGeomID ray = dCreateRay(nullptr, 1);
  dContactGeom contacts[kMaxContacts];
  int meetings = 0;
  for (int k = 0; k < 20000; ++k) {
    double d[3] = {unit(random), unit(random), unit(random)};
    if (k % 10 == 0) std::copy(std::begin(slants[k / 10 % 6]), std::end(slants[k / 10 % 6]), d);
    dGeomRaySetLength(ray, k % 3 == 0 ? 300 : 16);
    dGeomRaySet(ray, place(random), place(random), height(random), d[0], d[1], d[2]);
    dReal box[6];
    dGeomGetAABB(ray, box);
    FindCandidates(&index, box);
    const std::vector<int> by_box = index.candidates;
    FindRayCandidates(&index, box, RayRises(ray, box));
    const std::vector<int>& by_path = index.candidates;
    ASSERT_TRUE(std::includes(by_box.begin(), by_box.end(), by_path.begin(), by_path.end())) << "ray " << k;
    for (int rank : by_box) {
      if (dCollide(ray, index.geoms[rank], kMaxContacts, contacts, sizeof(dContactGeom)) == 0) continue;
      ++meetings;
      ASSERT_TRUE(std::binary_search(by_path.begin(), by_path.end(), rank)) << "ray " << k << " rank " << rank;
    }
  }
  dGeomDestroy(ray);
  EXPECT_GT(meetings, 1000);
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
