/*
 * Turns the selected flight mode into one step of the helicopter's pose and keeps the 4 x 4
 * transform and the collision sphere in step with it. MoveHelicopter reads the mode's row of
 * kModeMotion, climbs, turns with the heading wrapped back into range, then steps along the new
 * heading. CreateHeliGeom must run first, since MoveHelicopter positions the sphere it makes.
 */
#include "simulator/helicopter.h"

#include "geometry/matrices.h"
#include "world/geom_ids.h"
#include "world/world.h"

namespace {

void StepAlongHeading(Helicopter* helicopter, double* T, double distance) {
  MakeHeliTransform(T, helicopter->position, helicopter->heading);
  const Vector3 ahead = {distance, 0.0, 0.0};
  Vector3 step;
  // Rotates (distance, 0, 0) by the heading: at a heading of pi/2 a step of 1 adds (0, 1, 0).
  RotateVector3(step, T, ahead);
  for (int k = 0; k < 3; ++k) helicopter->position[k] += step[k];
}

}  // namespace

std::optional<FlightMode> FlightModeForKey(int key) {
  switch (key) {
    case 'x': return kHover;
    case '.': return kForward;
    case '/': return kBackward;
    case 'm': return kTurnLeft;
    case ',': return kTurnRight;
    case 'c': return kClimb;
    case 'v': return kDescend;
    default: return std::nullopt;
  }
}

void MakeHeliTransform(double* T, const double* pos, double theta) {
  dRFromAxisAndAngle(T, 0, 0, 1, theta);
  SetMatrix4Translation(T, pos);
}

void MoveHelicopter(Helicopter* helicopter, double* T) {
  const double* motion = kModeMotion[helicopter->flight_mode];
  double* pos = helicopter->position;
  double& theta = helicopter->heading;
  // MakeHeliTransform leaves row 3 alone, so this sets it once.
  MakeIdentityMatrix4(T);
  // Adding the negative step is the same subtraction: the pose comes out bit for bit the same.
  if (motion[2] != 0) pos[2] += motion[2];
  if (motion[3] > 0) {
    theta += motion[3];
    // With kHalfTurn as pi, a heading of 3.1 turned by 0.1 becomes 3.2 - 2pi, about -3.083.
    if (theta > kHalfTurn) theta -= kFullTurn;
  } else if (motion[3] < 0) {
    theta += motion[3];
    if (theta < -kHalfTurn) theta += kFullTurn;
  }
  // theta is a reference to the heading, so the step runs along the heading just turned.
  if (motion[0] != 0) StepAlongHeading(helicopter, T, motion[0]);
  // Rebuilt from the final pose: without a step T would still be the identity.
  MakeHeliTransform(T, pos, theta);
  dGeomSetPosition(helicopter->sphere, pos[0], pos[1], pos[2]);
}

void CreateHeliGeom(Helicopter* helicopter, World* world) {
  helicopter->sphere = dCreateSphere(world->space, kSphereRadius);
  dGeomSetCategoryBits(helicopter->sphere, kHelicopterBits);
  dGeomSetCollideBits(helicopter->sphere, kProbeCollideBits);
  dGeomSetPosition(helicopter->sphere, helicopter->position[0], helicopter->position[1], helicopter->position[2]);
  RegisterGeomId(world, helicopter->sphere);
}
