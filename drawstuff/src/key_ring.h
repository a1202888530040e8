// Keys typed in the window wait here until the frame's step has run. The ring has 16 slots
// and one always stays free to tell a full ring from an empty one, so it holds at most 15
// keys; a key typed while it is full is dropped rather than overwriting an older one.
#pragma once

#include "drawstuff_constants.h"

namespace drawstuff {

struct KeyRing {
  int slots[kKeyRingSlots] = {};
  int head = 0;  // next key to take
  int tail = 0;  // next free slot
};

// Returns false, and drops the key, when the ring already holds 15 keys.
bool PushKey(KeyRing* ring, int key);
// Returns false when the ring is empty.
bool PopKey(int* key, KeyRing* ring);
int CountKeys(const KeyRing& ring);
void ClearKeys(KeyRing* ring);

}  // namespace drawstuff
