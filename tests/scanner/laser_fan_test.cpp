/*
 * Tests the laser fan in ODE: CastLaserFan creates one ray geom per slot in a space, each geom's
 * data pointing at its own LaserRay record, and DestroyLaserRays removes them. AimLaserFan creates
 * geoms on its first call and re-aims the same geoms on later calls with the same pattern. The
 * fixture casts from a fixed point in an otherwise empty space, with the heading turned about z.
 * The tests check directions, angle sums, record resets, collision bits, geom counts, and aimed
 * rays against cast ones bit for bit.
 */
#include "scanner/laser_fan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geometry/matrices.h"
#include "scanner/scan_pattern_file.h"
#include "world/object_kinds.h"
#include "world/world_constants.h"

namespace {

// The default fan, as its logs have always been: 72 x 36 rays of length 16.
constexpr int kAzimuthCount = 72;
// 72 × 36 = 2592 rays; both angles step by π/36, so elevation row 18, counted from -π/2, is the
// horizontal one.
constexpr int kElevationCount = 36;
// The range a record reports for a miss.
constexpr double kRayLength = 16.0;

// A fan in an empty space of its own, cast from a fixed point.
class LaserFanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ODE is opened before the space and closed only after the space is destroyed.
    dInitODE2(0);
    space_ = dSimpleSpaceCreate(nullptr);
  }
  void TearDown() override {
    // Tests also destroy their rays themselves, so this second call on the same fan must be
    // accepted.
    DestroyLaserRays(fan_.get());
    dSpaceDestroy(space_);
    dCloseODE();
  }

  void Cast(double theta) {
    // dRFromAxisAndAngle fills ODE's twelve-entry rotation at the front of T, leaving the 1 at
    // T[15] set here.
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
    // The record keeps helicopter-frame angles: azimuth 0 and elevation -π/4 at either heading.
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
    // Exact equality: the straight-down ray carries no rounding from the heading.
    EXPECT_EQ(dir[2], -1.0);
    const auto* record = static_cast<LaserRay*>(dGeomGetData(fan_->rays[i * kElevationCount + 0]));
    EXPECT_EQ(record->elevation, -(kPi / 2));
  }
  DestroyLaserRays(fan_.get());
}

TEST_F(LaserFanTest, AnglesAdvanceByRepeatedAddition) {
  Cast(0.01);
  // Expected angles are summed π/36 at a time, not computed as i × π/36, so the comparisons below
  // can be exact.
  double azimuth = 0.0;
  for (int i = 0; i < kAzimuthCount; ++i) {
    double elevation = -(kPi / 2);
    for (int j = 0; j < kElevationCount; ++j) {
      const auto* record = static_cast<LaserRay*>(dGeomGetData(fan_->rays[i * kElevationCount + j]));
      ASSERT_EQ(record->azimuth, azimuth);
      ASSERT_EQ(record->elevation, elevation);
      // A freshly cast record is reset: full length, category 0, no hit.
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
  // Eighteen additions of π/36 to -π/2 land just below zero, not exactly on it.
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
  // Destroying also clears each ray handle and the records' ray fields, checked here at one
  // record.
  for (dGeomID ray : fan_->rays) EXPECT_EQ(ray, nullptr);
  EXPECT_EQ(fan_->records[5 * kElevationCount + 5].ray, nullptr);
}

TEST_F(LaserFanTest, EachRayCarriesItsOwnRecordOfTheFan) {
  Cast(0.3);
  for (int i = 0; i < kAzimuthCount; ++i)
    for (int j = 0; j < kElevationCount; ++j) {
      // Each geom's data points into records, so records must not be moved or resized while its
      // rays exist.
      ASSERT_EQ(dGeomGetData(fan_->rays[i * kElevationCount + j]), &fan_->records[i * kElevationCount + j]);
      ASSERT_EQ(dGeomGetSpace(fan_->rays[i * kElevationCount + j]), space_);
    }
}

// Re-aimed rays are the rays a literal cast would create: the same origins, directions, lengths,
// bits and reset records, in every pattern and at every pose and step, and the same geoms as
// the first aimed cast made (none created, none left over).
TEST_F(LaserFanTest, AimedRaysAreTheRaysALiteralCastCreates) {
  ScanPattern rotating;
  ASSERT_TRUE(BuiltInScanPattern("rotating-16", &rotating));
  ScanPattern short_range = DefaultScanPattern();
  short_range.min_range = 0.5;
  short_range.max_range = 7;
  // Kept across all casts and aimed again each time, while fan_ is cast from scratch and
  // destroyed.
  LaserFan aimed;
  const int before = dSpaceGetNumGeoms(space_);
  // The pattern changes between entries, and rotating-16 is aimed at the consecutive times 7 and
  // 8.
  const struct {
    const ScanPattern pattern;
    int32_t time;
    double theta;
    double origin[3];
  } casts[] = {
      {DefaultScanPattern(), 0, 0.01, {0, 0, 4.5}},  {DefaultScanPattern(), 1, -1.19, {-3.1, 12.4, 3.5}},
      {rotating, 7, 2.5, {5, -5, 6}},               {rotating, 8, 2.8, {5, -4, 6}},
      {short_range, 3, 0.3, {1, 2, 3}},
  };
  for (const auto& c : casts) {
    SCOPED_TRACE("time " + std::to_string(c.time) + ", theta " + std::to_string(c.theta));
    double T[16] = {};
    T[15] = 1;
    dRFromAxisAndAngle(T, 0, 0, 1, c.theta);
    SetMatrix4Translation(T, c.origin);
    // Records as the collision pass leaves them, which the aim must clear.
    for (LaserRay& record : aimed.records) record = LaserRay{record.ray, 9, 9, 1, 32, reinterpret_cast<dGeomID>(space_), 0};
    AimLaserFan(&aimed, c.pattern, c.time, space_, c.origin, T);
    const std::vector<dGeomID> aimed_rays = aimed.rays;
    CastLaserFan(fan_.get(), c.pattern, c.time, space_, c.origin, T);
    const int rays = RaysPerStep(c.pattern);
    ASSERT_EQ(static_cast<int>(aimed.rays.size()), rays);
    // Only the aimed and the cast rays: a change of pattern left no geoms of the previous one.
    EXPECT_EQ(dSpaceGetNumGeoms(space_), before + 2 * rays);
    for (int k = 0; k < rays; ++k) {
      dVector3 start[2], dir[2];
      dGeomRayGet(aimed.rays[k], start[0], dir[0]);
      dGeomRayGet(fan_->rays[k], start[1], dir[1]);
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(start[0][i], start[1][i]) << "ray " << k;
        ASSERT_EQ(dir[0][i], dir[1][i]) << "ray " << k;
      }
      ASSERT_EQ(dGeomRayGetLength(aimed.rays[k]), dGeomRayGetLength(fan_->rays[k]));
      // The whole placement, not only what dGeomRayGet shows, and the box the pass asks for.
      ASSERT_EQ(std::memcmp(dGeomGetRotation(aimed.rays[k]), dGeomGetRotation(fan_->rays[k]), sizeof(dMatrix3)), 0)
          << "ray " << k;
      // The bounding boxes are compared by memcmp too, bit for bit, so even 0.0 against -0.0
      // counts as a difference.
      dReal box[2][6];
      dGeomGetAABB(aimed.rays[k], box[0]);
      dGeomGetAABB(fan_->rays[k], box[1]);
      ASSERT_EQ(std::memcmp(box[0], box[1], sizeof box[0]), 0) << "ray " << k;
      ASSERT_EQ(dGeomGetCategoryBits(aimed.rays[k]), kRayBits);
      ASSERT_EQ(dGeomGetCollideBits(aimed.rays[k]), kProbeCollideBits);
      ASSERT_EQ(dGeomGetData(aimed.rays[k]), &aimed.records[k]);
      const LaserRay& a = aimed.records[k];
      const LaserRay& b = fan_->records[k];
      ASSERT_EQ(a.ray, aimed.rays[k]);
      ASSERT_EQ(a.azimuth, b.azimuth);
      ASSERT_EQ(a.elevation, b.elevation);
      ASSERT_EQ(a.range, b.range);
      // Cleared from the 9s, the 32 and the space pointer written before the aim.
      ASSERT_EQ(a.category, 0);
      ASSERT_EQ(a.hit_geom, nullptr);
      ASSERT_EQ(a.start, b.start);
    }
    // Removing the literal cast makes the next entry's count again the aimed rays plus one new
    // cast.
    DestroyLaserRays(fan_.get());
    // The same pattern again re-aims the same geoms.
    AimLaserFan(&aimed, c.pattern, c.time + 1, space_, c.origin, T);
    EXPECT_EQ(aimed.rays, aimed_rays);
  }
  // After the last aim, destroying the aimed fan returns the space to its starting count.
  DestroyLaserRays(&aimed);
  EXPECT_EQ(dSpaceGetNumGeoms(space_), before);
}

}  // namespace
