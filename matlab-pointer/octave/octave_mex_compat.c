/* The Octave side of octave_mex_compat.h; see there for why each call is routed here. This file
 * itself is compiled without that header, so the names below are Octave's own functions. */
#include <string.h>

#include "mex.h"

void PointerMethodCall(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* The plain struct of the last object whose fields were read, for the running call only: Octave
 * releases it, like every array made during a call, when the call ends. */
static const mxArray *viewedObject = NULL;
static mxArray *objectView = NULL;

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  viewedObject = NULL;
  objectView = NULL;
  PointerMethodCall(nlhs, plhs, nrhs, prhs);
  viewedObject = NULL;
  objectView = NULL;
}

static int IsOpaqueObject(const mxArray *array) {
  return mxIsClass(array, "pointer") && !mxIsStruct(array);
}

/* The plain struct that holds the fields of an object of class "pointer"; any other array as it
 * is. */
static const mxArray *PlainStruct(const mxArray *array) {
  mxArray *in[2];
  mxArray *out[1] = {NULL};
  if (!IsOpaqueObject(array)) {
    return array;
  }
  if (array != viewedObject) {
    in[0] = mxCreateString("struct");
    in[1] = (mxArray *)array;
    mexCallMATLAB(1, out, 2, in, "builtin");
    mxDestroyArray(in[0]);
    objectView = out[0];
    viewedObject = array;
  }
  return objectView;
}

bool OctaveCompatIsStruct(const mxArray *array) {
  return mxIsStruct(array) || mxIsClass(array, "pointer");
}

int OctaveCompatGetNumberOfFields(const mxArray *array) {
  return mxGetNumberOfFields(PlainStruct(array));
}

int OctaveCompatGetFieldNumber(const mxArray *array, const char *name) {
  return mxGetFieldNumber(PlainStruct(array), name);
}

mxArray *OctaveCompatGetFieldByNumber(const mxArray *array, mwIndex index, int field) {
  return mxGetFieldByNumber(PlainStruct(array), index, field);
}

/* builtin('horzcat', array): the array itself, as a value of its own; never an overloaded horzcat
 * of the array's class (containers.Map has one, which refuses a single map). */
mxArray *OctaveCompatDuplicateArray(const mxArray *array) {
  mxArray *in[2];
  mxArray *out[1] = {NULL};
  in[0] = mxCreateString("horzcat");
  in[1] = (mxArray *)array;
  mexCallMATLAB(1, out, 2, in, "builtin");
  mxDestroyArray(in[0]);
  return out[0];
}

int OctaveCompatGetString(const mxArray *array, char *buffer, mwSize length) {
  mwSize count;
  mwSize copied;
  const mxChar *chars;
  if (!mxIsChar(array) || buffer == NULL || length <= 0) {
    return mxGetString(array, buffer, length);
  }
  count = (mwSize)mxGetNumberOfElements(array);
  copied = count < length - 1 ? count : length - 1;
  chars = mxGetChars(array);
  /* Octave keeps text as bytes, in column order like MATLAB. */
  if (copied > 0) {
    memcpy(buffer, chars, (size_t)copied);
  }
  buffer[copied] = '\0';
  return copied == count ? 0 : 1;
}

int OctaveCompatCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                           const char *name) {
  if (strcmp(name, "class") == 0 && nrhs == 2 && nlhs == 1) {
    plhs[0] = prhs[0];
    return 0;
  }
  return mexCallMATLAB(nlhs, plhs, nrhs, prhs, name);
}
