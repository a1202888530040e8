#include "simulator/simulation.h"

#include <cstdio>

#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "simulator/camera.h"
#include "simulator/collision.h"
#include "simulator/helicopter.h"
#include "simulator/scene.h"
#include "simulator/sim_state.h"

void StartCallback() {
  EmptyLogs();
  Matrix4 T;
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, sim.helipos, sim.helitheta);
  UpdateCamera(T);
}

void StepCallback(int /*pause*/) {
  std::printf("time = %d\n", sim.time);
  dVector3 savedpos;
  CopyVector3(savedpos, sim.helipos);
  const double savedtheta = sim.helitheta;

  Matrix4 T;
  MoveHelicopter(T);
  CastLaserFan(sim.helipos, T);
  sim.collisionflag = 0;
  RunCollisionPass();

  if (sim.collisionflag == 1) {
    // The sphere stays at the refused place; the next move puts it where that step wants it.
    CopyVector3(sim.helipos, savedpos);
    sim.helitheta = savedtheta;
    MakeHeliTransform(T, sim.helipos, sim.helitheta);
  } else if (sim.FlightMode != 0) {
    UpdateCamera(T);
    LogStep();
    sim.time += 1;
  } else if (sim.time == 0) {
    LogStep();
    sim.time = 1;
  }

  DrawWorldObjects();
  DrawTerrain();
  DrawHelicopter(T);
  DestroyLaserRays();
}

void CommandCallback(int cmd) {
  const int mode = FlightModeForKey(cmd);
  if (mode >= 0) sim.FlightMode = mode;
}
