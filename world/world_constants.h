// Numbers that fix the generated world. The world must come out the same on every run with the
// same runtime library, so these are part of the world's definition, not tuning knobs.
#pragma once

// The value of pi throughout the world build: fifteen significant digits, not the full double.
constexpr double kPi = 3.14159265358979;

// Category bits say what a geom is; collide bits say what it may touch. World objects collide
// only with rays (1) and the helicopter (2), never with each other.
constexpr unsigned kRayBits = 1;
constexpr unsigned kHelicopterBits = 2;
constexpr unsigned kTerrainBits = 4;
constexpr unsigned kTrunkBits = 8;
constexpr unsigned kCanopyBits = 16;
constexpr unsigned kRockBits = 32;
constexpr unsigned kWorldCollideBits = kRayBits | kHelicopterBits;
constexpr unsigned kProbeCollideBits = kTerrainBits | kTrunkBits | kCanopyBits | kRockBits;  // 60

// Terrain heights are clamped into [0, kMaxHeight].
constexpr double kMaxHeight = 3.0;
