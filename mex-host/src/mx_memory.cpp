// Host-managed memory: blocks belong to the running call and are released when it ends, unless
// freed earlier or made persistent.
#include <cstdlib>
#include <string>

#include "host_state.h"
#include "mex.h"

namespace {

void Track(void* block) {
  HostState& host = Host();
  if (host.call != nullptr) {
    host.call->blocks.insert(block);
  } else {
    host.persistent_blocks.insert(block);
  }
}

// Forgets block, whichever set holds it; false if no set does.
bool Untrack(void* block) {
  HostState& host = Host();
  if (host.call != nullptr && host.call->blocks.erase(block) > 0) {
    return true;
  }
  return host.persistent_blocks.erase(block) > 0;
}

}  // namespace

extern "C" {

void* mxCalloc(mwSize n, mwSize size) {
  // A zero-byte request still gives a distinct block, so that mxFree of it is valid.
  void* block = std::calloc(n == 0 || size == 0 ? 1 : n, n == 0 || size == 0 ? 1 : size);
  if (block == nullptr) {
    HostFault("mxCalloc: out of memory");
  }
  Track(block);
  return block;
}

void* mxMalloc(mwSize n) {
  void* block = std::malloc(n == 0 ? 1 : n);
  if (block == nullptr) {
    HostFault("mxMalloc: out of memory");
  }
  Track(block);
  return block;
}

void* mxRealloc(void* ptr, mwSize size) {
  if (ptr == nullptr) {
    return mxMalloc(size);
  }
  HostState& host = Host();
  bool was_persistent = host.persistent_blocks.count(ptr) > 0;
  if (!Untrack(ptr)) {
    HostFault("mxRealloc given memory that the host did not allocate");
  }
  void* block = std::realloc(ptr, size == 0 ? 1 : size);
  if (block == nullptr) {
    HostFault("mxRealloc: out of memory");
  }
  if (was_persistent) {
    host.persistent_blocks.insert(block);
  } else {
    Track(block);
  }
  return block;
}

void mxFree(void* ptr) {
  if (ptr == nullptr) {
    return;
  }
  if (!Untrack(ptr)) {
    HostFault("mxFree given memory that the host did not allocate or already released");
  }
  std::free(ptr);
}

void mexMakeMemoryPersistent(void* ptr) {
  HostState& host = Host();
  if (host.call == nullptr || host.call->blocks.erase(ptr) == 0) {
    HostFault("mexMakeMemoryPersistent given memory that is not a block of the running call");
  }
  host.persistent_blocks.insert(ptr);
}

}  // extern "C"
