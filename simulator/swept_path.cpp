#include "simulator/swept_path.h"

#include <algorithm>
#include <cmath>

#include "geometry/vectors.h"
#include "simulator/collision_index.h"
#include "simulator/ode_guard.h"
#include "simulator/simulator_constants.h"

// ODE's own capsule tests serve for the capsules of trees and rocks, but its capsule and sphere
// tests against a triangle mesh skip a triangle whose plane has the centre behind it: a move
// whose middle lies inside a ridge of the ground would pass. The distance from the path to each
// triangle is therefore worked out here, exactly, with the closest-point constructions of
// Ericson's "Real-Time Collision Detection" (5.1.5 and 5.1.9).

namespace {

void Subtract(double* dst, const double* a, const double* b) {
  for (int k = 0; k < 3; ++k) dst[k] = a[k] - b[k];
}

// The point of triangle abc nearest to p.
void ClosestPointOnTriangle(double* out, const double* p, const double* a, const double* b, const double* c) {
  double ab[3], ac[3], ap[3], bp[3], cp[3];
  Subtract(ab, b, a);
  Subtract(ac, c, a);
  Subtract(ap, p, a);
  const double d1 = DotVector3(ab, ap), d2 = DotVector3(ac, ap);
  if (d1 <= 0 && d2 <= 0) return CopyVector3(out, a);
  Subtract(bp, p, b);
  const double d3 = DotVector3(ab, bp), d4 = DotVector3(ac, bp);
  if (d3 >= 0 && d4 <= d3) return CopyVector3(out, b);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return InterpolateVector3(out, a, b, d1 / (d1 - d3));
  Subtract(cp, p, c);
  const double d5 = DotVector3(ab, cp), d6 = DotVector3(ac, cp);
  if (d6 >= 0 && d5 <= d6) return CopyVector3(out, c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return InterpolateVector3(out, a, c, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return InterpolateVector3(out, b, c, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double denom = 1 / (va + vb + vc);
  const double v = vb * denom, w = vc * denom;
  for (int k = 0; k < 3; ++k) out[k] = a[k] + ab[k] * v + ac[k] * w;
}

double PointTriangleDistance(const double* p, const double* a, const double* b, const double* c) {
  double q[3];
  ClosestPointOnTriangle(q, p, a, b, c);
  return std::sqrt(DistanceSquared3(p, q));
}

// Distance between segments p1-q1 and p2-q2 (either may be a point).
double SegmentDistance(const double* p1, const double* q1, const double* p2, const double* q2) {
  double d1[3], d2[3], r[3];
  Subtract(d1, q1, p1);
  Subtract(d2, q2, p2);
  Subtract(r, p1, p2);
  const double a = DotVector3(d1, d1), e = DotVector3(d2, d2), f = DotVector3(d2, r);
  constexpr double kPoint = 1e-18;
  double s = 0, t = 0;
  if (a <= kPoint && e <= kPoint) {
    s = t = 0;
  } else if (a <= kPoint) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = DotVector3(d1, r);
    if (e <= kPoint) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = DotVector3(d1, d2), denom = a * e - b * b;
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  double c1[3], c2[3];
  for (int k = 0; k < 3; ++k) {
    c1[k] = p1[k] + d1[k] * s;
    c2[k] = p2[k] + d2[k] * t;
  }
  return std::sqrt(DistanceSquared3(c1, c2));
}

// Whether segment p-q passes through triangle abc (Moller and Trumbore).
bool SegmentCrossesTriangle(const double* p, const double* q, const double* a, const double* b, const double* c) {
  double dir[3], e1[3], e2[3], h[3], s[3], qv[3];
  Subtract(dir, q, p);
  Subtract(e1, b, a);
  Subtract(e2, c, a);
  CrossVector3(h, dir, e2);
  const double det = DotVector3(e1, h);
  if (std::fabs(det) < 1e-300) return false;  // parallel: the edges' distances decide
  const double inv = 1 / det;
  Subtract(s, p, a);
  const double u = DotVector3(s, h) * inv;
  if (u < 0 || u > 1) return false;
  CrossVector3(qv, s, e1);
  const double v = DotVector3(dir, qv) * inv;
  if (v < 0 || u + v > 1) return false;
  const double t = DotVector3(e2, qv) * inv;
  return t >= 0 && t <= 1;
}

double SegmentTriangleDistance(const double* p, const double* q, const double* a, const double* b, const double* c) {
  if (SegmentCrossesTriangle(p, q, a, b, c)) return 0;
  return std::min({PointTriangleDistance(p, a, b, c), PointTriangleDistance(q, a, b, c), SegmentDistance(p, q, a, b),
                   SegmentDistance(p, q, b, c), SegmentDistance(p, q, c, a)});
}

// The cell holding coordinate v along one axis of a mesh's buckets, clamped to them.
int BucketOf(double v, double origin, double size, int count) {
  const double cell = (v - origin) / size;
  if (!(cell >= 0)) return 0;
  return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
}

// The triangles of the mesh whose boxes meet `box`, looked up by the buckets their boxes
// overlap; a triangle listed in several of those cells is tested again, which changes nothing.
bool MeshTouchesPath(const CollisionIndex& index, int rank, const double* from, const double* to, const dReal* box) {
  const CollisionIndex::MeshBuckets* buckets = nullptr;
  for (const CollisionIndex::MeshBuckets& mesh : index.meshes)
    if (mesh.rank == rank) buckets = &mesh;
  if (buckets == nullptr) return false;
  const dGeomID geom = index.geoms[rank];
  const int cx0 = BucketOf(box[0], buckets->x0, buckets->cell_size, buckets->columns);
  const int cx1 = BucketOf(box[1], buckets->x0, buckets->cell_size, buckets->columns);
  const int cy0 = BucketOf(box[2], buckets->y0, buckets->cell_size, buckets->rows);
  const int cy1 = BucketOf(box[3], buckets->y0, buckets->cell_size, buckets->rows);
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx) {
      const std::size_t cell = static_cast<std::size_t>(cy) * buckets->columns + cx;
      for (uint32_t k = buckets->cell_start[cell]; k < buckets->cell_start[cell + 1]; ++k) {
        dVector3 v[3];
        dGeomTriMeshGetTriangle(geom, static_cast<int>(buckets->cell_triangles[k]), &v[0], &v[1], &v[2]);
        dReal triangle_box[6];
        for (int a = 0; a < 3; ++a) {
          triangle_box[2 * a] = std::min({v[0][a], v[1][a], v[2][a]});
          triangle_box[2 * a + 1] = std::max({v[0][a], v[1][a], v[2][a]});
        }
        if (!BoxesOverlap(box, triangle_box)) continue;
        if (SegmentTriangleDistance(from, to, v[0], v[1], v[2]) < kSphereRadius) return true;
      }
    }
  return false;
}

bool CapsuleTouchesPath(dGeomID capsule, const double* from, const double* to) {
  dReal radius, length;
  dGeomCCylinderGetParams(capsule, &radius, &length);
  const dReal* centre = dGeomGetPosition(capsule);
  const dReal* R = dGeomGetRotation(capsule);
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    const double half = R[4 * k + 2] * length / 2;  // the capsule's own z axis
    a[k] = centre[k] - half;
    b[k] = centre[k] + half;
  }
  return SegmentDistance(from, to, a, b) < kSphereRadius + radius;
}

// Any other shape: ODE's test of the capsule around the path.
bool ShapeTouchesPath(dGeomID geom, const double* from, const double* to) {
  double along[3];
  Subtract(along, to, from);
  dGeomID swept = dCreateCCylinder(nullptr, kSphereRadius, LengthVector3(along));
  dGeomSetPosition(swept, from[0] + along[0] / 2, from[1] + along[1] / 2, from[2] + along[2] / 2);
  dMatrix3 R;
  dRFromZAxis(R, along[0], along[1], along[2]);
  dGeomSetRotation(swept, R);
  dContactGeom contact;
  const bool touches = CollideGeoms(swept, geom, 1, &contact, sizeof contact) > 0;
  dGeomDestroy(swept);
  return touches;
}

}  // namespace

bool PathTouchesWorld(CollisionIndex* index, dSpaceID space, const double* from, const double* to) {
  if (!(DistanceSquared3(from, to) > 0)) return false;
  if (index->geoms.empty()) BuildCollisionIndex(index, space);
  // The box of the capsule around the path: the candidates are the geoms whose boxes meet it.
  dReal box[6];
  for (int k = 0; k < 3; ++k) {
    box[2 * k] = std::min(from[k], to[k]) - kSphereRadius;
    box[2 * k + 1] = std::max(from[k], to[k]) + kSphereRadius;
  }
  FindCandidates(index, box);
  for (int rank : index->candidates) {
    dGeomID geom = index->geoms[rank];
    bool touches = false;
    switch (dGeomGetClass(geom)) {
      case dTriMeshClass: touches = MeshTouchesPath(*index, rank, from, to, box); break;
      case dCCylinderClass: touches = CapsuleTouchesPath(geom, from, to); break;
      default: touches = ShapeTouchesPath(geom, from, to); break;
    }
    if (touches) return true;
  }
  return false;
}
