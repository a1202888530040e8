// The console report, the program's only text on standard output, printed in this one file:
// "creating 3DWorld" and a line feed per tree at start, the camera lines when the camera moves,
// and per step the step line and the pose line.
#pragma once

#include "geometry/types.h"
#include "simulator/camera.h"

struct World;

// What one step reports.
struct StepReport {
  int time = 0;            // the step counter when the step began
  Vector3 movedpos = {};   // the pose after the move, shown even when the move is then undone
  double movedtheta = 0;
  bool cameramoved = false;  // a logged moving step: the camera lines follow
  ChaseView view = {};
};

// "creating 3DWorld\n", then one line feed for each tree of the world.
void PrintWorldReport(const World& world);
// "helipos = (x, y, z)\n", "camerahpr[0] = %f\n" and "camerapos = (x, y, z)\n".
void PrintCameraLines(const double* helipos, const ChaseView& view);
// "time = %d\n", "helitheta = %f, helipos=(x, y, z)\n", then the camera lines if it moved.
void PrintStepReport(const StepReport& report);
