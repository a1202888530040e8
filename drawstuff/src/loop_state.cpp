/*
 * Holds the shared loop state and shape counter; TypeKey, also reached by the test hook, drops
 * characters outside 32..126 before queueing.
 */
#include "loop_state.h"

#include "test_hooks.h"

namespace drawstuff {

LoopState g_loop;
long long g_shapes_drawn = 0;

bool TypeKey(int character) {
  if (character < 32 || character > 126) return false;
  return PushKey(&g_loop.keys, character);
}

bool TypeKeyForTest(int character) { return TypeKey(character); }

long long ShapesDrawnForTest() { return g_shapes_drawn; }

}  // namespace drawstuff
