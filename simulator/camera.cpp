#include "simulator/camera.h"

#include <drawstuff/drawstuff.h>

#include <cstdio>

#include "geometry/matrices.h"
#include "geometry/printing.h"
#include "simulator/sim_state.h"
#include "world/world_constants.h"

void UpdateCamera(const double* T) {
  const Vector4 offset = {-1.0, 0.0, 0.25, 1.0};  // in the helicopter's frame
  Vector4 q;
  TransformVector4(q, T, offset);

  std::printf("helipos = ");
  PrintVector3(sim.helipos);
  const double heading = sim.helitheta * 180 / kPi;
  sim.camerahpr[0] = static_cast<float>(heading);
  std::printf("camerahpr[0] = %f\n", heading);
  for (int k = 0; k < 3; ++k) sim.camerapos[k] = static_cast<float>(q[k]);
  std::printf("camerapos = ");
  PrintVector3(q);
  dsSetViewpoint(sim.camerapos, sim.camerahpr);
}
