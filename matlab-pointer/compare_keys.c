/*
 * Reduces each operand of eq or ne to an integer key and compares the keys; any other pair of
 * operands ends the call in ReportError, which never returns, so control never reaches the end of
 * ComparisonKeysEqual.
 */
#include "compare_keys.h"

#include <stdint.h>

#include "utils.h"

static int IsDoubleZero(const mxArray *array) {
  return mxIsDouble(array) && mxGetM(array) * mxGetN(array) == 1 && mxGetScalar(array) == 0.0;
}

static uintptr_t BoxKey(const mxArray *object) {
  mxArray *box = FollowPointerToBox(object);
  /* Mapping every NULL pointer to 0 makes two separately made NULL pointers equal. */
  return FollowBoxToTarget(box) != NULL ? (uintptr_t)box : 0;
}

static uintptr_t TargetKey(const mxArray *object) {
  return (uintptr_t)FollowBoxToTarget(FollowPointerToBox(object));
}

int ComparisonKeysEqual(int nrhs, const mxArray *prhs[]) {
  int aIsPointer;
  int bIsPointer;
  RequireInputCount(nrhs, 2);
  aIsPointer = mxIsClass(prhs[0], "pointer");
  bIsPointer = mxIsClass(prhs[1], "pointer");
  if (aIsPointer && bIsPointer) {
    return BoxKey(prhs[0]) == BoxKey(prhs[1]);
  }
  if (aIsPointer && IsDoubleZero(prhs[1])) {
    return TargetKey(prhs[0]) == 0;
  }
  if (bIsPointer && IsDoubleZero(prhs[0])) {
    return TargetKey(prhs[1]) == 0;
  }
  ReportError(MSG_NOT_COMPARABLE);
}
