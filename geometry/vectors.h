// Copies, arithmetic and interpolation of 3- and 4-vectors. Nothing allocates; the destination
// comes first and may be one of the operands unless said otherwise.
#pragma once

#include "geometry/types.h"

void CopyVector3(double* dst, const double* src);
void CopyVector4(double* dst, const double* src);
void MakeOriginVector4(double* v);  // (0, 0, 0, 1)

double LengthVector3(const double* v);
double DotVector3(const double* a, const double* b);
double DistanceSquared3(const double* a, const double* b);
void CrossVector3(double* dst, const double* a, const double* b);
// dst = src / |src|; a vector no longer than 1e-7 is copied unchanged instead.
void NormalizeVector3(double* dst, const double* src);

// (1 - t) a + t b; t is not clamped, so values outside [0, 1] extrapolate.
void InterpolateVector3(double* dst, const double* a, const double* b, double t);
// Element by element with no copies: dst must not overlap a or b except exactly.
void InterpolateVectorN(double* dst, const double* a, const double* b, int n, double t);
