// The callbacks that the window's frame loop drives: one frame is one simulation step. They fly
// the program-wide `sim`, hand the chase camera's view to the window and draw the scene.
#pragma once

// Starts the logs afresh and places the camera behind the helicopter, once, before the first frame.
void StartCallback();
// One step of `sim` (see TakeSteeredStep), then the view handed to the window when the step moved
// the camera, then the scene drawn; a failed write, the end of the path or an autopilot that gave
// up stops the loop. The pause flag is ignored: the helicopter flies on regardless.
void StepCallback(int pause);
// A key selects the flight mode: "x" hover, "." forward, "/" backward, "m" turn left,
// "," turn right, "c" climb, "v" descend; any other key changes nothing. A key that selects a
// mode while the autopilot has the controls hands them to the pilot for the rest of the run.
void CommandCallback(int cmd);
