// Drawing the scene every step through the window layer: contact markers, trees, rocks, terrain,
// helicopter.
#pragma once

#include <ode/ode.h>

struct CollisionOutcome;
struct Helicopter;
struct SimState;
struct World;

// A capsule, box or sphere geom at its own position and rotation; anything else draws nothing.
void DrawGeomShape(dGeomID geom);
// A small sphere at every laser contact the pass examined, in the order examined. Drawn first in
// the step, before any colour is set, they take the window's colour at the start of a frame.
void DrawContactMarkers(const CollisionOutcome& outcome);
// The world's objects kind by kind in the table's order (all trunks, then all canopies, then all
// rocks), each kind's in identifier order and in its colour, or its colour once hit when a ray has
// hit the object. The terrain's mesh draws nothing here: DrawTerrain draws it.
void DrawWorldObjects(const World& world);
// The 2048 terrain triangles in the terrain's colour.
void DrawTerrain(const World& world);
// Each mesh object of the user's scene, triangle by triangle, in its kind's colour.
void DrawMeshObjects(const World& world);
// Tail, body and rotor at the pose of T (the helicopter's transform).
void DrawHelicopter(const Helicopter& helicopter, const double* T);
// The scene after a step: the step's contact markers, the world's objects, the terrain and the
// helicopter at its pose, in that order.
void DrawScene(const SimState& state);
