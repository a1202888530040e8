// Entry points for tests only; the program never calls these.
#pragma once

namespace drawstuff {

// Types a character straight into the key ring, as the window does when it hands on a key
// press; it is dropped when the ring is full. Returns false if it was not queued.
bool TypeKeyForTest(int character);

// A key press that reaches the window now: like a real one, it is seen when the loop next
// polls the window, and then goes into the key ring. Only a loop with a window polls.
void PressKeyInWindowForTest(int character);

// Shapes the drawing calls have handed to the renderer since the program started.
long long ShapesDrawnForTest();

}  // namespace drawstuff
