// The step's collision test: one pass over the collision space finds what each laser ray hits
// first and whether the helicopter's sphere touches the world.
#pragma once

#include <ode/ode.h>

// ODE's near callback for one pair of geoms that may touch. For a laser ray it draws a marker
// at each contact, keeps the nearest contact in the ray's LaserRay record (a tie goes to the
// contact examined later) and marks a hit canopy; for the helicopter it sets sim.collisionflag.
void NearCallback(void* data, dGeomID o1, dGeomID o2);

// The step's pass with NearCallback: through the collision index, unless sim.literalcollisionpass
// asks for the plain pass over every pair of the space. Both give the same calls in the same order.
void RunCollisionPass();

// Every pair of sim.space, as the simple space offers them.
void CollideAllPairs(void* data, dNearCallback* callback);
// The pairs that the full pass would offer, the same calls in the same order: each ray of
// sim.rays (newest first) with the world geoms whose boxes its box overlaps, then the
// helicopter's sphere with the world geoms that its box overlaps.
void CollideThroughIndex(void* data, dNearCallback* callback);
