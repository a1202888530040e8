// Loading plug-ins from a class folder and running one call with MATLAB's ownership rules.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "host_state.h"
#include "mex_host.h"

namespace {

// Only letters, digits and underscores pass, so the path built from the name cannot leave the
// folder.
bool IsMethodName(const std::string& name) {
  return !name.empty() && IsValidFieldName(name.c_str());
}

// Converts a symbol address to a function pointer without the object-to-function cast that ISO C++
// leaves undefined.
template <typename Function>
Function SymbolAsFunction(void* symbol) {
  Function function = nullptr;
  static_assert(sizeof function == sizeof symbol);
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

// Libraries are cached per folder by method name and stay loaded until ClearClassFolder. RTLD_NOW
// binds every symbol at load, so a plug-in needing an mx function this host lacks fails here
// rather than mid-call; RTLD_LOCAL keeps one plug-in's symbols out of another's lookups.
MexPlugin* LoadPlugin(MexClassFolder& folder, const std::string& method, std::string& error) {
  if (!IsMethodName(method)) {
    error = "mex-host: '" + method + "' is not a method name";
    return nullptr;
  }
  auto found = folder.plugins.find(method);
  if (found != folder.plugins.end()) {
    return &found->second;
  }
  std::string path = folder.path + "/" + method + ".mexa64";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = "mex-host: cannot load " + path + ": " + (why != nullptr ? why : "unknown reason");
    return nullptr;
  }
  void* entry = dlsym(library, "mexFunction");
  if (entry == nullptr) {
    dlclose(library);
    error = "mex-host: " + path + " has no mexFunction";
    return nullptr;
  }
  MexPlugin plugin;
  plugin.library = library;
  plugin.function = SymbolAsFunction<decltype(plugin.function)>(entry);
  // std::map nodes do not move on later inserts, so this pointer, and the frame's exit_function
  // pointer into it, stay valid until the map is cleared.
  return &folder.plugins.emplace(method, plugin).first->second;
}

// A misuse by the host's own caller rather than by a plug-in: no call is there to fail, so the
// process always aborts.
[[noreturn]] void CallerFault(const std::string& what) {
  std::fprintf(stderr, "mex-host: %s\n", what.c_str());
  std::abort();
}

// Hands the filled output slots to the caller; a missing requested output or a slot that does not
// hold a fresh temporary of this call fails the call instead.
std::vector<mxArray*> CollectOutputs(CallFrame& frame, mxArray* plhs[], int slots, int nlhs) {
  // Two passes: the first only checks, so a bad slot leaves every output a temporary that EndCall
  // releases; the second hands them over. With nlhs 0 there is one slot and leaving it empty is
  // allowed; seen refuses the same array in two slots.
  std::set<mxArray*> seen;
  for (int i = 0; i < slots; ++i) {
    mxArray* output = plhs[i];
    if (output == nullptr) {
      if (i < nlhs) {
        throw CallAbort{"One or more output arguments not assigned during call to \"" +
                        frame.method + "\"."};
      }
      continue;
    }
    RequireLive(output, "an output slot");
    if (output->owner != ArrayOwner::CallTemporary || output->frame != &frame ||
        !seen.insert(output).second) {
      HostFault("output " + std::to_string(i + 1) +
                " is an input, a persistent array, a stored value or a repeated output");
    }
  }
  std::vector<mxArray*> outputs(static_cast<std::size_t>(slots), nullptr);
  for (int i = 0; i < slots; ++i) {
    mxArray* output = plhs[i];
    if (output != nullptr) {
      frame.temporaries.erase(output);
      output->frame = nullptr;
      output->owner = ArrayOwner::Workspace;
      outputs[static_cast<std::size_t>(i)] = output;
    }
  }
  return outputs;
}

// Releases what the call left behind: temporaries and host-managed memory.
void EndCall(CallFrame& frame) {
  // DestroyTree erases from the set being walked, so the loop restarts at begin() each time
  // instead of iterating.
  while (!frame.temporaries.empty()) {
    DestroyTree(*frame.temporaries.begin());
  }
  for (void* block : frame.blocks) {
    std::free(block);
  }
  frame.blocks.clear();
}

}  // namespace

// The counter starts at 1, so a persistent_folder of 0 never matches an open folder.
MexClassFolder OpenClassFolder(const std::string& path) {
  static std::uint64_t next_id = 1;
  MexClassFolder folder;
  folder.path = path;
  folder.id = next_id++;
  return folder;
}

MexCallResult CallMexMethod(MexClassFolder& folder, const std::string& method, int nlhs,
                            const std::vector<const mxArray*>& inputs) {
  HostState& host = Host();
  if (host.call != nullptr) {
    CallerFault("CallMexMethod called while another call is running");
  }
  if (nlhs < 0) {
    CallerFault("CallMexMethod given a negative number of outputs");
  }
  for (const mxArray* input : inputs) {
    RequireLive(input, "CallMexMethod");
    if (RootOf(const_cast<mxArray*>(input))->owner != ArrayOwner::Workspace) {
      CallerFault("CallMexMethod given an input that is not a workspace value");
    }
  }
  MexCallResult result;
  MexPlugin* plugin = LoadPlugin(folder, method, result.error);
  if (plugin == nullptr) {
    return result;
  }
  CallFrame frame;
  frame.method = method;
  frame.folder = folder.id;
  frame.exit_function = &plugin->exit_function;
  // Exactly sized argument lists, so that reading or writing past them is caught by the
  // address sanitizer.
  int nrhs = static_cast<int>(inputs.size());
  // A zero-length array is valid when there are no inputs.
  std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]);
  std::copy(inputs.begin(), inputs.end(), prhs.get());
  // At least one slot, so a plug-in may fill plhs[0] even when nlhs is 0.
  int slots = std::max(nlhs, 1);
  std::unique_ptr<mxArray*[]> plhs(new mxArray*[static_cast<std::size_t>(slots)]());
  // Set only around the plug-in and output collection, so NewArray, mxCalloc and the fault
  // handling see the call exactly while it runs.
  host.call = &frame;
  try {
    plugin->function(nlhs, plhs.get(), nrhs, prhs.get());
    result.outputs = CollectOutputs(frame, plhs.get(), slots, nlhs);
    result.ok = true;
  } catch (const CallAbort& abort) {
    result.error = abort.message;
  } catch (...) {
    result.error = "mex-host: the plug-in threw an exception of its own";
  }
  // Warnings are returned on failure as well as success.
  result.warnings = std::move(frame.warnings);
  // Runs after CollectOutputs has taken the outputs out of the temporaries, so only leftovers are
  // released; on failure every output is still a temporary and is released here.
  EndCall(frame);
  host.call = nullptr;
  return result;
}

std::string MexVersionOf(MexClassFolder& folder, const std::string& method) {
  std::string error;
  MexPlugin* plugin = LoadPlugin(folder, method, error);
  if (plugin == nullptr) {
    return "";
  }
  void* entry = dlsym(plugin->library, "mexVersion");
  if (entry == nullptr) {
    return "";
  }
  const char* text = SymbolAsFunction<const char* (*)()>(entry)();
  return text != nullptr ? text : "";
}

// Exit functions run before dlclose because their code lives in the library. Persistent arrays are
// gathered first since DestroyTree erases from the live set being scanned.
void ClearClassFolder(MexClassFolder& folder) {
  for (auto& [method, plugin] : folder.plugins) {
    if (plugin.exit_function != nullptr) {
      plugin.exit_function();
    }
    dlclose(plugin.library);
  }
  folder.plugins.clear();
  std::vector<mxArray*> released;
  for (const mxArray* array : Host().live) {
    if (array->owner == ArrayOwner::Persistent && array->persistent_folder == folder.id) {
      released.push_back(const_cast<mxArray*>(array));
    }
  }
  for (mxArray* array : released) {
    DestroyTree(array);
  }
}

// Outside a call DeepCopy gives a Workspace root, which the caller must release.
mxArray* CreateWorkspaceObject(const mxArray* s, const std::string& class_name) {
  RequireLive(s, "CreateWorkspaceObject");
  if (Host().call != nullptr || s->class_id != mxSTRUCT_CLASS || !IsValidFieldName(class_name.c_str())) {
    CallerFault("CreateWorkspaceObject needs a struct and a class name, outside any call");
  }
  mxArray* object = DeepCopy(s);
  object->object_class = class_name;
  return object;
}

// Two null pointers are equal. Data are compared byte for byte, so 0.0 and -0.0 differ while two
// NaNs with the same bits are equal; field order matters too.
bool MexArraysEqual(const mxArray* a, const mxArray* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  RequireLive(a, "MexArraysEqual");
  RequireLive(b, "MexArraysEqual");
  if (a->class_id != b->class_id || a->is_complex != b->is_complex || a->dims != b->dims ||
      a->real != b->real || a->imag != b->imag || a->field_names != b->field_names ||
      a->object_class != b->object_class || a->slots.size() != b->slots.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a->slots.size(); ++i) {
    if (!MexArraysEqual(a->slots[i], b->slots[i])) {
      return false;
    }
  }
  return true;
}

std::size_t MexLiveArrayCount() { return Host().live.size(); }

// A linear scan over every live array.
std::size_t MexPersistentArrayCount() {
  return static_cast<std::size_t>(std::count_if(
      Host().live.begin(), Host().live.end(),
      [](const mxArray* array) { return array->owner == ArrayOwner::Persistent; }));
}

std::size_t MexHeldBlockCount() { return Host().persistent_blocks.size(); }
