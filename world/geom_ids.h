// Stable identifiers for the world's geoms.
//
// A geom handle is an address, which differs between runs and does not fit "%d". Each world geom
// instead gets a number in creation order from 1: the terrain mesh, then each tree's trunk and
// canopy, then each rock, then the helicopter's sphere. The world files and the scan log write
// these numbers, so a laser return can be matched to its trunk or rock line.
#pragma once

#include <ode/ode.h>

// Gives `geom` the next identifier and returns it.
int RegisterGeomId(dGeomID geom);
// The identifier of `geom`, or 0 for null or a geom that was never registered.
int GeomId(dGeomID geom);
