// ODE's collision test, safe to call from several threads at once.
//
// ODE keeps the scratch of its triangle-mesh colliders in one cache for the whole process unless
// it was built with thread-local storage (its configuration string then names
// "ODE_EXT_mt_collisions"; Debian's build does not). Two flights stepping on two threads would
// share that cache, so every test of a pair that includes a mesh (the terrain) holds one
// process-wide lock; the other pairs, and everything else of a step, run side by side. With one
// thread the lock is never contended and the results are ODE's own.
#pragma once

#include <ode/ode.h>

// dCollide(o1, o2, flags, contacts, skip), under the lock when o1 or o2 is a triangle mesh.
int CollideGeoms(dGeomID o1, dGeomID o2, int flags, dContactGeom* contacts, int skip);
