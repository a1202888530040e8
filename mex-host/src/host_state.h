// The host's inner records: what an array is, who owns it, and the call in progress.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "matrix.h"

// Who keeps an array alive. Only roots (no parent) are Workspace, CallTemporary or Persistent.
enum class ArrayOwner { Workspace, CallTemporary, Persistent, Field };

struct CallFrame;

struct mxArray_tag {
  mxClassID class_id = mxUNKNOWN_CLASS;
  bool is_complex = false;
  std::vector<mwSize> dims;
  std::vector<unsigned char> real;  // element bytes of numeric, char and logical arrays
  std::vector<unsigned char> imag;
  std::vector<std::string> field_names;
  std::vector<mxArray*> slots;  // struct: element-major, numel * nfields; cell: numel
  std::string object_class;      // non-empty for an object made by "class"
  ArrayOwner owner = ArrayOwner::Workspace;
  mxArray* parent = nullptr;
  CallFrame* frame = nullptr;               // the call whose temporary this is
  std::uint64_t persistent_folder = 0;       // the class folder whose plug-in made it persistent
};

// The plug-in call in progress.
struct CallFrame {
  std::string method;
  std::uint64_t folder = 0;
  void (**exit_function)() = nullptr;  // where mexAtExit records the running plug-in's exit function
  std::unordered_set<mxArray*> temporaries;
  std::unordered_set<void*> blocks;  // mxCalloc memory not yet freed
  std::vector<std::string> warnings;
};

// Thrown through the plug-in by mexErrMsgTxt and by host faults inside a call.
struct CallAbort {
  std::string message;
};

struct HostState {
  std::unordered_set<const mxArray*> live;
  std::unordered_set<void*> persistent_blocks;  // mx memory outside any call's cleanup
  CallFrame* call = nullptr;
};

HostState& Host();

// A misuse of the interface: ends the call with a "mex-host: " error, or aborts outside a call.
[[noreturn]] void HostFault(const std::string& what);

void RequireLive(const mxArray* array, const char* function);
std::size_t ElementCount(const mxArray* array);
std::size_t ElementBytes(mxClassID class_id);
const char* ClassNameOf(mxClassID class_id);
mxArray* RootOf(mxArray* array);

// A new array owned by the running call, or by the workspace outside a call.
mxArray* NewArray(mxClassID class_id, std::vector<mwSize> dims);
mxArray* DeepCopy(const mxArray* source);
// Releases array and everything stored inside it; unhooks it from its parent or owner first.
void DestroyTree(mxArray* array);
// Refuses changes to workspace values during a call: they are the call's read-only inputs.
void RequireChangeable(mxArray* array, const char* function);
// Makes value (a temporary root of the running call, or a workspace value outside calls) the
// content of slot of container.
void StoreInSlot(mxArray* container, std::size_t slot, mxArray* value, const char* function);
bool IsValidFieldName(const char* name);
