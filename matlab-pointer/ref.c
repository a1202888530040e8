/* v = ref(p, name): a copy of field name of the first element of p's target. */
#include "utils.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mxArray *target;
  mxArray *value;
  char *name;
  int field;
  (void)nlhs;
  RequireInputCount(nrhs, 2);
  target = FollowBoxToTarget(FollowPointerToBox(prhs[0]));
  if (target == NULL) {
    ReportError(MSG_NULL_POINTER);
  }
  RequireFieldNameArray(prhs[1]);
  name = AllocAndGetString(prhs[1]);
  if (HasNoElements(target)) {
    ReportError(MSG_EMPTY_TARGET);
  }
  /* No field name holds a zero character. */
  field = NameHoldsZero(prhs[1], name) ? -1 : mxGetFieldNumber(target, name);
  if (field < 0) {
    ReportError(MSG_NO_SUCH_FIELD);
  }
  value = mxGetFieldByNumber(target, 0, field);
  /* A field never set holds no array; MATLAB shows it as [], so that is what the caller gets. */
  plhs[0] = value != NULL ? mxDuplicateArray(value)
                          : mxCreateNumericMatrix(0, 0, mxDOUBLE_CLASS, mxREAL);
  mxFree(name);
}
