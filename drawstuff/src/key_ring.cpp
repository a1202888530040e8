/*
 * Keys enter at tail through PushKey and leave at head through PopKey, both indices wrapping
 * modulo the slot count.
 */
#include "key_ring.h"

namespace drawstuff {

bool PushKey(KeyRing* ring, int key) {
  const int next = (ring->tail + 1) % kKeyRingSlots;
  if (next == ring->head) return false;
  ring->slots[ring->tail] = key;
  ring->tail = next;
  return true;
}

bool PopKey(int* key, KeyRing* ring) {
  if (ring->head == ring->tail) return false;
  *key = ring->slots[ring->head];
  ring->head = (ring->head + 1) % kKeyRingSlots;
  return true;
}

int CountKeys(const KeyRing& ring) {
  // Adding the slot count keeps the sum positive after wrapping: tail 2, head 14 gives 4.
  return (ring.tail - ring.head + kKeyRingSlots) % kKeyRingSlots;
}

void ClearKeys(KeyRing* ring) { *ring = KeyRing{}; }

}  // namespace drawstuff
