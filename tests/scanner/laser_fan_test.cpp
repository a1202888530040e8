#include "scanner/laser_fan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/matrices.h"
#include "world/object_kinds.h"
#include "world/world_constants.h"

namespace {

// The default fan, as its logs have always been: 72 x 36 rays of length 16.
constexpr int kAzimuthCount = 72;
constexpr int kElevationCount = 36;
constexpr double kRayLength = 16.0;

// A fan in an empty space of its own, cast from a fixed point.
class LaserFanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    space_ = dSimpleSpaceCreate(nullptr);
  }
  void TearDown() override {
    DestroyLaserRays(fan_.get());
    dSpaceDestroy(space_);
    dCloseODE();
  }

  void Cast(double theta) {
    double T[16] = {};
    T[15] = 1;
    dRFromAxisAndAngle(T, 0, 0, 1, theta);
    SetMatrix4Translation(T, origin_);
    CastLaserFan(fan_.get(), DefaultScanPattern(), 0, space_, origin_, T);
  }

  static void Direction(dGeomID ray, dVector3 dir) {
    dVector3 start;
    dGeomRayGet(ray, start, dir);
  }

  dSpaceID space_ = nullptr;
  std::unique_ptr<LaserFan> fan_ = std::make_unique<LaserFan>();
  const double origin_[3] = {0.0, 0.0, 4.5};
};

TEST_F(LaserFanTest, FanTurnsWithTheHeadingWhileRecordsKeepTheHelicopterFrame) {
  const double c45 = std::cos(kPi / 4);
  const struct {
    double theta, x, y;
  } cases[] = {{0.0, c45, 0.0}, {kPi / 2, 0.0, c45}};
  for (const auto& c : cases) {
    Cast(c.theta);
    dVector3 dir;
    Direction(fan_->rays[0 * kElevationCount + 9], dir);
    EXPECT_NEAR(dir[0], c.x, 1e-12);
    EXPECT_NEAR(dir[1], c.y, 1e-12);
    EXPECT_NEAR(dir[2], -c45, 1e-12);
    const auto* record = static_cast<LaserRay*>(dGeomGetData(fan_->rays[0 * kElevationCount + 9]));
    EXPECT_EQ(record->azimuth, 0.0);
    EXPECT_NEAR(record->elevation, -kPi / 4, 1e-12);
    DestroyLaserRays(fan_.get());
  }
}

TEST_F(LaserFanTest, FirstRowPointsExactlyDownAtEveryAzimuth) {
  Cast(0.7);
  for (int i = 0; i < kAzimuthCount; ++i) {
    dVector3 dir;
    Direction(fan_->rays[i * kElevationCount + 0], dir);
    EXPECT_EQ(dir[0], 0.0);
    EXPECT_EQ(dir[1], 0.0);
    EXPECT_EQ(dir[2], -1.0);
    const auto* record = static_cast<LaserRay*>(dGeomGetData(fan_->rays[i * kElevationCount + 0]));
    EXPECT_EQ(record->elevation, -(kPi / 2));
  }
  DestroyLaserRays(fan_.get());
}

TEST_F(LaserFanTest, AnglesAdvanceByRepeatedAddition) {
  Cast(0.01);
  double azimuth = 0.0;
  for (int i = 0; i < kAzimuthCount; ++i) {
    double elevation = -(kPi / 2);
    for (int j = 0; j < kElevationCount; ++j) {
      const auto* record = static_cast<LaserRay*>(dGeomGetData(fan_->rays[i * kElevationCount + j]));
      ASSERT_EQ(record->azimuth, azimuth);
      ASSERT_EQ(record->elevation, elevation);
      EXPECT_EQ(record->range, kRayLength);
      EXPECT_EQ(record->category, 0);
      EXPECT_EQ(record->hit_geom, nullptr);
      EXPECT_EQ(record->ray, fan_->rays[i * kElevationCount + j]);
      EXPECT_EQ(dGeomGetCategoryBits(fan_->rays[i * kElevationCount + j]), kRayBits);
      EXPECT_EQ(dGeomGetCollideBits(fan_->rays[i * kElevationCount + j]), kProbeCollideBits);
      elevation += kPi / 36;
    }
    azimuth += kPi / 36;
  }
  const auto* horizontal = static_cast<LaserRay*>(dGeomGetData(fan_->rays[0 * kElevationCount + 18]));
  EXPECT_LT(horizontal->elevation, 0.0);
  EXPECT_GT(horizontal->elevation, -1e-15);
  DestroyLaserRays(fan_.get());
}

TEST_F(LaserFanTest, DestroyLeavesNoRayInTheSpace) {
  const int before = dSpaceGetNumGeoms(space_);
  Cast(0.01);
  EXPECT_EQ(dSpaceGetNumGeoms(space_), before + 2592);
  DestroyLaserRays(fan_.get());
  EXPECT_EQ(dSpaceGetNumGeoms(space_), before);
  for (dGeomID ray : fan_->rays) EXPECT_EQ(ray, nullptr);
  EXPECT_EQ(fan_->records[5 * kElevationCount + 5].ray, nullptr);
}

TEST_F(LaserFanTest, EachRayCarriesItsOwnRecordOfTheFan) {
  Cast(0.3);
  for (int i = 0; i < kAzimuthCount; ++i)
    for (int j = 0; j < kElevationCount; ++j) {
      ASSERT_EQ(dGeomGetData(fan_->rays[i * kElevationCount + j]), &fan_->records[i * kElevationCount + j]);
      ASSERT_EQ(dGeomGetSpace(fan_->rays[i * kElevationCount + j]), space_);
    }
}

}  // namespace
