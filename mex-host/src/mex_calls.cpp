// Error and warning reports, persistence and calls back into the host during a plug-in call.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host_state.h"
#include "mex.h"

namespace {

// A va_list read by one vsnprintf cannot be read again, so the length is measured on a copy. For
// "n=%d" with 42 the length is 4 and the buffer 5; pop_back drops the terminating zero. A format
// error or empty text gives "".
std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) {
    return {};
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

// During a call warnings are collected in the frame and handed to the caller in MexCallResult;
// outside a call they go to stderr.
void Warn(const std::string& text) {
  HostState& host = Host();
  if (host.call != nullptr) {
    host.call->warnings.push_back(text);
  } else {
    std::fprintf(stderr, "Warning: %s\n", text.c_str());
  }
}

// Outside a call no frame would catch the throw, so the message becomes a host fault, which
// aborts.
[[noreturn]] void EndCallWithError(const std::string& text) {
  if (Host().call == nullptr) {
    HostFault("mexErrMsgTxt called outside a plug-in call: " + text);
  }
  throw CallAbort{text};
}

// class(x) gives the class name; class(s, name) makes an object of class name from struct s.
void CallClass(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
  // Checked before anything else so a dead input faults rather than being read.
  for (int i = 0; i < nrhs; ++i) {
    RequireLive(prhs[i], "mexCallMATLAB");
  }
  if (nlhs > 1) {
    EndCallWithError("Error using class: Too many output arguments.");
  }
  mxArray* result = nullptr;
  if (nrhs == 1) {
    result = mxCreateString(mxGetClassName(prhs[0]));
  } else if (nrhs == 2) {
    // Only plain structs may become objects: an object given here is refused, so class cannot
    // relabel one.
    if (prhs[0]->class_id != mxSTRUCT_CLASS || !prhs[0]->object_class.empty()) {
      EndCallWithError("Error using class: The first input must be a struct.");
    }
    char* name = mxArrayToString(prhs[1]);
    if (name == nullptr || !IsValidFieldName(name)) {
      EndCallWithError("Error using class: The class name must be a valid name.");
    }
    // The copy is a temporary of the running call: it reaches the plug-in through plhs, and with
    // nlhs 0 it is never stored and is released when the call ends.
    result = DeepCopy(prhs[0]);
    result->object_class = name;
    mxFree(name);
  } else {
    EndCallWithError("Error using class: Wrong number of input arguments.");
  }
  if (nlhs >= 1) {
    plhs[0] = result;
  }
}

}  // namespace

extern "C" {

void mexErrMsgTxt(const char* message) { EndCallWithError(message != nullptr ? message : ""); }

void mexErrMsgIdAndTxt(const char* /*identifier*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  EndCallWithError(text);
}

void mexWarnMsgTxt(const char* message) { Warn(message != nullptr ? message : ""); }

void mexWarnMsgIdAndTxt(const char* /*identifier*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Warn(text);
}

int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vprintf(format, args);
  va_end(args);
  return written;
}

// Only a temporary root of the call can become persistent; asking again for a persistent array
// returns quietly. The folder id lets ClearClassFolder find it later.
void mexMakeArrayPersistent(mxArray* array) {
  HostState& host = Host();
  RequireLive(array, "mexMakeArrayPersistent");
  if (host.call == nullptr) {
    HostFault("mexMakeArrayPersistent called outside a plug-in call");
  }
  if (array->owner == ArrayOwner::Persistent) {
    return;
  }
  if (array->owner != ArrayOwner::CallTemporary) {
    HostFault("mexMakeArrayPersistent given an input or an array stored inside another array");
  }
  array->frame->temporaries.erase(array);
  array->frame = nullptr;
  array->owner = ArrayOwner::Persistent;
  array->persistent_folder = host.call->folder;
}

// Writes into the running plug-in's MexPlugin record through the frame, so a later registration
// replaces an earlier one.
int mexAtExit(void (*exit_function)(void)) {
  HostState& host = Host();
  if (host.call == nullptr || host.call->exit_function == nullptr) {
    HostFault("mexAtExit called outside a plug-in call");
  }
  *host.call->exit_function = exit_function;
  return 0;
}

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* function_name) {
  if (Host().call == nullptr) {
    HostFault("mexCallMATLAB called outside a plug-in call");
  }
  // A negative count or a missing list with a nonzero count is a misuse of the interface, reported
  // before any name is looked at.
  if (nlhs < 0 || nrhs < 0 || (nlhs > 0 && plhs == nullptr) || (nrhs > 0 && prhs == nullptr)) {
    HostFault("mexCallMATLAB given bad argument lists");
  }
  std::string name = function_name != nullptr ? function_name : "";
  if (name != "class") {
    EndCallWithError("Undefined function '" + name + "'.");
  }
  CallClass(nlhs, plhs, nrhs, prhs);
  return 0;
}

}  // extern "C"
