/* The comparison shared by eq and ne. */
#ifndef POINTER_COMPARE_KEYS_H
#define POINTER_COMPARE_KEYS_H

#include "mex.h"

/* True when the comparison keys of the two operands are equal: two pointers by box (0 when NULL),
 * a pointer and the double 0 by target. Ends the call with an error for any other operands. */
int ComparisonKeysEqual(int nrhs, const mxArray *prhs[]);

#endif
