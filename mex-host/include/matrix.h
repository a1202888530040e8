/* The mx half of the MEX programming interface (array creation, access and memory), as this
 * host provides it. Declarations follow MATLAB's published C Matrix API for 64-bit Linux with the
 * separate-complex data layout: mwSize and mwIndex are size_t, mxChar is 16 bits wide, and the
 * mxClassID values are numbered in the documented order. */
#ifndef MEXHOST_MATRIX_H
#define MEXHOST_MATRIX_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t mwSize;
typedef size_t mwIndex;
typedef ptrdiff_t mwSignedIndex;

#ifdef __cplusplus
typedef char16_t mxChar;
#else
typedef uint16_t mxChar;
#endif
typedef bool mxLogical;
typedef double mxDouble;
typedef uint8_t mxUint8;

typedef struct mxArray_tag mxArray;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Creation. Arrays made during a plug-in call are temporaries of that call unless returned,
 * made persistent or stored inside another array. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray *mxCreateDoubleScalar(double value);
mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity complexity);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classid,
                              mxComplexity complexity);
mxArray *mxCreateLogicalScalar(mxLogical value);
mxArray *mxCreateLogicalMatrix(mwSize m, mwSize n);
mxArray *mxCreateString(const char *text);
mxArray *mxCreateCharArray(mwSize ndim, const mwSize *dims);
mxArray *mxCreateCharMatrixFromStrings(mwSize m, const char **strings);
mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **field_names);
mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields,
                             const char **field_names);
mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
mxArray *mxDuplicateArray(const mxArray *array);
void mxDestroyArray(mxArray *array);

/* Shape and class. */
mwSize mxGetM(const mxArray *array);
mwSize mxGetN(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);
size_t mxGetNumberOfElements(const mxArray *array);
size_t mxGetElementSize(const mxArray *array);
mxClassID mxGetClassID(const mxArray *array);
const char *mxGetClassName(const mxArray *array);
bool mxIsClass(const mxArray *array, const char *classname);
bool mxIsStruct(const mxArray *array);
bool mxIsCell(const mxArray *array);
bool mxIsChar(const mxArray *array);
bool mxIsLogical(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsUint8(const mxArray *array);
bool mxIsNumeric(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsEmpty(const mxArray *array);

/* Data. */
double *mxGetPr(const mxArray *array);
double *mxGetPi(const mxArray *array);
void *mxGetData(const mxArray *array);
mxLogical *mxGetLogicals(const mxArray *array);
mxChar *mxGetChars(const mxArray *array);
double mxGetScalar(const mxArray *array);
int mxGetString(const mxArray *array, char *buffer, mwSize buflen);
char *mxArrayToString(const mxArray *array);

/* Structs and cells. A value stored with mxSetField* or mxSetCell belongs to its container; the
 * value it displaces is not destroyed (destroy it first, as the documented pattern does). */
int mxGetNumberOfFields(const mxArray *array);
const char *mxGetFieldNameByNumber(const mxArray *array, int field_number);
int mxGetFieldNumber(const mxArray *array, const char *field_name);
mxArray *mxGetFieldByNumber(const mxArray *array, mwIndex index, int field_number);
mxArray *mxGetField(const mxArray *array, mwIndex index, const char *field_name);
void mxSetFieldByNumber(mxArray *array, mwIndex index, int field_number, mxArray *value);
void mxSetField(mxArray *array, mwIndex index, const char *field_name, mxArray *value);
int mxAddField(mxArray *array, const char *field_name);
mxArray *mxGetCell(const mxArray *array, mwIndex index);
void mxSetCell(mxArray *array, mwIndex index, mxArray *value);

/* Memory managed by the host: released at the end of the call at the latest. */
void *mxCalloc(mwSize n, mwSize size);
void *mxMalloc(mwSize n);
void *mxRealloc(void *ptr, mwSize size);
void mxFree(void *ptr);

#ifdef __cplusplus
}
#endif

#endif
