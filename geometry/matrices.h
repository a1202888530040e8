// 4 x 4 homogeneous transforms and 3 x 3 rotation blocks in dMatrix3 layout.
//
// Products go through ODE's dMultiply0, whose row strides are column counts rounded up to a
// multiple of four (a count of 1 stays 1): a 3 x 3 product therefore reads and writes the
// dMatrix3 layout and never touches the spare fourth element of a row.
#pragma once

#include "geometry/types.h"

void CopyMatrix4(double* dst, const double* src);
void CopyMatrix3(double* dst, const double* src);  // the 9 block elements only
void MakeIdentityMatrix4(double* m);
void MakeIdentityMatrix3(double* m);               // the block only
void MakeTranslationMatrix4(double* m, double x, double y, double z);

void MultiplyMatrix4(double* out, const double* left, const double* right);  // out may alias
void MultiplyMatrix3(double* out, const double* left, const double* right);  // out may alias
// out (p x r) = left (p x q) * right (q x r), rows packed without gaps; out must not overlap.
void MultiplyMatrix(double* out, const double* left, const double* right, int p, int q, int r);
void TransformVector4(double* dst, const double* m, const double* v);  // dst may be v, not m
void RotateVector3(double* dst, const double* m, const double* v);     // dst may be v, not m

void GetMatrix4XAxis(double* dst, const double* m);
void GetMatrix4ZAxis(double* dst, const double* m);
void GetMatrix4Translation(double* dst, const double* m);
void SetMatrix4Translation(double* m, const double* v);

void TransposeMatrix3(double* dst, const double* src);    // dst may be src
void InvertRigidMatrix4(double* dst, const double* src);  // dst may be src
void AverageMatrix4(double* dst, const double* a, const double* b);
void InterpolateMatrix4(double* dst, const double* a, const double* b, double t);
