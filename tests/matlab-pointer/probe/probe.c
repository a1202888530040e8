/* A plug-in that exercises the host's rules: probe(mode, ...) does what mode names. */
#include <string.h>

#include "mex.h"

/* Stays 0 unless the code after mexErrMsgTxt in FailHalfway actually runs. The "ranpasterror" mode
   reports its value. */
static int ranPastError = 0;
/* Switches between allocated and released on successive "memory" calls. */
static void *keptBlock = NULL;

/* Leaves one array stored in outer, one array that is only created, and one persistent array that
   is destroyed at once. Only outer is returned. */
static void MakeTemporaries(mxArray *plhs[]) {
  const char *names[1] = {"inner"};
  mxArray *outer = mxCreateStructMatrix(1, 1, 1, names);
  mxArray *kept;
  mxSetFieldByNumber(outer, 0, 0, mxCreateDoubleScalar(1.0)); /* stored: lives with outer */
  mxCreateString("dropped");                                 /* neither kept nor returned */
  kept = mxCreateDoubleScalar(2.0);
  mexMakeArrayPersistent(kept);
  mxDestroyArray(kept); /* a persistent array may still be released by the plug-in */
  plhs[0] = outer;
}

/* The first call keeps an 8-byte block across calls and the next call frees it. Every call also
   leaves a 32-byte block allocated. */
static void UseHostMemory(void) {
  void *freed = mxCalloc(16, 1);
  mxCalloc(32, 1); /* left for the host to release */
  mxFree(freed);
  if (keptBlock == NULL) {
    keptBlock = mxCalloc(8, 1);
    mexMakeMemoryPersistent(keptBlock);
  } else {
    mxFree(keptBlock);
    keptBlock = NULL;
  }
}

/* The output and the 64-byte block are set up before mexErrMsgTxt, which ends the call. */
static void FailHalfway(mxArray *plhs[]) {
  plhs[0] = mxCreateDoubleScalar(3.0);
  mxCalloc(64, 1);
  mexErrMsgTxt("probe failed halfway");
  ranPastError = 1;
}

/* Asks the host to run "class" on a one-field struct and the name "probeclass", and returns
   whatever the host gives back. */
static void MakeObject(mxArray *plhs[]) {
  const char *names[1] = {"data"};
  mxArray *in[2];
  mxArray *out[1] = {NULL};
  in[0] = mxCreateStructMatrix(1, 1, 1, names);
  in[1] = mxCreateString("probeclass");
  mexCallMATLAB(1, out, 2, in, "class");
  plhs[0] = out[0];
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  char mode[32];
  (void)nlhs;
  /* mxGetString fails for a non-char input and for a mode that does not fit in 31 characters plus
     the terminator. */
  if (nrhs < 1 || mxGetString(prhs[0], mode, sizeof mode) != 0) {
    mexErrMsgTxt("probe needs a mode");
  }
  if (strcmp(mode, "temporaries") == 0) {
    MakeTemporaries(plhs);
  } else if (strcmp(mode, "memory") == 0) {
    UseHostMemory();
  } else if (strcmp(mode, "fail") == 0) {
    FailHalfway(plhs);
  } else if (strcmp(mode, "ranpasterror") == 0) {
    plhs[0] = mxCreateLogicalScalar(ranPastError != 0);
  } else if (strcmp(mode, "object") == 0) {
    MakeObject(plhs);
  } else if (strcmp(mode, "changeinput") == 0) {
    /* Writes into the second input through a cast that drops const. */
    mxSetFieldByNumber((mxArray *)prhs[1], 0, 0, mxCreateDoubleScalar(9.0));
  } else if (strcmp(mode, "returninput") == 0) {
    /* Returns the caller's own input array as the output. */
    plhs[0] = (mxArray *)prhs[1];
  } else if (strcmp(mode, "callunknown") == 0) {
    mexCallMATLAB(0, NULL, 0, NULL, "nosuchfunction");
  } else if (strcmp(mode, "warn") == 0) {
    mexWarnMsgTxt("first");
    mexWarnMsgTxt("second");
    plhs[0] = mxCreateDoubleScalar(0.0);
  } else if (strcmp(mode, "getpr") == 0) {
    plhs[0] = mxCreateLogicalScalar(mxGetPr(prhs[1]) != NULL);
  } else if (strcmp(mode, "getdata") == 0) {
    plhs[0] = mxCreateLogicalScalar(mxGetData(prhs[1]) != NULL);
  } else if (strcmp(mode, "nothing") == 0) {
    return;
  } else {
    mexErrMsgTxt("unknown probe mode");
  }
}
