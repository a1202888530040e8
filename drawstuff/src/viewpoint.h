// The camera: where it stands and where it looks, and how mouse drags move it.
// Angles are degrees: heading 0 looks along +x and grows counter-clockwise about +z seen
// from above; a negative pitch looks down; roll turns the picture about the line of sight.
#pragma once

namespace drawstuff {

struct Viewpoint {
  float xyz[3] = {0.0f, 0.0f, 1.0f};
  float hpr[3] = {0.0f, 0.0f, 0.0f};
};

// The same direction in -180..180.
float WrapDegrees(float degrees);

// Column-major world-to-eye matrix for this viewpoint (OpenGL's eye looks along -z, +y up).
void ViewMatrix(double matrix[16], const Viewpoint& view);

// Unit vector along the line of sight.
void ViewDirection(double direction[3], const Viewpoint& view);

enum class DragMode { kTurn, kMove, kLift };

// Pixels dragged to the right (dx) and down (dy). kTurn turns the view with the mouse (right
// turns right, down looks down); kMove walks along the ground (up walks forward, right steps
// right); kLift rises with an upward drag and steps sideways with a sideways one.
void ApplyMouseDrag(Viewpoint* view, DragMode mode, double dx, double dy);

}  // namespace drawstuff
