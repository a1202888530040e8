// The chase camera: 1 unit behind the helicopter along its heading and 0.25 above it, looking
// along the heading 17 degrees down.
#pragma once

// Places the window's viewpoint behind the pose of T (the helicopter's transform) and prints the
// "helipos = ", "camerahpr[0] = " and "camerapos = " lines.
void UpdateCamera(const double* T);
