// Numbers that fix the laser fan. The scan log's layout (2592 lines a step, azimuth outer) and
// every logged angle follow from them, so they are part of the log format, not tuning knobs.
#pragma once

#include "world/world_constants.h"

// 72 x 5 degrees go once round the helicopter.
constexpr int kAzimuthCount = 72;
// 36 x 5 degrees go from straight down to 85 degrees up: the fan never looks straight up.
constexpr int kElevationCount = 36;
// Rays of one step, and so scan lines of one logged step: 2592.
constexpr int kRaysPerStep = kAzimuthCount * kElevationCount;
// Long enough to reach the ground from the usual flying heights, short enough to keep a step's
// ray tests local.
constexpr double kRayLength = 16.0;
// 5 degrees, from the system's pi, so every angle carries the same rounding as before.
constexpr double kAngleStep = kPi / 36;
// The first row of every column points straight down.
constexpr double kElevationStart = -(kPi / 2);
