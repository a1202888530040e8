/* The mex half of the MEX programming interface (the plug-in entry point, error and warning
 * reports, persistence, calls back into the host), as this host provides it. Declarations follow
 * MATLAB's published C MEX API. */
#ifndef MEXHOST_MEX_H
#define MEXHOST_MEX_H

#include "matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every plug-in defines this entry point. */
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Ends the running call at once: nothing more of the plug-in runs and no output is returned. */
void mexErrMsgTxt(const char *message);
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);
void mexWarnMsgTxt(const char *message);
void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...);
int mexPrintf(const char *format, ...);

void mexMakeArrayPersistent(mxArray *array);
void mexMakeMemoryPersistent(void *ptr);
int mexAtExit(void (*exit_function)(void));
int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *function_name);

#ifdef __cplusplus
}
#endif

#endif
