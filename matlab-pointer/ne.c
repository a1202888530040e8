/* a ~= b for pointers: the negation of a == b. */
#include "compare_keys.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  plhs[0] = mxCreateLogicalScalar(ComparisonKeysEqual(nrhs, prhs) == 0);
}
