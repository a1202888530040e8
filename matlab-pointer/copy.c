/* q = copy(p): a new pointer with a new box, bound to a copy of p's target (NULL for NULL). */
#include "utils.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mxArray *target;
  (void)nlhs;
  RequireInputCount(nrhs, 1);
  target = FollowBoxToTarget(FollowPointerToBox(prhs[0]));
  plhs[0] = MakeStructCopyAndCreatePointer(target);
}
