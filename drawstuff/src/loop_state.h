// What the frame loop shares with the drawing calls and the window's input handlers. One
// loop runs at a time, on one thread, so these are plain program-wide variables.
#pragma once

#include "key_ring.h"
#include "viewpoint.h"

namespace drawstuff {

struct LoopState {
  Viewpoint view;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  KeyRing keys;
  bool running = false;          // inside dsSimulationLoop
  bool drawing = false;          // inside the step callback, with a window to draw into
  bool textures = true;
  bool shadows = true;
  bool paused = false;
  bool step_once = false;        // run one unpaused step while paused
  bool exit_requested = false;   // the exit shortcut or a closed window
  bool stop_requested = false;   // dsStop
  bool failed = false;           // a file of the loop's own (the screenshot) could not be written
};

extern LoopState g_loop;

// Shapes handed to the renderer since the program started; tests read it to tell a drawing
// call that drew from one that did nothing.
extern long long g_shapes_drawn;

// Queues a typed character for the command callback, as the window does for each key
// press; only printable characters (32..126) are kept. Returns false if it was not queued.
bool TypeKey(int character);

}  // namespace drawstuff
