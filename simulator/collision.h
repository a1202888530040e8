// The step's collision test: one pass over the collision space finds what each laser ray hits
// first and whether the helicopter's sphere touches the world.
#pragma once

#include <ode/ode.h>

// ODE's near callback for one pair of geoms that may touch. For a laser ray it draws a marker
// at each contact, keeps the nearest contact in the ray's LaserRay record (a tie goes to the
// contact examined later) and marks a hit canopy; for the helicopter it sets sim.collisionflag.
void NearCallback(void* data, dGeomID o1, dGeomID o2);

// The whole pass over sim.space with NearCallback.
void RunCollisionPass();
