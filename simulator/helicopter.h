// The helicopter: a pose (sim.helipos, sim.helitheta) that the flight mode changes by a fixed
// amount every step, the 4 x 4 transform of that pose, and a collision sphere that follows it.
// It has no dynamics; only the step's collision test can refuse a move.
#pragma once

// The flight modes, selected by keys; each is one row of ModeMotion.
enum FlightModes { kHover = 0, kForward = 1, kBackward = 2, kTurnLeft = 3, kTurnRight = 4, kClimb = 5, kDescend = 6 };
constexpr int kFlightModeCount = 7;

// The commanded motion per step of each mode: forward, left, up (world units) and heading
// change (radians, counter-clockwise). The movement log writes the current mode's row.
extern const double ModeMotion[kFlightModeCount][4];

// The flight mode chosen by a key, or -1 for a key that selects none.
int FlightModeForKey(int key);

// Rows 0 to 2 of T: the turn about +z by theta, and pos in column 3. Row 3 is left alone.
void MakeHeliTransform(double* T, const double* pos, double theta);
// Applies one step of sim.FlightMode, leaves the new pose's transform in T, moves the sphere and
// prints "helitheta = %f, helipos=(%f, %f, %f)".
void MoveHelicopter(double* T);
// The sphere of radius 0.3 at sim.helipos, touching the terrain, trunks, canopies and rocks.
void CreateHeliGeom();
