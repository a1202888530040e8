/* a == b for pointers: same box, or both NULL; a pointer against 0 tests for NULL. */
#include "compare_keys.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  plhs[0] = mxCreateLogicalScalar(ComparisonKeysEqual(nrhs, prhs) != 0);
}
