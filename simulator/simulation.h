// The callbacks that the window's frame loop drives: one frame is one simulation step.
#pragma once

// Starts the logs afresh and places the camera behind the helicopter, once, before the first frame.
void StartCallback();
// One step: move, cast the laser fan, test for collisions, then undo the move or log it, draw,
// and destroy the step's rays. The pause flag is ignored: the helicopter flies on regardless.
void StepCallback(int pause);
// A key selects the flight mode: "x" hover, "." forward, "/" backward, "m" turn left,
// "," turn right, "c" climb, "v" descend; any other key changes nothing.
void CommandCallback(int cmd);
