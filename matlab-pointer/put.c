/* q = put(p, name, value): stores a copy of value in field name of the first element of p's
 * target, adding the field if needed and giving a NULL pointer a new empty target first. */
#include "utils.h"

#include "pointer_record.h"

/* Stores value in field name of element 0, adding the field first; nothing changes when the
 * field cannot be added. */
static void SetTargetField(mxArray *target, const char *name, mxArray *value) {
  int field = mxGetFieldNumber(target, name);
  if (field < 0) {
    mxAddField(target, name);
    field = mxGetFieldNumber(target, name);
    if (field < 0) {
      ReportError(MSG_FIELD_NOT_ADDED);
    }
  }
  /* The displaced value is reachable from nowhere else. */
  mxDestroyArray(mxGetFieldByNumber(target, 0, field));
  mxSetFieldByNumber(target, 0, field, value);
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mxArray *box;
  mxArray *target;
  char *name;
  (void)nlhs;
  RequireInputCount(nrhs, 3);
  box = FollowPointerToBox(prhs[0]);
  target = FollowBoxToTarget(box);
  RequireFieldNameArray(prhs[1]);
  name = AllocAndGetString(prhs[1]);
  /* Every check comes before the first change, so a refused put leaves box and target as they
   * were. */
  if (NameHoldsZero(prhs[1], name) || !IsValidFieldName(name)) {
    ReportError(MSG_INVALID_FIELD_NAME);
  }
  if (target != NULL && HasNoElements(target)) {
    ReportError(MSG_EMPTY_TARGET);
  }
  plhs[0] = mxDuplicateArray(prhs[0]);
  if (target == NULL) {
    /* A NULL pointer gets a new 1 x 1 target with no fields; it is bound only once it holds the
     * value. */
    target = mxCreateStructMatrix(1, 1, 0, NULL);
    SetTargetField(target, name, mxDuplicateArray(prhs[2]));
    mexMakeArrayPersistent(target);
    PointerRecordAddTarget(target);
    SetPointerData(box, target);
  } else {
    SetTargetField(target, name, mxDuplicateArray(prhs[2]));
  }
  mxFree(name);
}
