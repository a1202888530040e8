/*
 * Turns the helicopter's transform into the chase camera's pose. ChaseCameraView computes the pose
 * in doubles, and UpdateCamera stores it in the state as floats for the window.
 */
#include "simulator/camera.h"

#include "geometry/matrices.h"
#include "simulator/sim_state.h"

ChaseView ChaseCameraView(const double* T, double heading) {
  // A w of 1 makes the offset a point, so the transform's translation is applied as well as its
  // rotation.
  const Vector4 offset = {-kCameraBehind, 0.0, kCameraAbove, 1.0};  // in the helicopter's frame
  Vector4 q;
  TransformVector4(q, T, offset);
  ChaseView view;
  view.heading = heading * 180 / kPi;
  for (int k = 0; k < 3; ++k) view.position[k] = q[k];
  return view;
}

ChaseView UpdateCamera(SimState* state, const double* T) {
  const ChaseView view = ChaseCameraView(T, state->helicopter.heading);
  state->camera_hpr[0] = static_cast<float>(view.heading);
  for (int k = 0; k < 3; ++k) state->camera_position[k] = static_cast<float>(view.position[k]);
  state->camera_moved = true;
  return view;
}
