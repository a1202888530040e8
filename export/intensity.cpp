#include "export/intensity.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "world/terrain.h"
#include "world/world.h"

namespace {

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalise(double* v) {
  const double length = std::sqrt(Dot(v, v));
  if (length > 0)
    for (int k = 0; k < 3; ++k) v[k] /= length;
}

// Rays that pass exactly through an edge or corner shared by two triangles must hit one of them.
constexpr double kEdgeTolerance = 1e-12;

// The ray's t where it meets triangle (p, q, r) from either side (Moller-Trumbore), or -1.
double RayTriangle(const double* origin, const double* direction, const double* p, const double* q, const double* r) {
  const double e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double e2[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  const double h[3] = {direction[1] * e2[2] - direction[2] * e2[1], direction[2] * e2[0] - direction[0] * e2[2],
                       direction[0] * e2[1] - direction[1] * e2[0]};
  const double det = Dot(e1, h);
  if (std::fabs(det) < 1e-15) return -1;
  const double s[3] = {origin[0] - p[0], origin[1] - p[1], origin[2] - p[2]};
  const double u = Dot(s, h) / det;
  if (u < -kEdgeTolerance || u > 1 + kEdgeTolerance) return -1;
  const double qv[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double v = Dot(direction, qv) / det;
  if (v < -kEdgeTolerance || u + v > 1 + kEdgeTolerance) return -1;
  return Dot(e2, qv) / det;
}

// The two triangles of cell (i, j), counter-clockwise from above, by the terrain's split rule:
// along (i, j)-(i+1, j+1) when i + j is even, else along (i+1, j)-(i, j+1); `present` says which
// have all three corners (a raster's missing vertex takes its triangles away).
void CellTriangles(const HitSurfaces& s, int i, int j, const double* corners[2][3], bool present[2]) {
  int cell[6];
  ::CellTriangles(*s.terrain, i, j, cell);
  for (int t = 0; t < 2; ++t) {
    present[t] = true;
    for (int k = 0; k < 3; ++k) {
      const auto index = static_cast<std::size_t>(cell[3 * t + k]);
      corners[t][k] = GridVertexAt(*s.terrain, index);
      present[t] = present[t] && !VertexMissing(*s.terrain, index);
    }
  }
}

void TriangleNormal(const double* const corners[3], double* normal) {
  const double e1[3] = {corners[1][0] - corners[0][0], corners[1][1] - corners[0][1], corners[1][2] - corners[0][2]};
  const double e2[3] = {corners[2][0] - corners[0][0], corners[2][1] - corners[0][1], corners[2][2] - corners[0][2]};
  normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
  normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
  normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
  Normalise(normal);
}

// The grid cell (0 to n - 2) along one axis of n grid coordinates that holds v: the last whose
// coordinate is at most v, clamped to the grid.
int CellAlong(const std::vector<double>& coordinates, double v) {
  const auto after = std::upper_bound(coordinates.begin(), coordinates.end(), v);
  const auto k = static_cast<int>(after - coordinates.begin()) - 1;
  return std::clamp(k, 0, static_cast<int>(coordinates.size()) - 2);
}

bool TerrainHit(const HitSurfaces& s, const double* origin, const double* direction, double max_range, double* t,
                double* normal) {
  // Only where the ray runs between the terrain's lowest and highest point can it meet it.
  double t0 = 0, t1 = max_range;
  if (std::fabs(direction[2]) > 1e-15) {
    double ta = (s.lowest - origin[2]) / direction[2], tb = (s.highest - origin[2]) / direction[2];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta - 1e-9);
    t1 = std::min(t1, tb + 1e-9);
  } else if (origin[2] < s.lowest || origin[2] > s.highest) {
    return false;
  }
  if (t0 > t1) return false;
  const double x0 = origin[0] + t0 * direction[0], x1 = origin[0] + t1 * direction[0];
  const double y0 = origin[1] + t0 * direction[1], y1 = origin[1] + t1 * direction[1];
  const int i0 = CellAlong(s.row_x, std::min(x0, x1)), i1 = CellAlong(s.row_x, std::max(x0, x1));
  const int j0 = CellAlong(s.column_y, std::min(y0, y1)), j1 = CellAlong(s.column_y, std::max(y0, y1));
  bool found = false;
  for (int i = i0; i <= i1; ++i) {
    for (int j = j0; j <= j1; ++j) {
      const double* corners[2][3];
      bool present[2];
      CellTriangles(s, i, j, corners, present);
      for (int c = 0; c < 2; ++c) {
        if (!present[c]) continue;
        const double* const* triangle = corners[c];
        const double hit = RayTriangle(origin, direction, triangle[0], triangle[1], triangle[2]);
        if (hit < 0 || hit > max_range || (found && hit >= *t)) continue;
        *t = hit;
        TriangleNormal(triangle, normal);
        found = true;
      }
    }
  }
  return found;
}

// The terrain's normal under (x, y): that of the triangle of the split rule holding it.
void TerrainNormalAt(const HitSurfaces& s, double x, double y, double* normal) {
  const int i = CellAlong(s.row_x, x), j = CellAlong(s.column_y, y);
  const double* corners[2][3];
  bool present[2];
  CellTriangles(s, i, j, corners, present);
  const double u = (x - s.row_x[i]) / (s.row_x[i + 1] - s.row_x[i]);
  const double v = (y - s.column_y[j]) / (s.column_y[j + 1] - s.column_y[j]);
  // Even cells: the first triangle lies above the diagonal (v >= u); odd ones below it (u + v <= 1).
  int triangle = ((i + j) % 2 == 0 ? v >= u : u + v <= 1) ? 0 : 1;
  // Beside a hole, a point rounded just past a present triangle's edge takes that triangle.
  if (!present[triangle]) triangle = 1 - triangle;
  if (!present[triangle]) {
    normal[0] = normal[1] = 0;
    normal[2] = 1;
    return;
  }
  TriangleNormal(corners[triangle], normal);
}

void CapsuleNormalAt(const HitSurfaces::Surface& c, const double* point, double* normal) {
  const double axis[3] = {c.b[0] - c.a[0], c.b[1] - c.a[1], c.b[2] - c.a[2]};
  const double from_a[3] = {point[0] - c.a[0], point[1] - c.a[1], point[2] - c.a[2]};
  const double length2 = Dot(axis, axis);
  const double f = length2 > 0 ? std::clamp(Dot(from_a, axis) / length2, 0.0, 1.0) : 0.0;
  for (int k = 0; k < 3; ++k) normal[k] = point[k] - (c.a[k] + f * axis[k]);
  Normalise(normal);
}

// Where a ray from outside first enters a sphere, or -1.
double RaySphere(const double* origin, const double* direction, const double* centre, double radius) {
  const double oc[3] = {origin[0] - centre[0], origin[1] - centre[1], origin[2] - centre[2]};
  const double b = Dot(oc, direction), c = Dot(oc, oc) - radius * radius;
  const double h = b * b - c;
  if (h < 0) return -1;
  return -b - std::sqrt(h);
}

// A capsule is convex and the union of its two end spheres and the cylinder between them; a ray
// from outside enters it where it first enters one of these (through the cylinder's side: a ray
// through a flat end is already inside that end's sphere).
bool CapsuleHit(const HitSurfaces::Surface& c, const double* origin, const double* direction, double max_range,
                double* t) {
  double best = -1;
  auto take = [&](double candidate) {
    if (candidate >= 0 && candidate <= max_range && (best < 0 || candidate < best)) best = candidate;
  };
  take(RaySphere(origin, direction, c.a, c.radius));
  take(RaySphere(origin, direction, c.b, c.radius));
  const double ba[3] = {c.b[0] - c.a[0], c.b[1] - c.a[1], c.b[2] - c.a[2]};
  const double oa[3] = {origin[0] - c.a[0], origin[1] - c.a[1], origin[2] - c.a[2]};
  const double baba = Dot(ba, ba), bard = Dot(ba, direction), baoa = Dot(ba, oa);
  const double qa = baba - bard * bard;  // baba times the squared sine between ray and axis
  if (baba > 0 && qa > 1e-12 * baba) {
    const double qb = baba * Dot(direction, oa) - baoa * bard;
    const double qc = baba * Dot(oa, oa) - baoa * baoa - c.radius * c.radius * baba;
    const double h = qb * qb - qa * qc;
    if (h >= 0) {
      const double side = (-qb - std::sqrt(h)) / qa;
      const double along = baoa + side * bard;
      if (along >= 0 && along <= baba) take(side);
    }
  }
  if (best < 0) return false;
  *t = best;
  return true;
}

// Whether the ray meets the box within [0, max_range] (slabs, with a margin for rounding).
bool RayMeetsBox(const double* box, const double* origin, const double* direction, double max_range) {
  double t0 = 0, t1 = max_range;
  for (int k = 0; k < 3; ++k) {
    const double lo = box[k] - 1e-9, hi = box[k + 3] + 1e-9;
    if (std::fabs(direction[k]) < 1e-15) {
      if (origin[k] < lo || origin[k] > hi) return false;
      continue;
    }
    double ta = (lo - origin[k]) / direction[k], tb = (hi - origin[k]) / direction[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

bool MeshHit(const HitSurfaces::Mesh& mesh, const double* origin, const double* direction, double max_range,
             double* t, double* normal) {
  if (!RayMeetsBox(mesh.box, origin, direction, max_range)) return false;
  bool found = false;
  for (std::size_t c = 0; c + 8 < mesh.corners.size(); c += 9) {
    const double* p = &mesh.corners[c];
    const double hit = RayTriangle(origin, direction, p, p + 3, p + 6);
    if (hit < 0 || hit > max_range || (found && hit >= *t)) continue;
    *t = hit;
    const double* const corners[3] = {p, p + 3, p + 6};
    TriangleNormal(corners, normal);
    found = true;
  }
  if (found && Dot(normal, direction) > 0)
    for (int k = 0; k < 3; ++k) normal[k] = -normal[k];
  return found;
}

}  // namespace

HitSurfaces MakeHitSurfaces(const World& world, ObjectKinds kinds) {
  HitSurfaces s;
  const TerrainGrid& grid = world.terrain_grid;
  s.terrain = &grid;
  for (int i = 0; i < grid.rows; ++i) s.row_x.push_back(GridVertex(grid, i, 0)[0]);
  for (int j = 0; j < grid.columns; ++j) s.column_y.push_back(GridVertex(grid, 0, j)[1]);
  bool first = true;
  for (std::size_t k = 0; k < VertexCount(grid); ++k) {
    if (VertexMissing(grid, k)) continue;
    const double z = GridVertexAt(grid, k)[2];
    s.lowest = first ? z : std::min(s.lowest, z);
    s.highest = first ? z : std::max(s.highest, z);
    first = false;
  }
  for (const WorldObject& object : world.objects) {
    if (object.id <= 0) continue;
    if (static_cast<std::size_t>(object.id) >= s.by_id.size()) s.by_id.resize(static_cast<std::size_t>(object.id) + 1);
    HitSurfaces::Surface& surface = s.by_id[static_cast<std::size_t>(object.id)];
    const ObjectKind* kind = FindObjectKind(object.category, kinds);
    surface.reflectance = kind != nullptr ? kind->reflectance : 0.0;
    switch (dGeomGetClass(object.geom)) {
      case dTriMeshClass:
        surface.shape = HitSurfaces::Shape::kTerrain;  // the terrain unless it is a mesh object's (below)
        break;
      case dCCylinderClass: {
        dReal radius = 0, length = 0;
        dGeomCCylinderGetParams(object.geom, &radius, &length);
        const dReal* centre = dGeomGetPosition(object.geom);
        const dReal* R = dGeomGetRotation(object.geom);
        const double axis[3] = {R[2], R[6], R[10]};  // the geom's own z axis
        for (int k = 0; k < 3; ++k) {
          surface.a[k] = centre[k] - length / 2 * axis[k];
          surface.b[k] = centre[k] + length / 2 * axis[k];
        }
        surface.radius = radius;
        surface.shape = HitSurfaces::Shape::kCapsule;
        break;
      }
      default:
        break;
    }
  }
  for (const MeshObject& object : world.mesh_objects) {
    if (object.id <= 0 || static_cast<std::size_t>(object.id) >= s.by_id.size()) continue;
    HitSurfaces::Surface& surface = s.by_id[static_cast<std::size_t>(object.id)];
    surface.shape = HitSurfaces::Shape::kMesh;
    surface.mesh = static_cast<int>(s.meshes.size());
    HitSurfaces::Mesh mesh;
    for (int k = 0; k < 3; ++k) mesh.box[k] = mesh.box[k + 3] = object.vertices[static_cast<std::size_t>(k)];
    for (const dTriIndex corner : object.triangles)
      for (int k = 0; k < 3; ++k) {
        const double v = object.vertices[3 * static_cast<std::size_t>(corner) + static_cast<std::size_t>(k)];
        mesh.corners.push_back(v);
        mesh.box[k] = std::min(mesh.box[k], v);
        mesh.box[k + 3] = std::max(mesh.box[k + 3], v);
      }
    s.meshes.push_back(std::move(mesh));
  }
  return s;
}

bool FirstHit(const HitSurfaces& surfaces, int32_t id, const double* origin, const double* direction,
              double max_range, double* t, double* normal) {
  if (id <= 0 || static_cast<std::size_t>(id) >= surfaces.by_id.size()) return false;
  const HitSurfaces::Surface& surface = surfaces.by_id[static_cast<std::size_t>(id)];
  switch (surface.shape) {
    case HitSurfaces::Shape::kTerrain:
      return TerrainHit(surfaces, origin, direction, max_range, t, normal);
    case HitSurfaces::Shape::kCapsule: {
      if (!CapsuleHit(surface, origin, direction, max_range, t)) return false;
      const double point[3] = {origin[0] + *t * direction[0], origin[1] + *t * direction[1],
                               origin[2] + *t * direction[2]};
      CapsuleNormalAt(surface, point, normal);
      return true;
    }
    case HitSurfaces::Shape::kMesh:
      return MeshHit(surfaces.meshes[static_cast<std::size_t>(surface.mesh)], origin, direction, max_range, t, normal);
    case HitSurfaces::Shape::kNone:
      break;
  }
  return false;
}

uint16_t ModelIntensity(double reflectance, const double* direction, const double* normal) {
  const double facing = std::max(0.0, -Dot(direction, normal));
  return static_cast<uint16_t>(std::clamp(std::lround(65535.0 * reflectance * facing), 0L, 65535L));
}

std::vector<uint16_t> ComputeIntensities(const Run& run, const FanAngles& fan, const Selection& selection,
                                         const HitSurfaces& surfaces) {
  std::vector<uint16_t> intensity(run.returns.size(), 0);
  const StepRange steps = SelectedSteps(run, selection);
  const std::size_t every = static_cast<std::size_t>(selection.every);
  // A little beyond the ray's length: a hit that rounding put at the very end is still found.
  const double max_range = fan.max_range + 1e-6;
  auto work = [&](std::size_t first, std::size_t end) {
    for (std::size_t s = first; s < end; s += every) {
      const Pose& pose = run.poses[s];
      const double c = std::cos(pose.heading), sn = std::sin(pose.heading);
      const double origin[3] = {pose.x, pose.y, pose.z};
      for (int k = 0; k < fan.rays; ++k) {
        const std::size_t index = s * static_cast<std::size_t>(fan.rays) + static_cast<std::size_t>(k);
        const ScanReturn& r = run.returns[index];
        if (r.category == kMissCategory || r.object_id <= 0 ||
            static_cast<std::size_t>(r.object_id) >= surfaces.by_id.size())
          continue;
        const HitSurfaces::Surface& surface = surfaces.by_id[static_cast<std::size_t>(r.object_id)];
        const AngleSlots slots = RayAngleSlots(fan.pattern, pose.time, k);
        const double cos_el = fan.elevation.cosine[slots.elevation];
        const double dx = cos_el * fan.azimuth.cosine[slots.azimuth];
        const double dy = cos_el * fan.azimuth.sine[slots.azimuth];
        const double direction[3] = {c * dx - sn * dy, sn * dx + c * dy, fan.elevation.sine[slots.elevation]};
        double t = 0, normal[3] = {0, 0, 0};
        if (!FirstHit(surfaces, r.object_id, origin, direction, max_range, &t, normal)) {
          const double point[3] = {origin[0] + r.range * direction[0], origin[1] + r.range * direction[1],
                                   origin[2] + r.range * direction[2]};
          if (surface.shape == HitSurfaces::Shape::kTerrain) TerrainNormalAt(surfaces, point[0], point[1], normal);
          if (surface.shape == HitSurfaces::Shape::kCapsule) CapsuleNormalAt(surface, point, normal);
        }
        intensity[index] = ModelIntensity(surface.reflectance, direction, normal);
      }
    }
  };
  // Two threads, each over a stretch of whole selected steps; each return is written by one.
  const std::size_t selected = steps.end > steps.first ? (steps.end - steps.first + every - 1) / every : 0;
  const std::size_t middle = steps.first + (selected / 2) * every;
  std::thread helper(work, middle, steps.end);
  work(steps.first, std::min(middle, steps.end));
  helper.join();
  return intensity;
}
