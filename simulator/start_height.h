// Where the helicopter starts. In some generated worlds a tree or rock reaches into the sphere at
// the usual start (0, 0, 4.5); every move would then be undone for ever. There, and only there,
// the start is raised to the lowest clear height above (0, 0) in climb steps (0.5) from 4.5.
#pragma once

#include <optional>

struct World;

// True when the helicopter's sphere (radius 0.3) at pos touches the terrain, a trunk, a canopy or
// a rock of `world`, by the same ODE tests as the step's collision pass.
bool SphereTouchesWorld(const World& world, const double* pos);
// The lowest height h = 4.5 + 0.5 k (k = 0, 1, ...) at which the sphere over (x, y) touches
// nothing of `world`.
double LowestClearHeight(const World& world, double x, double y);
// The height of the terrain's surface under (x, y), or -infinity where there is none (off the grid
// or over a hole).
double GroundHeightUnder(const World& world, double x, double y);
// The lowest height h = z + 0.5 k (k = 0, 1, ...) at which the sphere over (x, y) touches nothing.
double LowestClearHeightFrom(const World& world, double x, double y, double z);
