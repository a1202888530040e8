/*
 * Fixed-size vector arithmetic on raw double arrays; results go to a destination pointer, and
 * routines that would overwrite an operand before reading all of it copy the operands first, which
 * lets dst alias a or b.
 */
#include "geometry/vectors.h"

#include <cmath>

void CopyVector3(double* dst, const double* src) {
  for (int i = 0; i < 3; ++i) dst[i] = src[i];
}

void CopyVector4(double* dst, const double* src) {
  for (int i = 0; i < 4; ++i) dst[i] = src[i];
}

void MakeOriginVector4(double* v) {
  v[0] = 0.0;
  v[1] = 0.0;
  v[2] = 0.0;
  v[3] = 1.0;
}

double LengthVector3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double DotVector3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double DistanceSquared3(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

void CrossVector3(double* dst, const double* a, const double* b) {
  Vector3 u, v;
  CopyVector3(u, a);
  // With dst == a, writing dst[0] first would change a[0] before dst[1] and dst[2] read it; the
  // copies prevent that.
  CopyVector3(v, b);
  dst[0] = u[1] * v[2] - u[2] * v[1];
  dst[1] = u[2] * v[0] - u[0] * v[2];
  dst[2] = u[0] * v[1] - u[1] * v[0];
}

void NormalizeVector3(double* dst, const double* src) {
  const double length = LengthVector3(src);
  // Dividing by a near-zero length would blow up, so (1e-8, 0, 0), of length 1e-8, is returned
  // unchanged rather than scaled to (1, 0, 0).
  if (length > 1e-7) {
    for (int i = 0; i < 3; ++i) dst[i] = src[i] / length;
  } else {
    CopyVector3(dst, src);
  }
}

void InterpolateVector3(double* dst, const double* a, const double* b, double t) {
  Vector3 u, v;
  CopyVector3(u, a);
  CopyVector3(v, b);
  for (int i = 0; i < 3; ++i) dst[i] = (1.0 - t) * u[i] + t * v[i];
}

void InterpolateVectorN(double* dst, const double* a, const double* b, int n, double t) {
  for (int i = 0; i < n; ++i) dst[i] = (1.0 - t) * a[i] + t * b[i];
}
