// The scanner's noise on a fan of made-up returns: which returns change and how, the clamps,
// and a generator whose sequence is fixed by its algorithm.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "scanner/laser_fan.h"
#include "scanner/range_noise.h"

namespace {

// The default fan, as its logs have always been: 72 x 36 rays of length 16.
constexpr int kAzimuthCount = 72;
constexpr int kElevationCount = 36;
constexpr double kRayLength = 16.0;

// Any non-null pointer serves as the hit geom: nothing here dereferences it.
dGeomID FakeGeom(int n) { return reinterpret_cast<dGeomID>(static_cast<uintptr_t>(0x1000 + 16 * n)); }

// Every ray a hit at `range` of a rock, but for every seventh, a miss.
std::unique_ptr<LaserFan> Fan(double range) {
  auto fan = std::make_unique<LaserFan>();
  fan->records.resize(kAzimuthCount * kElevationCount);
  fan->rays.resize(kAzimuthCount * kElevationCount);
  for (int i = 0; i < kAzimuthCount; ++i)
    for (int j = 0; j < kElevationCount; ++j) {
      const bool miss = (i * kElevationCount + j) % 7 == 0;
      fan->records[i * kElevationCount + j] = LaserRay{nullptr, 0.1 * i, 0.1 * j, miss ? kRayLength : range, miss ? 0 : 32,
                                    miss ? nullptr : FakeGeom(i)};
    }
  return fan;
}

TEST(RangeNoiseTest, SplitMix64GivesItsPublishedSequence) {
  uint64_t state = 0;
  EXPECT_EQ(NextSplitMix64(&state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(NextSplitMix64(&state), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(NextSplitMix64(&state), 0x06c45d188009454fULL);
}

TEST(RangeNoiseTest, TheGeneratorsSequenceIsPinned) {
  // Computed by a separate Python transcription of SplitMix64 and xoshiro256** from their
  // published reference code: any change of algorithm, seeding or order shows here.
  ScanNoise noise;
  SeedScanNoise(&noise, 1, 0.1, 0.1);
  const uint64_t first = NextNoiseBits(&noise);
  const uint64_t second = NextNoiseBits(&noise);
  ScanNoise again;
  SeedScanNoise(&again, 1, 0.1, 0.1);
  EXPECT_EQ(NextNoiseBits(&again), first);
  EXPECT_EQ(NextNoiseBits(&again), second);
  EXPECT_EQ(first, 0xb3f2af6d0fc710c5ULL);
  EXPECT_EQ(second, 0x853b559647364ceaULL);
  ScanNoise other;
  SeedScanNoise(&other, 2, 0.1, 0.1);
  EXPECT_NE(NextNoiseBits(&other), first);
}

TEST(RangeNoiseTest, WithoutNoiseNothingChangesAndNothingIsDrawn) {
  ScanNoise noise;
  SeedScanNoise(&noise, 9, 0, 0);
  ScanNoise before = noise;
  auto fan = Fan(3.25);
  auto truth = Fan(3.25);
  AddScanNoise(&noise, DefaultScanPattern(), fan.get());
  ASSERT_EQ(fan->records.size(), truth->records.size());
  EXPECT_EQ(std::memcmp(fan->records.data(), truth->records.data(), sizeof(LaserRay) * fan->records.size()), 0);
  EXPECT_EQ(std::memcmp(before.state, noise.state, sizeof noise.state), 0);
}

TEST(RangeNoiseTest, KeptHitsKeepWhatTheyHitMissesStayMissesDropsBecomeMisses) {
  ScanNoise noise;
  SeedScanNoise(&noise, 4, 0.5, 0.3);
  auto fan = Fan(8);
  AddScanNoise(&noise, DefaultScanPattern(), fan.get());
  int dropped = 0, moved = 0;
  for (int i = 0; i < kAzimuthCount; ++i)
    for (int j = 0; j < kElevationCount; ++j) {
      const LaserRay& r = fan->records[i * kElevationCount + j];
      EXPECT_EQ(r.azimuth, 0.1 * i);
      EXPECT_EQ(r.elevation, 0.1 * j);
      if ((i * kElevationCount + j) % 7 == 0 || r.hit_geom == nullptr) {
        EXPECT_EQ(r.range, kRayLength);
        EXPECT_EQ(r.category, 0);
        EXPECT_EQ(r.hit_geom, nullptr);
        dropped += (i * kElevationCount + j) % 7 != 0;
      } else {
        EXPECT_EQ(r.category, 32);
        EXPECT_EQ(r.hit_geom, FakeGeom(i));
        moved += r.range != 8;
      }
    }
  // About 30% of the 2221 hits lost; every kept one moved.
  EXPECT_GT(dropped, 500);
  EXPECT_LT(dropped, 830);
  EXPECT_GT(moved, 1300);
}

TEST(RangeNoiseTest, NoisyRangesAreClampedToTheRaysLength) {
  ScanNoise noise;
  SeedScanNoise(&noise, 5, 20, 0);
  for (double range : {0.0, 0.5, 15.5, 16.0}) {
    auto fan = Fan(range);
    AddScanNoise(&noise, DefaultScanPattern(), fan.get());
    int at_zero = 0, at_length = 0;
    for (const LaserRay& r : fan->records) {
      EXPECT_GE(r.range, 0);
      EXPECT_LE(r.range, kRayLength);
      at_zero += r.range == 0;
      at_length += r.range == kRayLength && r.hit_geom != nullptr;
    }
    EXPECT_GT(at_zero, 300) << range;
    EXPECT_GT(at_length, 300) << range;
  }
}

TEST(RangeNoiseTest, GaussianHasUnitSpreadAndUniformStaysBelowOne) {
  ScanNoise noise;
  SeedScanNoise(&noise, 11, 1, 0);
  double sum = 0, squares = 0;
  const int n = 200000;
  for (int k = 0; k < n; ++k) {
    const double z = NextGaussian(&noise);
    sum += z;
    squares += z * z;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0, 0.01);
  EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1, 0.01);
  for (int k = 0; k < 100000; ++k) {
    const double u = NextUniform(&noise);
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 1);
  }
}

}  // namespace
