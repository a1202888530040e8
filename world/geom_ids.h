// Stable identifiers for a world's geoms.
//
// A geom handle is an address, which differs between runs and does not fit "%d". Each geom
// registered with a world instead gets a number in creation order from 1: the terrain mesh, then
// each tree's trunk and canopy, then each rock (and, in the program, the helicopter's sphere).
// The world files and the scan log write these numbers, so a laser return can be matched to its
// trunk or rock line.
#pragma once

#include <ode/ode.h>

struct World;

// Gives `geom` the world's next identifier and returns it.
int RegisterGeomId(World* world, dGeomID geom);
// The identifier of `geom` in `world`, or 0 for null or a geom that was never registered there.
int GeomId(const World& world, dGeomID geom);
