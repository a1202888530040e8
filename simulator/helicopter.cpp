#include "simulator/helicopter.h"

#include <cstdio>

#include "geometry/matrices.h"
#include "geometry/printing.h"
#include "simulator/sim_state.h"
#include "world/geom_ids.h"
#include "world/world_constants.h"

namespace {

constexpr double kHalfTurn = 3.14159265358979;  // the heading is kept within +-kHalfTurn
constexpr double kFullTurn = 6.28318530717958;
constexpr double kTurnStep = 0.3;
constexpr double kClimbStep = 0.5;
constexpr double kSphereRadius = 0.3;

void StepAlongHeading(double* T, double sign) {
  MakeHeliTransform(T, sim.helipos, sim.helitheta);
  const Vector3 ahead = {sign, 0.0, 0.0};
  Vector3 step;
  RotateVector3(step, T, ahead);
  for (int k = 0; k < 3; ++k) sim.helipos[k] += step[k];
}

}  // namespace

const double ModeMotion[kFlightModeCount][4] = {
    {0, 0, 0, 0},       // hover
    {1, 0, 0, 0},       // forward
    {-1, 0, 0, 0},      // backward
    {1, 0, 0, 0.3},     // turn left, then forward
    {1, 0, 0, -0.3},    // turn right, then forward
    {0, 0, 0.5, 0},     // climb
    {0, 0, -0.5, 0},    // descend
};

int FlightModeForKey(int key) {
  switch (key) {
    case 'x': return kHover;
    case '.': return kForward;
    case '/': return kBackward;
    case 'm': return kTurnLeft;
    case ',': return kTurnRight;
    case 'c': return kClimb;
    case 'v': return kDescend;
    default: return -1;
  }
}

void MakeHeliTransform(double* T, const double* pos, double theta) {
  dRFromAxisAndAngle(T, 0, 0, 1, theta);
  SetMatrix4Translation(T, pos);
}

void MoveHelicopter(double* T) {
  MakeIdentityMatrix4(T);
  switch (sim.FlightMode) {
    case kClimb: sim.helipos[2] += kClimbStep; break;
    case kDescend: sim.helipos[2] -= kClimbStep; break;
    case kTurnLeft:
      sim.helitheta += kTurnStep;
      if (sim.helitheta > kHalfTurn) sim.helitheta -= kFullTurn;
      break;
    case kTurnRight:
      sim.helitheta -= kTurnStep;
      if (sim.helitheta < -kHalfTurn) sim.helitheta += kFullTurn;
      break;
    default: break;
  }
  if (sim.FlightMode == kForward || sim.FlightMode == kTurnLeft || sim.FlightMode == kTurnRight) {
    StepAlongHeading(T, 1.0);
  } else if (sim.FlightMode == kBackward) {
    StepAlongHeading(T, -1.0);
  }
  MakeHeliTransform(T, sim.helipos, sim.helitheta);
  dGeomSetPosition(sim.heligeom, sim.helipos[0], sim.helipos[1], sim.helipos[2]);
  std::printf("helitheta = %f, helipos=", sim.helitheta);
  PrintVector3(sim.helipos);
}

void CreateHeliGeom() {
  sim.heligeom = dCreateSphere(sim.space, kSphereRadius);
  dGeomSetCategoryBits(sim.heligeom, kHelicopterBits);
  dGeomSetCollideBits(sim.heligeom, kProbeCollideBits);
  dGeomSetPosition(sim.heligeom, sim.helipos[0], sim.helipos[1], sim.helipos[2]);
  RegisterGeomId(sim.heligeom);
}
