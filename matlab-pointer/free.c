/* free(p): destroys p's target and makes p, and every copy of it, a NULL pointer. */
#include "utils.h"

#include "pointer_record.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mxArray *box;
  mxArray *target;
  (void)nlhs;
  (void)plhs;
  RequireInputCount(nrhs, 1);
  if (!mxIsClass(prhs[0], "pointer")) {
    ReportError(MSG_NOT_POINTER);
  }
  box = FollowPointerToBox(prhs[0]);
  target = FollowBoxToTarget(box);
  /* The box lets go of the target before it is destroyed, so that no box ever holds the address
   * of a released array. */
  SetPointerData(box, NULL);
  if (target != NULL) {
    PointerRecordRemoveTarget(target);
    mxDestroyArray(target);
  }
}
