#include "loop_state.h"

#include "test_hooks.h"

namespace drawstuff {

LoopState g_loop;

bool TypeKey(int character) {
  if (character < 32 || character > 126) return false;
  return PushKey(&g_loop.keys, character);
}

bool TypeKeyForTest(int character) { return TypeKey(character); }

}  // namespace drawstuff
