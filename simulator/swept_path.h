// The volume the helicopter's sphere sweeps in one move: a move of 1 unit is longer than the
// sphere is wide (0.6), so a test of the sphere where the move ends alone lets it pass through
// thin trunks, walls and ridges of the ground.
#pragma once

#include <ode/ode.h>

struct CollisionIndex;

// Whether the sphere of radius 0.3, carried in a straight line from `from` to `to`, touches the
// terrain, a tree or a rock on the way: whether any of the world geoms of `index` (built from
// `space` if it is still empty) comes closer than 0.3 to the segment. A move of length zero
// sweeps nothing beyond the sphere at its end, which the step's pass tests: false.
bool PathTouchesWorld(CollisionIndex* index, dSpaceID space, const double* from, const double* to);
