// The intensity of each exported return, from a model of the surface it hit:
//
//   I = round(65535 * rho * max(0, -d . n))
//
// d the ray's unit direction, n the outward unit normal of the surface at the true hit, rho the
// reflectance of the object's kind (object_kinds.h). The true hit is the first point where the ray
// meets the object its logged identifier names, in the world rebuilt from the run's seed; so with
// range noise the point lies where the noisy range puts it, but its normal and intensity are those
// of the surface the ray really met. The terrain's normal is that of the triangle hit, by the
// terrain's split rule; a capsule's points from the nearest point of its axis to the hit; a mesh
// object's is that of the triangle hit, turned towards the ray (a mesh file's winding is its own).
//
// Written here rather than asked of ODE: the exporter works out millions of hits on two threads,
// and ODE's triangle-mesh collider keeps shared state between calls. A mesh object's triangles
// are tried one by one inside its box: fine for the buildings of a scene, slow for a mesh of
// millions of triangles hit by millions of rays.
#pragma once

#include <cstdint>
#include <vector>

#include "export/fan_angles.h"
#include "export/points.h"
#include "export/run.h"
#include "world/terrain_grid.h"
#include "world/object_kinds.h"

struct World;

// What a ray can hit, by geom identifier, copied out of a built world (all but its terrain grid).
struct HitSurfaces {
  enum class Shape : uint8_t { kNone, kTerrain, kCapsule, kMesh };
  struct Surface {
    Shape shape = Shape::kNone;
    double reflectance = 0;
    double a[3] = {}, b[3] = {};  // a capsule's axis from end to end
    double radius = 0;
    int mesh = -1;  // a mesh object's index in `meshes`
  };
  // A mesh object's placed triangles, corner after corner, and their box (min x, y, z, max x, y, z).
  struct Mesh {
    std::vector<double> corners;
    double box[6] = {};
  };
  std::vector<Mesh> meshes;
  std::vector<Surface> by_id;  // index: the identifier
  // The world's terrain grid, not copied (a raster's may be hundreds of megabytes): the world must
  // outlive the surfaces.
  const TerrainGrid* terrain = nullptr;
  std::vector<double> row_x, column_y;  // x of each grid row, y of each grid column, both rising
  double lowest = 0, highest = 0;       // the terrain's extent in height (of the vertices with one)
};

// The surfaces of every object of `world`, with the reflectances of `kinds`.
HitSurfaces MakeHitSurfaces(const World& world, ObjectKinds kinds = kObjectKinds);

// The first t in [0, max_range] where origin + t direction (a unit vector) meets object `id`, with
// the outward unit normal there; false when the ray misses it.
bool FirstHit(const HitSurfaces& surfaces, int32_t id, const double* origin, const double* direction,
              double max_range, double* t, double* normal);

// The model's intensity for a ray along unit `direction` meeting a surface of unit `normal`.
uint16_t ModelIntensity(double reflectance, const double* direction, const double* normal);

// The intensity of every return of the selected steps, indexed as run.returns (0 for misses and
// for returns outside the selection). A return whose ray misses its object (only where rounding in
// the log puts a grazing ray just past its edge) takes the normal at its logged point.
std::vector<uint16_t> ComputeIntensities(const Run& run, const FanAngles& fan, const Selection& selection,
                                         const HitSurfaces& surfaces);
