/* p = pointer(), p = pointer(s), q = pointer(p): the constructor of the class "pointer". */
#include "utils.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs > 1) {
    ReportError(MSG_TOO_MANY_INPUTS);
  }
  if (nlhs > 1) {
    ReportError(MSG_TOO_MANY_OUTPUTS);
  }
  if (nrhs == 0) {
    plhs[0] = MakeStructCopyAndCreatePointer(NULL);
    return;
  }
  if (!mxIsStruct(prhs[0])) {
    ReportError(MSG_NOT_STRUCT_OR_POINTER);
  }
  if (mxIsClass(prhs[0], "pointer")) {
    /* Another reference to the same box; refused early if the box is not one of this session's. */
    FollowPointerToBox(prhs[0]);
    plhs[0] = mxDuplicateArray(prhs[0]);
    return;
  }
  plhs[0] = MakeStructCopyAndCreatePointer(prhs[0]);
}
