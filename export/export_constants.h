// Numbers the exporter relies on: what a run holds, and what the exporter writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/scanner_constants.h"
#include "world/world_constants.h"

// --- What a run holds ---------------------------------------------------------------------------
// The world's own numbers (grid, counts, categories, pi) come from the world layer, and a run's
// rays per step, their order and length from its scan pattern (run.json's scanner); these follow
// from them.

// What a ray that hit nothing logs as its category and identifier.
constexpr int kMissCategory = 0;
// The terrain is the first geom a world registers.
constexpr int32_t kTerrainId = 1;

// --- What the exporter writes -------------------------------------------------------------------

// LAS classes: the standard ones where one fits (2 ground, 5 high vegetation), user-definable
// classes (64 and up) for what the standard has no class for.
constexpr uint8_t kLasGround = 2;
constexpr uint8_t kLasHighVegetation = 5;
constexpr uint8_t kLasTrunk = 64;
constexpr uint8_t kLasRock = 65;
constexpr uint8_t kLasMiss = 66;  // only with --keep-misses: the end of a ray that hit nothing
// A thousandth of a world unit: finer than any use of a cloud needs, and coarse enough that every
// flight's coordinates fit the format's 32-bit stored numbers many times over.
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
