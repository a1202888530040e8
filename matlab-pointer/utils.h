/* The routines that every method of the class "pointer" carries, and the messages they give.
 *
 * A pointer object is a 1 x 1 object of class "pointer" whose one field, "data", holds an address
 * array with the address of its box. The box is a persistent 1 x 1 struct whose one field, "data",
 * holds an address array with the address of the target (a persistent struct array) or 0 for a
 * NULL pointer. An address array is a real uint8 column with one byte per address byte, in the
 * machine's byte order. */
#ifndef POINTER_UTILS_H
#define POINTER_UTILS_H

#include "mex.h"

#define MSG_TOO_MANY_INPUTS "Too many inputs"
#define MSG_NOT_ENOUGH_INPUTS "Not enough inputs"
#define MSG_TOO_MANY_OUTPUTS "Too many output arguments"
#define MSG_NOT_STRUCT_OR_POINTER "Input must be struct or pointer"
#define MSG_NOT_POINTER "Input must be pointer"
#define MSG_POINTER_ARRAY "Input must be a single pointer, not a pointer array"
#define MSG_NULL_POINTER "Pointer is NULL"
#define MSG_NO_SUCH_FIELD "Reference to non-existent field"
#define MSG_NOT_COMPARABLE \
  "Both inputs must be pointers or one of them is pointer and other is scalar 0 (= NULL)"
#define MSG_TRUNCATED "Not enough space. String is truncated."
#define MSG_NAME_NOT_CHAR "Field name must be a char array"
#define MSG_INVALID_FIELD_NAME                                                               \
  "Invalid field name: it must start with a letter and hold only letters, digits and " \
  "underscores, at most 63 characters"
#define MSG_FIELD_NOT_ADDED "Field could not be added to the pointer target"
#define MSG_EMPTY_TARGET "Pointer target has no elements"
#define MSG_MALFORMED_POINTER "Invalid pointer: its address data is damaged"
#define MSG_STALE_POINTER                                                                    \
  "Invalid pointer: it does not refer to a live pointer of this session (it was saved in " \
  "another session, or kept after the pointer methods were cleared from memory)"

/* Calls the MATLAB function "class" on array and className; gives the new object. */
mxArray *RegisterObject(mxArray *array, const char *className);
/* An m x n object of class className with the given fields, all empty. */
mxArray *CreateObject(mwSize m, mwSize n, int nfields, const char **fieldNames,
                      const char *className);
/* The text of a char array in a new zero-filled buffer of mxGetN + 1 bytes (warns when the text
 * does not fit, as for a char array of several rows). */
char *AllocAndGetString(const mxArray *charArray);
/* A new pointer object with a new box, bound to a persistent deep copy of source, or NULL when
 * source is NULL. */
mxArray *MakeStructCopyAndCreatePointer(const mxArray *source);
/* Stores address in field 0 of element 0 of an object or box, as a new address array. */
void SetPointerData(mxArray *array, const mxArray *address);
/* The address in field 0 of element 0 of an object or box. */
mxArray *GetPointerData(const mxArray *array);

/* Checks shared by the methods: each ends the call with an error when the check fails. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void ReportError(const char *message);
void RequireInputCount(int nrhs, int count);
/* The box of a pointer object, after making sure that it is one of this session's boxes. */
mxArray *FollowPointerToBox(const mxArray *object);
/* The target of a box, or NULL for a NULL pointer. */
mxArray *FollowBoxToTarget(const mxArray *box);
void RequireFieldNameArray(const mxArray *name);
int IsValidFieldName(const char *name);
/* True when name, as AllocAndGetString gave it, ends at a zero character of the char array before
 * the end of its text: C text ends there, so the name looked up would be only its first part. */
int NameHoldsZero(const mxArray *charArray, const char *name);
int HasNoElements(const mxArray *array);

#endif
