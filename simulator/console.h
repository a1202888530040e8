// The console report, the program's only text on standard output, printed in this one file:
// "creating 3DWorld" and a line feed per tree at start, the camera lines when the camera moves,
// and per step the step line and the pose line.
//
// Each report is formatted whole and handed to stdio in one piece, well within one buffer of
// it: a write to a reader that has stopped reading then blocks in one write(2) that a stop
// signal interrupts, instead of one that stdio would start again.
#pragma once

#include <string>

#include "geometry/types.h"
#include "simulator/camera.h"

struct World;

// Standard output as the run has found it. Once a write fails, nothing more is printed: the
// rest of the report goes to /dev/null, so no later write can block or fail again.
struct Console {
  bool gone = false;  // a write failed
  int error = 0;      // its errno: EINTR is a stop signal arriving while the reader did not read
  // An embedding that keeps the report for itself: the text is appended to `kept` (which the
  // embedding empties as it reads it) and standard output is never touched.
  bool kept_apart = false;
  std::string kept;
};

// What one step reports.
struct StepReport {
  int time = 0;            // the step counter when the step began
  Vector3 moved_position = {};   // the pose after the move, shown even when the move is then undone
  double moved_heading = 0;
  bool camera_moved = false;  // a logged moving step: the camera lines follow
  ChaseView view = {};
};

// Each of these returns false when the console is gone, now or before (the text is not printed).
// "creating 3DWorld\n", then one line feed for each tree of the world.
bool PrintWorldReport(Console* console, const World& world);
// "helipos = (x, y, z)\n", "camerahpr[0] = %f\n" and "camerapos = (x, y, z)\n".
bool PrintCameraLines(Console* console, const double* position, const ChaseView& view);
// "time = %d\n", "helitheta = %f, helipos=(x, y, z)\n", then the camera lines if it moved.
bool PrintStepReport(Console* console, const StepReport& report);

// A write failed for another reason than a stop signal (a reader that went away): the run has
// failed. The message is on standard error.
bool ConsoleFailed(const Console& console);
// Hands what stdio still holds to standard output at the end of the run. After a stop signal a
// reader that is not reading gets nothing more, rather than the process waiting on it. Returns
// false when the console failed now or before.
bool FinishConsole(Console* console, bool stopped_by_signal);
