#include "simulator/camera.h"

#include <drawstuff/drawstuff.h>

#include "geometry/matrices.h"
#include "simulator/sim_state.h"

ChaseView ChaseCameraView(const double* T, double helitheta) {
  const Vector4 offset = {-kCameraBehind, 0.0, kCameraAbove, 1.0};  // in the helicopter's frame
  Vector4 q;
  TransformVector4(q, T, offset);
  ChaseView view;
  view.heading = helitheta * 180 / kPi;
  for (int k = 0; k < 3; ++k) view.position[k] = q[k];
  return view;
}

ChaseView UpdateCamera(SimState* state, const double* T) {
  const ChaseView view = ChaseCameraView(T, state->helicopter.helitheta);
  state->camerahpr[0] = static_cast<float>(view.heading);
  for (int k = 0; k < 3; ++k) state->camerapos[k] = static_cast<float>(view.position[k]);
  dsSetViewpoint(state->camerapos, state->camerahpr);
  return view;
}
