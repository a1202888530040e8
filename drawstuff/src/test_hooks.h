// Entry points for tests only; the program never calls these.
#pragma once

namespace drawstuff {

// Types a character as if a key had been pressed in the window: it goes into the key ring,
// and is dropped when the ring is full. Returns false if it was not queued.
bool TypeKeyForTest(int character);

}  // namespace drawstuff
