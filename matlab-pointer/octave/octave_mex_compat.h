/* Compiled ahead of every source of the methods in the Octave build (gcc -include), so that the
 * methods, written against MATLAB's MEX API, run unchanged in GNU Octave 7.
 *
 * Where Octave 7 departs from MATLAB, the call is routed to a function of octave_mex_compat.c:
 *  - an object of class "pointer" reaches a plug-in opaque: it is no struct to mxIsStruct, and
 *    its fields cannot be read. It counts as a struct here, and its fields are read from the
 *    plain struct that Octave's own struct() gives for it.
 *  - mxDuplicateArray fails on arrays that hold objects, and corrupts the heap on some sparse
 *    arrays. Arrays are duplicated by Octave itself instead (the built-in horzcat of one array
 *    gives it back), which shares the value until one side changes it.
 *  - mxGetString copies nothing when the text does not fit; MATLAB copies what fits, which the
 *    truncation warning relies on.
 *  - Octave refuses class() called from a plug-in. class(s, 'pointer') gives s back unchanged;
 *    the M-file method that called the plug-in turns the struct into the object.
 * The entry point of each method is renamed so that the wrapper in octave_mex_compat.c runs
 * around every call. */
#ifndef POINTER_OCTAVE_MEX_COMPAT_H
#define POINTER_OCTAVE_MEX_COMPAT_H

#include "mex.h"

void PointerMethodCall(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

bool OctaveCompatIsStruct(const mxArray *array);
int OctaveCompatGetNumberOfFields(const mxArray *array);
int OctaveCompatGetFieldNumber(const mxArray *array, const char *name);
mxArray *OctaveCompatGetFieldByNumber(const mxArray *array, mwIndex index, int field);
mxArray *OctaveCompatDuplicateArray(const mxArray *array);
int OctaveCompatGetString(const mxArray *array, char *buffer, mwSize length);
int OctaveCompatCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                           const char *name);

#define mexFunction PointerMethodCall
#define mxIsStruct OctaveCompatIsStruct
#define mxGetNumberOfFields OctaveCompatGetNumberOfFields
#define mxGetFieldNumber OctaveCompatGetFieldNumber
#define mxGetFieldByNumber OctaveCompatGetFieldByNumber
#define mxDuplicateArray OctaveCompatDuplicateArray
#define mxGetString OctaveCompatGetString
#define mexCallMATLAB OctaveCompatCallMATLAB

#endif
