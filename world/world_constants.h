// Numbers that fix the generated world. The world must come out the same on every run with the
// same runtime library, so these are part of the world's definition, not tuning knobs.
#pragma once

// The value of pi throughout the system: fifteen significant digits, not the full double. Every
// angle derived from it (the fan's steps, the half and full turn) inherits its rounding.
constexpr double kPi = 3.14159265358979;

// Category bits say what a geom is; collide bits say what it may touch. World objects collide
// only with rays (1) and the helicopter (2), never with each other. What each object bit means
// (name, classes, colours, reflectance) is in object_kinds.h, which also gives kProbeCollideBits.
constexpr unsigned kRayBits = 1;
constexpr unsigned kHelicopterBits = 2;
constexpr unsigned kTerrainBits = 4;
constexpr unsigned kTrunkBits = 8;
constexpr unsigned kCanopyBits = 16;
constexpr unsigned kRockBits = 32;
constexpr unsigned kBuildingBits = 64;
constexpr unsigned kWorldCollideBits = kRayBits | kHelicopterBits;

// Terrain heights are clamped into [0, kMaxHeight].
constexpr double kMaxHeight = 3.0;

// 33 = 2^5 + 1 vertices per row and column: the subdivision halves squares down to one cell.
constexpr int kGridSize = 33;
constexpr int kTerrainVertexCount = kGridSize * kGridSize;
constexpr int kTerrainTriangleCount = 2 * (kGridSize - 1) * (kGridSize - 1);

// The default world's objects; each stands on its own vertex, so together they must stay well
// below the 1089 vertices for the free-vertex draw to end quickly.
constexpr int kTreeCount = 100;
constexpr int kRockCount = 150;
