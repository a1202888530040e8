// A small stand-in for MATLAB's plug-in runtime: it loads MEX plug-ins (shared libraries that
// export mexFunction) from a class folder such as "@pointer" and calls them by method name, with
// the mx/mex functions of mex.h and matrix.h exported from this library for the plug-ins to bind.
//
// What a caller may rely on:
//  - Arrays that the caller makes with the mx functions outside a call, and the outputs of a call,
//    are workspace values: they belong to the caller, who releases them with mxDestroyArray.
//    Inputs of a call must be workspace values; the call never changes them (a plug-in that tries
//    to change an input, store it inside another array or destroy it gets a host fault).
//  - During a call, arrays the plug-in makes are temporaries: those neither returned, nor made
//    persistent, nor stored inside another array are released when the call ends, whether it ends
//    normally or by an error. mxCalloc/mxMalloc memory is released then too unless freed before
//    (or made persistent with mexMakeMemoryPersistent).
//  - mexErrMsgTxt ends the call at once (a C++ exception unwinds through the plug-in, so plug-ins
//    must be built with unwind tables, e.g. -fexceptions); the call then has no outputs.
//  - mexCallMATLAB knows one function, "class": class(s, name) turns a struct into an object of
//    that class, class(x) gives the class name. An object counts as a struct (mxIsStruct), its
//    mxGetClassID is mxSTRUCT_CLASS, mxGetClassName and mxIsClass give its own class name, and
//    mxDuplicateArray keeps it. Any other function name is an error that ends the call.
//  - Persistent arrays survive calls and are shared by every plug-in of the process. Unlike
//    MATLAB, which leaks them when plug-ins are cleared, ClearClassFolder releases those the
//    folder's plug-ins made: an address kept past a clear then points at released memory, which
//    AddressSanitizer reports if anyone follows it.
//  - Every mx function checks that the arrays it is given are live arrays of this host; a plug-in
//    that passes anything else (a released array, a forged address) gets a host fault. A host fault
//    inside a call ends the call as a failure whose error starts with "mex-host: "; outside a call
//    it prints the fault and aborts the process.
//  - mxGetPr and mxGetPi take double arrays only, as MATLAB documents them: given an array of
//    another class (uint8, char, logical, ...) they are a host fault; use mxGetData.
//  - Single-threaded: one call at a time, from one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mex.h"

// One loaded plug-in: the shared library and its entry points.
struct MexPlugin {
  void* library = nullptr;
  void (*function)(int, mxArray*[], int, const mxArray*[]) = nullptr;
  void (*exit_function)() = nullptr;  // registered by the plug-in with mexAtExit
};

// A class folder ("@pointer"): its plug-ins are loaded on first call, like MATLAB does.
struct MexClassFolder {
  std::string path;
  std::uint64_t id = 0;  // tells which folder's plug-ins made a persistent array
  std::map<std::string, MexPlugin> plugins;
};

// What one call gave back.
struct MexCallResult {
  bool ok = false;
  std::string error;                  // the error text when !ok
  std::vector<std::string> warnings;  // every mexWarnMsgTxt text, in order
  std::vector<mxArray*> outputs;      // workspace values, max(nlhs, 1) slots when ok (a slot the
                                      // plug-in left empty is nullptr); empty when !ok
};

MexClassFolder OpenClassFolder(const std::string& path);

// Calls folder/<method>.mexa64 with nlhs outputs requested and the given inputs. When nlhs >= 1,
// every requested output must be filled, as MATLAB requires.
MexCallResult CallMexMethod(MexClassFolder& folder, const std::string& method, int nlhs,
                            const std::vector<const mxArray*>& inputs);

// The text that the plug-in's mexVersion entry gives ("" if it has none or cannot be loaded).
std::string MexVersionOf(MexClassFolder& folder, const std::string& method);

// Like clearing the plug-ins from memory: runs their mexAtExit functions, unloads them and
// releases the persistent arrays that they made.
void ClearClassFolder(MexClassFolder& folder);

// Makes a new workspace object of class class_name with the fields of struct s, as loading a saved
// object does.
mxArray* CreateWorkspaceObject(const mxArray* s, const std::string& class_name);

// True when a and b have the same class, shape, data, field names and field values (deeply).
bool MexArraysEqual(const mxArray* a, const mxArray* b);

// Arrays the host holds in any role (workspace, temporary, persistent, inside another array).
std::size_t MexLiveArrayCount();
// Arrays made persistent and not released.
std::size_t MexPersistentArrayCount();
// mxCalloc/mxMalloc blocks held outside any call (made persistent, or allocated outside calls).
std::size_t MexHeldBlockCount();
