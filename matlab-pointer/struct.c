/* s = struct(p): a plain copy of p's whole target; a 1 x 1 struct with no fields for NULL. */
#include "utils.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mxArray *target;
  (void)nlhs;
  RequireInputCount(nrhs, 1);
  target = FollowBoxToTarget(FollowPointerToBox(prhs[0]));
  if (target != NULL) {
    plhs[0] = mxDuplicateArray(target);
  } else {
    plhs[0] = mxCreateStructMatrix(1, 1, 0, NULL);
  }
}
