#include "scanner/laser_fan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "tests/support/world_fixture.h"
#include "world/world_constants.h"

namespace {

class LaserFanTest : public ::testing::Test {
 protected:
  void SetUp() override { StartFreshSimulation(); }
  void TearDown() override { EndSimulation(); }

  void Cast(double theta) {
    double T[16] = {};
    T[15] = 1;
    MakeHeliTransform(T, sim.helipos, theta);
    CastLaserFan(sim.helipos, T);
  }

  static void Direction(dGeomID ray, dVector3 dir) {
    dVector3 start;
    dGeomRayGet(ray, start, dir);
  }
};

TEST_F(LaserFanTest, FanTurnsWithTheHeadingWhileRecordsKeepTheHelicopterFrame) {
  const double c45 = std::cos(kPi / 4);
  const struct {
    double theta, x, y;
  } cases[] = {{0.0, c45, 0.0}, {kPi / 2, 0.0, c45}};
  for (const auto& c : cases) {
    Cast(c.theta);
    dVector3 dir;
    Direction(sim.rays[0][9], dir);
    EXPECT_NEAR(dir[0], c.x, 1e-12);
    EXPECT_NEAR(dir[1], c.y, 1e-12);
    EXPECT_NEAR(dir[2], -c45, 1e-12);
    const auto* record = static_cast<LaserRay*>(dGeomGetData(sim.rays[0][9]));
    EXPECT_EQ(record->azimuth, 0.0);
    EXPECT_NEAR(record->elevation, -kPi / 4, 1e-12);
    DestroyLaserRays();
  }
}

TEST_F(LaserFanTest, FirstRowPointsExactlyDownAtEveryAzimuth) {
  Cast(0.7);
  for (int i = 0; i < kAzimuthCount; ++i) {
    dVector3 dir;
    Direction(sim.rays[i][0], dir);
    EXPECT_EQ(dir[0], 0.0);
    EXPECT_EQ(dir[1], 0.0);
    EXPECT_EQ(dir[2], -1.0);
    const auto* record = static_cast<LaserRay*>(dGeomGetData(sim.rays[i][0]));
    EXPECT_EQ(record->elevation, -(kPi / 2));
  }
  DestroyLaserRays();
}

TEST_F(LaserFanTest, AnglesAdvanceByRepeatedAddition) {
  Cast(0.01);
  double azimuth = 0.0;
  for (int i = 0; i < kAzimuthCount; ++i) {
    double elevation = -(kPi / 2);
    for (int j = 0; j < kElevationCount; ++j) {
      const auto* record = static_cast<LaserRay*>(dGeomGetData(sim.rays[i][j]));
      ASSERT_EQ(record->azimuth, azimuth);
      ASSERT_EQ(record->elevation, elevation);
      EXPECT_EQ(record->range, kRayLength);
      EXPECT_EQ(record->category, 0);
      EXPECT_EQ(record->hitgeom, nullptr);
      EXPECT_EQ(record->ray, sim.rays[i][j]);
      EXPECT_EQ(dGeomGetCategoryBits(sim.rays[i][j]), kRayBits);
      EXPECT_EQ(dGeomGetCollideBits(sim.rays[i][j]), kProbeCollideBits);
      elevation += kPi / 36;
    }
    azimuth += kPi / 36;
  }
  const auto* horizontal = static_cast<LaserRay*>(dGeomGetData(sim.rays[0][18]));
  EXPECT_LT(horizontal->elevation, 0.0);
  EXPECT_GT(horizontal->elevation, -1e-15);
  DestroyLaserRays();
}

TEST_F(LaserFanTest, DestroyLeavesNoRayInTheSpace) {
  const int before = dSpaceGetNumGeoms(sim.space);
  Cast(0.01);
  EXPECT_EQ(dSpaceGetNumGeoms(sim.space), before + 2592);
  DestroyLaserRays();
  EXPECT_EQ(dSpaceGetNumGeoms(sim.space), before);
  for (auto& column : sim.rays)
    for (dGeomID ray : column) EXPECT_EQ(ray, nullptr);
}

}  // namespace
