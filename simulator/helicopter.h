// The helicopter: a pose (position, heading) that the flight mode changes by a fixed amount
// every step, the 4 x 4 transform of that pose, and a collision sphere that follows it. It has
// no dynamics; only the step's collision test can refuse a move.
#pragma once

#include <ode/ode.h>

#include <optional>

#include "simulator/simulator_constants.h"

struct World;

// The flight modes, selected by keys; each is one row of kModeMotion.
enum FlightMode { kHover = 0, kForward = 1, kBackward = 2, kTurnLeft = 3, kTurnRight = 4, kClimb = 5, kDescend = 6 };
constexpr int kFlightModeCount = 7;

// The commanded motion per step of each mode: forward, left, up (world units) and heading
// change (radians, counter-clockwise). MoveHelicopter applies the current mode's row and the
// movement log writes it.
constexpr double kModeMotion[kFlightModeCount][4] = {
    {0, 0, 0, 0},                          // hover
    {kForwardStep, 0, 0, 0},               // forward
    {-kForwardStep, 0, 0, 0},              // backward
    {kForwardStep, 0, 0, kTurnStep},       // turn left, then forward
    {kForwardStep, 0, 0, -kTurnStep},      // turn right, then forward
    {0, 0, kClimbStep, 0},                 // climb
    {0, 0, -kClimbStep, 0},                // descend
};

struct Helicopter {
  // Pose after the last accepted move; the fourth element of position is unused.
  dVector3 position = {0.0, 0.0, kStartHeight, 0.0};
  double heading = kStartHeading;  // heading about +z, radians, within +-pi
  FlightMode flight_mode = kHover;  // kept until a key selects another
  dGeomID sphere = nullptr;        // the collision sphere, once CreateHeliGeom has made it
};

// The flight mode chosen by a key, or none for a key that selects none.
std::optional<FlightMode> FlightModeForKey(int key);

// Rows 0 to 2 of T: the turn about +z by theta, and pos in column 3. Row 3 is left alone.
void MakeHeliTransform(double* T, const double* pos, double theta);
// Applies one step of the helicopter's mode: first the climb or turn, then the step along the
// (new) heading. Leaves the new pose's transform in T and moves the sphere there.
void MoveHelicopter(Helicopter* helicopter, double* T);
// The sphere of radius 0.3 at position in world->space, touching the terrain, trunks, canopies
// and rocks; it takes the world's next geom identifier.
void CreateHeliGeom(Helicopter* helicopter, World* world);
