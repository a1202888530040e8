/*
 * Builds pointer objects and follows them back: MakeStructCopyAndCreatePointer makes and records
 * box and target, while FollowPointerToBox and FollowBoxToTarget read an address only after
 * checking the array's shape and the process-wide record; the other routines check inputs and end
 * the call on failure.
 */
#include "utils.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "pointer_record.h"

static const char *kDataField[1] = {"data"};

mxArray *RegisterObject(mxArray *array, const char *className) {
  mxArray *in[2];
  mxArray *out[1] = {NULL};
  in[0] = array;
  in[1] = mxCreateString(className);
  mexCallMATLAB(1, out, 2, in, "class");
  return out[0];
}

mxArray *CreateObject(mwSize m, mwSize n, int nfields, const char **fieldNames,
                      const char *className) {
  return RegisterObject(mxCreateStructMatrix(m, n, nfields, fieldNames), className);
}

char *AllocAndGetString(const mxArray *charArray) {
  mwSize n = mxGetN(charArray);
  /* Zero-filled, so the text stays terminated whatever mxGetString copies; a 2 x 5 char array
     holds 10 characters but gets a buffer of 6 bytes, so it is truncated and warned about. */
  char *buffer = (char *)mxCalloc(n + 1, 1);
  if (mxGetString(charArray, buffer, n + 1) != 0) {
    mexWarnMsgTxt(MSG_TRUNCATED);
  }
  return buffer;
}

mxArray *MakeStructCopyAndCreatePointer(const mxArray *source) {
  mxArray *object = CreateObject(1, 1, 1, kDataField, "pointer");
  mxArray *box = mxCreateStructMatrix(1, 1, 1, kDataField);
  mxArray *target = NULL;
  /* Without this the host would release the box when the call ends, and the recorded address would
     name released memory. */
  mexMakeArrayPersistent(box);
  if (source != NULL) {
    target = mxDuplicateArray(source);
    mexMakeArrayPersistent(target);
  }
  SetPointerData(box, target);
  /* Recorded only once the box holds its address array, so a recorded box is always whole. */
  if (target != NULL) {
    PointerRecordAddTarget(target);
  }
  PointerRecordAddBox(box);
  SetPointerData(object, box);
  return object;
}

void SetPointerData(mxArray *array, const mxArray *address) {
  uintptr_t value = (uintptr_t)address;
  /* One uint8 per address byte, copied in the machine's byte order: 8 rows where uintptr_t is 8
     bytes. */
  mxArray *data = mxCreateNumericMatrix(sizeof value, 1, mxUINT8_CLASS, mxREAL);
  memcpy(mxGetData(data), &value, sizeof value);
  /* The address array it replaces is reachable from nowhere else: release it now rather than
   * leave a persistent box to grow garbage. */
  mxDestroyArray(mxGetFieldByNumber(array, 0, 0));
  mxSetFieldByNumber(array, 0, 0, data);
}

mxArray *GetPointerData(const mxArray *array) {
  uintptr_t value;
  memcpy(&value, mxGetData(mxGetFieldByNumber(array, 0, 0)), sizeof value);
  return (mxArray *)value;
}

void ReportError(const char *message) {
  mexErrMsgTxt(message);
  abort(); /* mexErrMsgTxt never returns; nothing may run past an error */
}

void RequireInputCount(int nrhs, int count) {
  if (nrhs < count) {
    ReportError(MSG_NOT_ENOUGH_INPUTS);
  }
  if (nrhs > count) {
    ReportError(MSG_TOO_MANY_INPUTS);
  }
}

/* True when field 0 of element 0 holds an address array of this machine's width. */
static int HoldsAddressArray(const mxArray *array) {
  const mxArray *data;
  /* An empty struct or one without fields has no element 0 or field 0 to read. */
  if (!mxIsStruct(array) || mxGetM(array) * mxGetN(array) < 1 || mxGetNumberOfFields(array) < 1) {
    return 0;
  }
  data = mxGetFieldByNumber(array, 0, 0);
  /* Any other length, such as 4 bytes where uintptr_t is 8, is refused before GetPointerData
     copies sizeof(uintptr_t) bytes out of it. */
  return data != NULL && mxIsClass(data, "uint8") && mxGetM(data) == sizeof(uintptr_t) &&
         mxGetN(data) == 1 && mxGetData(data) != NULL;
}

mxArray *FollowPointerToBox(const mxArray *object) {
  mxArray *box;
  if (!mxIsClass(object, "pointer")) {
    ReportError(MSG_NOT_POINTER);
  }
  /* Only one box can be followed; taking the first element of [p q] would free or read p alone. */
  if (mxGetM(object) * mxGetN(object) != 1) {
    ReportError(MSG_POINTER_ARRAY);
  }
  if (!HoldsAddressArray(object)) {
    ReportError(MSG_MALFORMED_POINTER);
  }
  box = GetPointerData(object);
  /* The address is only compared with the record, never dereferenced, until the record shows that
     this process's methods made it. */
  if (box == NULL || !PointerRecordHasBox(box)) {
    ReportError(MSG_STALE_POINTER);
  }
  return box;
}

mxArray *FollowBoxToTarget(const mxArray *box) {
  mxArray *target;
  if (!HoldsAddressArray(box)) {
    ReportError(MSG_STALE_POINTER);
  }
  target = GetPointerData(box);
  /* NULL needs no entry; any other target must still be recorded, and free removes targets from
     the record. */
  if (target != NULL && !PointerRecordHasTarget(target)) {
    ReportError(MSG_STALE_POINTER);
  }
  return target;
}

void RequireFieldNameArray(const mxArray *name) {
  if (!mxIsChar(name)) {
    ReportError(MSG_NAME_NOT_CHAR);
  }
}

static int IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

static int IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

int IsValidFieldName(const char *name) {
  size_t length;
  if (!IsAsciiLetter(name[0])) {
    return 0;
  }
  for (length = 1; name[length] != '\0'; ++length) {
    if (!IsAsciiLetter(name[length]) && !IsAsciiDigit(name[length]) && name[length] != '_') {
      return 0;
    }
  }
  /* length counts characters, so a name of 64 characters is refused. */
  return length <= 63;
}

int NameHoldsZero(const mxArray *charArray, const char *name) {
  size_t columns = (size_t)mxGetN(charArray);
  size_t count = (size_t)mxGetM(charArray) * columns;
  /* The buffer holds at most columns characters, so only those are checked: for the 1 x 5 text a,
     b, zero, c, d, strlen gives 2, below 5, so the name holds a zero. */
  size_t copied = count < columns ? count : columns;
  return strlen(name) < copied;
}

int HasNoElements(const mxArray *array) { return mxGetM(array) * mxGetN(array) == 0; }
