/*
 * Builds the world's triangle mesh in a fixed order. The terrain comes first, from the grid's
 * vertices and index triples. Then comes a tessellated capsule for each trunk, canopy and rock, in
 * the order RunObjects gives them. Last come the scene's mesh objects, with their indices shifted
 * past the vertices already added. Each face carries its kind's bit and its object's identifier,
 * and face indices are absolute positions in the mesh's vertex list, so each part notes the vertex
 * count before it adds its own.
 */
#include "export/world_mesh.h"

#include <cmath>

#include "export/export_constants.h"

std::vector<RunObject> RunObjects(const Run& run, const std::vector<TreeShape>& shapes) {
  std::vector<RunObject> objects;
  objects.reserve(run.trees.size() * 2 + run.rocks.size());
  for (std::size_t t = 0; t < run.trees.size(); ++t) {
    // shapes is indexed by tree, so it needs an entry for every tree in run.trees.
    objects.push_back({static_cast<uint8_t>(kTrunkBits), run.trees[t].id, TrunkCapsule(run.trees[t], shapes[t])});
    // A tree's canopy is the geom made right after its trunk.
    objects.push_back({static_cast<uint8_t>(kCanopyBits), run.trees[t].id + 1, CanopyCapsule(run.trees[t], shapes[t])});
  }
  for (const RockLine& rock : run.rocks) objects.push_back({static_cast<uint8_t>(kRockBits), rock.id, RockCapsule(rock)});
  return objects;
}

// The radius plus half the straight length is (h + 1) / 2 about a centre at z + h/2 - 1, so the
// trunk spans z - 1.5 to z + h - 0.5. With h = 6 and a diameter of 0.4, the centre is z + 2 and
// the length 6.6, spanning z - 1.5 to z + 5.5.
Capsule TrunkCapsule(const TreeLine& tree, const TreeShape& shape) {
  return Capsule{{tree.x, tree.y, tree.z + shape.trunk_height / 2 - 1},
                 {0, 0, 1},
                 tree.trunk_width / 2,
                 shape.trunk_height - tree.trunk_width + 1};
}

// The straight part plus both caps adds up to canopy_height, tip to tip: a canopy 2 wide and 3
// high has radius 1 and a straight length of 1.
Capsule CanopyCapsule(const TreeLine& tree, const TreeShape& shape) {
  return Capsule{{tree.x, tree.y, tree.z + shape.trunk_height - tree.trunk_width},
                 {0, 0, 1},
                 shape.canopy_width / 2,
                 shape.canopy_height - shape.canopy_width};
}

Capsule RockCapsule(const RockLine& rock) {
  // theta turns the axis about +z and phi lifts it from the horizontal, giving a unit vector.
  // rock.length is the tip-to-tip length, since the caps add the width back.
  const double ct = std::cos(rock.theta), st = std::sin(rock.theta);
  const double cp = std::cos(rock.phi), sp = std::sin(rock.phi);
  return Capsule{{rock.x, rock.y, rock.z}, {ct * cp, st * cp, sp}, rock.width / 2, rock.length - rock.width};
}

void AddCapsule(WorldMesh* mesh, const Capsule& capsule, uint8_t category, int32_t object_id) {
  const double* a = capsule.axis;
  // u and v span the plane across the axis, with u x v = axis.
  double u[3];
  const double across = std::hypot(a[0], a[1]);
  // An axis too close to vertical has no horizontal direction across it to normalise, so u falls
  // back to +x; for the axis +z, v then comes out as +y.
  if (across < 1e-12) {
    u[0] = 1, u[1] = 0, u[2] = 0;
  } else {
    u[0] = -a[1] / across, u[1] = a[0] / across, u[2] = 0;
  }
  // v = axis x u, which for a unit axis and a unit u across it is again a unit vector and makes u
  // x v = axis.
  const double v[3] = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};
  const int n = kCapsuleSegments;
  const int m = kCapsuleCapRings;
  const double half = capsule.length / 2;
  const double r = capsule.radius;
  auto add_vertex = [&](double along, double ring_radius, double angle) {
    const double c = std::cos(angle) * ring_radius, s = std::sin(angle) * ring_radius;
    mesh->vertices.push_back({capsule.centre[0] + along * a[0] + c * u[0] + s * v[0],
                              capsule.centre[1] + along * a[1] + c * u[1] + s * v[1],
                              capsule.centre[2] + along * a[2] + c * u[2] + s * v[2]});
  };
  const int32_t base = static_cast<int32_t>(mesh->vertices.size());
  // Bottom pole, then 2m rings of n vertices from the bottom up, then the top pole.
  add_vertex(-half - r, 0, 0);
  for (int ring = 0; ring < 2 * m; ++ring) {
    // Latitude from the equator of the cap this ring belongs to, towards its pole.
    const bool top = ring >= m;
    // Ring 0 lies nearest the bottom pole and ring m - 1 on the bottom cap's equator; ring m lies
    // on the top cap's equator and ring 2m - 1 nearest the top pole. With m = 2 the latitudes are
    // 45, 0, 0 and 45 degrees. The two equator rings, half from the centre on either side, bound
    // the straight part.
    const int from_equator = top ? ring - m : m - 1 - ring;
    const double latitude = from_equator * (kPi / 2) / m;
    const double along = (top ? half : -half) + (top ? 1 : -1) * r * std::sin(latitude);
    for (int k = 0; k < n; ++k) add_vertex(along, r * std::cos(latitude), k * 2 * kPi / n);
  }
  add_vertex(half + r, 0, 0);
  // k % n closes each ring: for k = n - 1, k + 1 wraps to the ring's first vertex.
  auto ring_vertex = [&](int ring, int k) { return base + 1 + ring * n + (k % n); };
  const int32_t bottom = base;
  const int32_t top = base + 1 + 2 * m * n;
  // Each step around the axis adds one fan triangle at each pole and two per band between adjacent
  // rings, 4m in all. This is the per-step count MakeWorldMesh reserves.
  for (int k = 0; k < n; ++k) {
    mesh->faces.push_back({bottom, ring_vertex(0, k + 1), ring_vertex(0, k), category, object_id});
    for (int ring = 0; ring + 1 < 2 * m; ++ring) {
      mesh->faces.push_back({ring_vertex(ring, k), ring_vertex(ring, k + 1), ring_vertex(ring + 1, k + 1), category,
                             object_id});
      mesh->faces.push_back({ring_vertex(ring, k), ring_vertex(ring + 1, k + 1), ring_vertex(ring + 1, k), category,
                             object_id});
    }
    mesh->faces.push_back({top, ring_vertex(2 * m - 1, k), ring_vertex(2 * m - 1, k + 1), category, object_id});
  }
}

WorldMesh MakeWorldMesh(const Run& run, const std::vector<TreeShape>& shapes) {
  WorldMesh mesh;
  const std::size_t capsules = run.trees.size() * 2 + run.rocks.size();  // RunObjects' count
  mesh.vertices.reserve(VertexCount(run.terrain) + capsules * (2 + 2 * kCapsuleCapRings * kCapsuleSegments));
  mesh.faces.reserve(TriangleCount(run.terrain) + capsules * 4 * kCapsuleCapRings * kCapsuleSegments);
  // Every vertex of terrain.txt, in its order (one without a height at height 0, touched by no
  // face), then the grid's triangles: the cells split along alternating diagonals, every triangle
  // counter-clockwise from above, as the terrain's collision mesh is built; the terrain is the
  // first geom, identifier 1.
  for (std::size_t k = 0; k < VertexCount(run.terrain); ++k) {
    const double* v = GridVertexAt(run.terrain, k);
    mesh.vertices.push_back({v[0], v[1], v[2]});
  }
  // Only whole triples of indices are used; a trailing one or two are ignored.
  for (std::size_t t = 0; t + 2 < run.terrain.indices.size(); t += 3)
    mesh.faces.push_back({run.terrain.indices[t], run.terrain.indices[t + 1], run.terrain.indices[t + 2],
                          static_cast<uint8_t>(kTerrainBits), kTerrainId});
  for (const RunObject& object : RunObjects(run, shapes)) AddCapsule(&mesh, object.capsule, object.category, object.id);
  for (const MeshObject& object : run.object_meshes) {
    // Object vertex lists are flat x, y, z triples, and their triangle indices count from the
    // object's own first vertex, hence the offset first.
    const auto first = static_cast<int32_t>(mesh.vertices.size());
    for (std::size_t v = 0; v + 2 < object.vertices.size(); v += 3)
      mesh.vertices.push_back({object.vertices[v], object.vertices[v + 1], object.vertices[v + 2]});
    for (std::size_t t = 0; t + 2 < object.triangles.size(); t += 3)
      mesh.faces.push_back({first + static_cast<int32_t>(object.triangles[t]),
                            first + static_cast<int32_t>(object.triangles[t + 1]),
                            first + static_cast<int32_t>(object.triangles[t + 2]),
                            static_cast<uint8_t>(object.category), object.id});
  }
  mesh.kinds = RunObjectKinds(run);
  mesh.has_objects = !run.object_meshes.empty();
  return mesh;
}
