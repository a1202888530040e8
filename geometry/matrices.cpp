/*
 * Small matrix helpers over plain double arrays. 4x4 matrices are row-major with the translation
 * in entries 3, 7 and 11, and 3x3 rotations use ODE's dMatrix3 layout: rows four doubles apart,
 * with the fourth entry of each row left untouched. Functions that copy their operands into locals
 * first let the output be the same array as a copied input.
 */
#include "geometry/matrices.h"

#include <ode/ode.h>

#include "geometry/vectors.h"

void CopyMatrix4(double* dst, const double* src) {
  for (int i = 0; i < 16; ++i) dst[i] = src[i];
}

void CopyMatrix3(double* dst, const double* src) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) dst[4 * row + col] = src[4 * row + col];
}

void MakeIdentityMatrix4(double* m) {
  // i % 5 == 0 picks entries 0, 5, 10 and 15, the diagonal of a 4x4 row-major matrix.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void MakeIdentityMatrix3(double* m) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[4 * row + col] = (row == col) ? 1.0 : 0.0;
}

void MakeTranslationMatrix4(double* m, double x, double y, double z) {
  MakeIdentityMatrix4(m);
  m[3] = x;
  m[7] = y;
  m[11] = z;
}

void MultiplyMatrix4(double* out, const double* left, const double* right) {
  Matrix4 a, b;
  CopyMatrix4(a, left);
  CopyMatrix4(b, right);
  // Both operands are copied first, so out may be left or right itself.
  dMultiply0(out, a, b, 4, 4, 4);
}

void MultiplyMatrix3(double* out, const double* left, const double* right) {
  dMatrix3 a, b;
  CopyMatrix3(a, left);
  CopyMatrix3(b, right);
  dMultiply0(out, a, b, 3, 3, 3);
}

// Dense row-major, with no row padding: p x q times q x r. Nothing is copied, so out must not
// overlap left or right.
void MultiplyMatrix(double* out, const double* left, const double* right, int p, int q, int r) {
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < r; ++j) {
      double sum = 0.0;
      for (int k = 0; k < q; ++k) sum += left[i * q + k] * right[k * r + j];
      out[i * r + j] = sum;
    }
  }
}

void TransformVector4(double* dst, const double* m, const double* v) {
  Vector4 w;
  CopyVector4(w, v);
  dMultiply0(dst, m, w, 4, 4, 1);
}

void RotateVector3(double* dst, const double* m, const double* v) {
  Vector3 w;
  CopyVector3(w, v);
  dMultiply0(dst, m, w, 3, 3, 1);
}

// The rotated frame's x axis is the first column, not the first row, in this row-major layout.
void GetMatrix4XAxis(double* dst, const double* m) {
  dst[0] = m[0];
  dst[1] = m[4];
  dst[2] = m[8];
}

void GetMatrix4ZAxis(double* dst, const double* m) {
  dst[0] = m[2];
  dst[1] = m[6];
  dst[2] = m[10];
}

void GetMatrix4Translation(double* dst, const double* m) {
  dst[0] = m[3];
  dst[1] = m[7];
  dst[2] = m[11];
}

void SetMatrix4Translation(double* m, const double* v) {
  m[3] = v[0];
  m[7] = v[1];
  m[11] = v[2];
}

void TransposeMatrix3(double* dst, const double* src) {
  dMatrix3 s;
  CopyMatrix3(s, src);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) dst[4 * row + col] = s[4 * col + row];
}

// This holds only for a rotation plus a translation, whose rotation inverts by transposing. With
// an identity rotation and translation (1, 2, 3), the result holds (-1, -2, -3), and the bottom
// row comes from the identity.
void InvertRigidMatrix4(double* dst, const double* src) {
  Matrix4 l;
  CopyMatrix4(l, src);
  MakeIdentityMatrix4(dst);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst[4 * i + j] = l[4 * j + i];
  // The translation of the inverse is -R^T t.
  for (int i = 0; i < 3; ++i) dst[4 * i + 3] = -l[3] * l[i] - l[7] * l[4 + i] - l[11] * l[8 + i];
}

void AverageMatrix4(double* dst, const double* a, const double* b) {
  Matrix4 u, v;
  CopyMatrix4(u, a);
  CopyMatrix4(v, b);
  for (int i = 0; i < 16; ++i) dst[i] = (u[i] + v[i]) / 2.0;
}

// Interpolates entry by entry: t = 0 gives a, t = 1 gives b, and t = 0.5 matches AverageMatrix4.
// Between two different rotations, the rotation part is in general not itself a rotation.
void InterpolateMatrix4(double* dst, const double* a, const double* b, double t) {
  Matrix4 u, v;
  CopyMatrix4(u, a);
  CopyMatrix4(v, b);
  for (int i = 0; i < 16; ++i) dst[i] = (1.0 - t) * u[i] + t * v[i];
}
