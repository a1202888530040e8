// Drawing the scene every step through the window layer: trees, rocks, terrain, helicopter.
#pragma once

#include <ode/ode.h>

// A capsule, box or sphere geom at its own position and rotation; anything else draws nothing.
void DrawGeomShape(dGeomID geom);
// All trunks, then all canopies (bright green until hit, dark green after), then all rocks.
void DrawWorldObjects();
// The 2048 terrain triangles in the terrain's colour.
void DrawTerrain();
// Tail, body and rotor at the pose of T (the helicopter's transform).
void DrawHelicopter(const double* T);
