// Numbers the exporter relies on. The first group mirrors what the simulator writes into a run
// (kept here until the world and scanner layers can be linked headless); the second fixes what the
// exporter writes.
#pragma once

#include <cstdint>

// --- What a run holds ---------------------------------------------------------------------------

// The fan: 72 azimuth columns of 36 elevation rows, logged azimuth index outer.
constexpr int kAzimuthCount = 72;
constexpr int kElevationCount = 36;
constexpr int kRaysPerStep = kAzimuthCount * kElevationCount;  // 2592 scan lines per logged step
// A ray that hits nothing logs its full length.
constexpr double kRayLength = 16.0;
// The terrain grid has 33 x 33 vertices, so 32 x 32 cells of two triangles.
constexpr int kGridSize = 33;
// The world's value of pi: fifteen significant digits, as the simulator uses it for the fan angles
// and the rocks' headings.
constexpr double kPi = 3.14159265358979;
// Counts of a run that has no run.json, the only world zorvik made before it wrote one.
constexpr int kDefaultTrees = 100;
constexpr int kDefaultRocks = 150;

// Category bits of what a ray hit, as logged; 0 is a miss.
constexpr int kMissCategory = 0;
constexpr int kTerrainCategory = 4;
constexpr int kTrunkCategory = 8;
constexpr int kCanopyCategory = 16;
constexpr int kRockCategory = 32;

// --- What the exporter writes -------------------------------------------------------------------

// LAS classes: the standard ones where one fits (2 ground, 5 high vegetation), user-definable
// classes (64 and up) for what the standard has no class for.
constexpr uint8_t kLasGround = 2;
constexpr uint8_t kLasHighVegetation = 5;
constexpr uint8_t kLasTrunk = 64;
constexpr uint8_t kLasRock = 65;
constexpr uint8_t kLasMiss = 66;  // only with --keep-misses: the end of a ray that hit nothing
// Millimetres of the world unit: finer than the logs' six decimals would need only for ranges,
// and coarse enough that any flight fits the 32-bit coordinates with room to spare.
constexpr double kLasScale = 0.001;

// Files are written in blocks of this size: large enough that system calls cost nothing next to
// formatting, small enough to stay in cache.
constexpr std::size_t kWriteBlockBytes = 1 << 20;

// Capsules of world.ply: segments around the axis and rings per hemispherical cap. With 32 and 8
// every vertex lies on the true surface and no point of the mesh is farther than 1% of the
// capsule's radius from it (checked in the tests), about 15 mm for the largest rock.
constexpr int kCapsuleSegments = 32;
constexpr int kCapsuleCapRings = 8;
constexpr double kTessellationErrorPerRadius = 0.01;
