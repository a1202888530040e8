// The chase camera: 1 unit behind the helicopter along its heading and 0.25 above it, looking
// along the heading 17 degrees down.
#pragma once

#include "geometry/types.h"

struct SimState;

// Where the camera goes for one pose, in full precision (the window gets floats).
struct ChaseView {
  double heading;   // degrees, from the helicopter's heading
  Vector3 position;
};

// The view behind the pose of T (the helicopter's transform) turned to `heading`.
ChaseView ChaseCameraView(const double* T, double heading);
// Places the camera behind the pose of T: writes state->camera_position and the heading of
// state->camera_hpr and sets state->camera_moved (the window's callbacks hand the view to the
// window). Returns the view for the console's camera lines.
ChaseView UpdateCamera(SimState* state, const double* T);
