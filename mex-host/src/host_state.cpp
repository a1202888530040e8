/*
 * Keeps the host's single record of live arrays and of the call in progress, and supplies the
 * helpers the mx and mex functions are built on: liveness checks, element sizes and class names,
 * creating, copying and releasing array trees, and moving a value into a container slot. Every
 * array enters through NewArray, which adds it to the live set and, during a call, to that call's
 * temporaries. StoreInSlot turns a root into a child, and DestroyTree takes a tree out of every
 * set before deleting it. Each array's owner, parent and frame fields are kept in step with the
 * frame's temporaries set by these helpers alone. A fault throws CallAbort inside a call and
 * aborts the process outside one.
 */
#include "host_state.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A function-local static is built on first use, so every source file sees the same initialised
// state whatever order they start in.
HostState& Host() {
  static HostState state;
  return state;
}

// Inside a call the CallAbort unwinds through the plug-in to CallMexMethod, which makes the
// message the call's error; outside a call there is nothing to catch it.
void HostFault(const std::string& what) {
  if (Host().call != nullptr) {
    throw CallAbort{"mex-host: " + what};
  }
  std::fprintf(stderr, "mex-host: %s\n", what.c_str());
  std::abort();
}

// Membership in the live set is the whole test: ReleaseTree erases each address before deleting
// it, so a released array is refused here.
void RequireLive(const mxArray* array, const char* function) {
  if (array == nullptr) {
    HostFault(std::string(function) + " given no array");
  }
  if (Host().live.count(array) == 0) {
    HostFault(std::string(function) + " given an address that is not a live array");
  }
}

// Product of all dimensions: {3,0} gives 0 and {2,3,4} gives 24.
std::size_t ElementCount(const mxArray* array) {
  std::size_t count = 1;
  for (mwSize d : array->dims) {
    count *= d;
  }
  return count;
}

// Byte width of one element in real and imag; cell and struct arrays hold pointers in slots
// instead. Unknown, void and function classes give 0.
std::size_t ElementBytes(mxClassID class_id) {
  switch (class_id) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    case mxCELL_CLASS:
    case mxSTRUCT_CLASS:
      return sizeof(mxArray*);
    default:
      return 0;
  }
}

// Returns string literals, so callers may keep the pointer for as long as they like.
const char* ClassNameOf(mxClassID class_id) {
  switch (class_id) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    case mxFUNCTION_CLASS: return "function_handle";
    default: return "unknown";
  }
}

// Ownership is decided on the root, since only roots carry Workspace, CallTemporary or Persistent;
// a field deep inside an input therefore counts as the input.
mxArray* RootOf(mxArray* array) {
  while (array->parent != nullptr) {
    array = array->parent;
  }
  return array;
}

// Examples: {4} becomes {4,1}, {2,3,1,1} becomes {2,3}, and {1,1,5} is kept. Outside a call the
// owner stays the default Workspace.
mxArray* NewArray(mxClassID class_id, std::vector<mwSize> dims) {
  while (dims.size() < 2) {
    dims.push_back(1);
  }
  // Trailing singleton dimensions beyond the second are dropped, as MATLAB does.
  while (dims.size() > 2 && dims.back() == 1) {
    dims.pop_back();
  }
  auto* array = new mxArray_tag;
  array->class_id = class_id;
  array->dims = std::move(dims);
  HostState& host = Host();
  host.live.insert(array);
  if (host.call != nullptr) {
    array->owner = ArrayOwner::CallTemporary;
    array->frame = host.call;
    host.call->temporaries.insert(array);
  }
  return array;
}

// Each child is copied recursively; NewArray makes every fresh child a temporary of the running
// call, so it is taken back from the frame before being hooked under the copy. persistent_folder
// is not copied and stays 0.
mxArray* DeepCopy(const mxArray* source) {
  mxArray* copy = NewArray(source->class_id, source->dims);
  copy->is_complex = source->is_complex;
  copy->real = source->real;
  copy->imag = source->imag;
  copy->field_names = source->field_names;
  copy->object_class = source->object_class;
  copy->slots.assign(source->slots.size(), nullptr);
  for (std::size_t i = 0; i < source->slots.size(); ++i) {
    if (source->slots[i] == nullptr) {
      continue;
    }
    mxArray* child = DeepCopy(source->slots[i]);
    // A fresh child is a temporary only for a moment: it belongs to the copy.
    if (child->frame != nullptr) {
      child->frame->temporaries.erase(child);
      child->frame = nullptr;
    }
    child->owner = ArrayOwner::Field;
    child->parent = copy;
    copy->slots[i] = child;
  }
  return copy;
}

// Clears every parent slot that points at array and removes it from its call's temporaries, so
// neither the parent nor EndCall keeps a pointer to memory about to be deleted.
static void Unhook(mxArray* array) {
  if (array->parent != nullptr) {
    for (mxArray*& slot : array->parent->slots) {
      if (slot == array) {
        slot = nullptr;
      }
    }
    array->parent = nullptr;
  }
  if (array->frame != nullptr) {
    array->frame->temporaries.erase(array);
    array->frame = nullptr;
  }
}

// Children go first; parent and frame are not touched here, which is why callers unhook the root
// beforehand.
static void ReleaseTree(mxArray* array) {
  for (mxArray* child : array->slots) {
    if (child != nullptr) {
      ReleaseTree(child);
    }
  }
  Host().live.erase(array);
  delete array;
}

void DestroyTree(mxArray* array) {
  Unhook(array);
  ReleaseTree(array);
}

// Outside a call the caller may change its own workspace arrays freely.
void RequireChangeable(mxArray* array, const char* function) {
  if (Host().call != nullptr && RootOf(array)->owner == ArrayOwner::Workspace) {
    HostFault(std::string(function) + " would change an input of the call (inputs are read-only)");
  }
}

// The checks on value all run before the displaced content is touched, so a fault leaves the
// container unchanged.
void StoreInSlot(mxArray* container, std::size_t slot, mxArray* value, const char* function) {
  HostState& host = Host();
  if (value != nullptr) {
    RequireLive(value, function);
    if (value->parent != nullptr) {
      HostFault(std::string(function) + " given a value that is already stored in another array");
    }
    if (host.call != nullptr && value->owner == ArrayOwner::Workspace) {
      HostFault(std::string(function) + " given an input of the call as the value to store");
    }
    // Storing a root inside its own tree would make a cycle, and ReleaseTree would recurse without
    // end.
    if (RootOf(container) == value) {
      HostFault(std::string(function) + " would store an array inside itself");
    }
  }
  mxArray* displaced = container->slots[slot];
  container->slots[slot] = nullptr;
  if (displaced != nullptr) {
    displaced->parent = nullptr;
    if (host.call != nullptr) {
      // Unreachable now; it lives until the end of the call like any temporary.
      displaced->owner = ArrayOwner::CallTemporary;
      displaced->frame = host.call;
      host.call->temporaries.insert(displaced);
    } else {
      // Outside a call nothing else owns the displaced tree, so it is released at once.
      ReleaseTree(displaced);
    }
  }
  if (value != nullptr) {
    if (value->frame != nullptr) {
      value->frame->temporaries.erase(value);
      value->frame = nullptr;
    }
    value->owner = ArrayOwner::Field;
    // value is no longer a root, so ClearClassFolder and the persistent count, which look for
    // Persistent owners, no longer see it.
    value->persistent_folder = 0;
    value->parent = container;
    container->slots[slot] = value;
  }
}

// A letter first, then letters, digits or underscores, at most 63 characters: "a_1" passes, "_a",
// "1a" and a 64-character name fail.
bool IsValidFieldName(const char* name) {
  if (name == nullptr || !std::isalpha(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  std::size_t length = 0;
  for (const char* c = name; *c != '\0'; ++c, ++length) {
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') {
      return false;
    }
  }
  return length <= 63;
}
