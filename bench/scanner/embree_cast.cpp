/*
 * Builds an Embree scene from the ODE geometry of a collision index and casts rays through it one
 * at a time. MakeEmbreeWorld copies every triangle of the index's meshes into one triangle
 * geometry, and every capsule geom in index.geoms into one round-linear-curve geometry, then
 * commits the scene. FreeEmbreeWorld releases what it made. EmbreeRaysOfFan turns a fan's ODE rays
 * into float rays, and CastWithEmbree writes one range per ray. A failure while building the scene
 * ends the process with status 1.
 */
#include "embree_cast.h"

#include <ode/ode.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scanner/laser_fan.h"
#include "simulator/collision_index.h"

namespace {

// Reads the device's pending error once; any error at all prints what failed and exits with status
// 1.
void Check(RTCDevice device, const char* what) {
  const RTCError error = rtcGetDeviceError(device);
  if (error == RTC_ERROR_NONE) return;
  std::fprintf(stderr, "embree: %s failed (error %d)\n", what, static_cast<int>(error));
  std::exit(1);
}

}  // namespace

EmbreeWorld MakeEmbreeWorld(const CollisionIndex& index) {
  EmbreeWorld world;
  world.device = rtcNewDevice(nullptr);
  if (world.device == nullptr) {
    std::fprintf(stderr, "embree: no device\n");
    std::exit(1);
  }
  world.scene = rtcNewScene(world.device);

  // Every triangle of the index's meshes, corners as ODE gives them.
  std::vector<std::array<float, 9>> corners;
  for (const CollisionIndex::MeshBuckets& buckets : index.meshes) {
    // buckets.rank is the position of this mesh's geom in index.geoms.
    const dGeomID mesh = index.geoms[static_cast<std::size_t>(buckets.rank)];
    for (int t = 0; t < dGeomTriMeshGetTriangleCount(mesh); ++t) {
      dVector3 v[3];
      dGeomTriMeshGetTriangle(mesh, t, &v[0], &v[1], &v[2]);
      std::array<float, 9> c;
      // k / 3 picks the corner and k % 3 the axis, so k = 4 is the y of the second corner.
      for (int k = 0; k < 9; ++k) c[static_cast<std::size_t>(k)] = static_cast<float>(v[k / 3][k % 3]);
      corners.push_back(c);
    }
  }
  const int triangle_count = static_cast<int>(corners.size());
  if (triangle_count > 0) {
    RTCGeometry mesh = rtcNewGeometry(world.device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), 3 * triangle_count));
    auto* triangles = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangle_count));
    // No vertex is shared: triangle t owns vertices 3t, 3t+1 and 3t+2, so triangle 2 reads
    // vertices 6, 7 and 8, stored at floats 18 to 26.
    for (int t = 0; t < triangle_count; ++t)
      for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 3; ++i) vertices[9 * t + 3 * c + i] = corners[static_cast<std::size_t>(t)][static_cast<std::size_t>(3 * c + i)];
        triangles[3 * t + c] = static_cast<unsigned>(3 * t + c);
      }
    rtcCommitGeometry(mesh);
    rtcAttachGeometry(world.scene, mesh);
    // The scene keeps its own reference after attaching, so this release does not destroy the
    // geometry.
    rtcReleaseGeometry(mesh);
    world.triangles = triangle_count;
  }

  std::vector<dGeomID> capsules;
  for (dGeomID geom : index.geoms)
    if (dGeomGetClass(geom) == dCapsuleClass) capsules.push_back(geom);
  if (!capsules.empty()) {
    const int count = static_cast<int>(capsules.size());
    RTCGeometry curves = rtcNewGeometry(world.device, RTC_GEOMETRY_TYPE_ROUND_LINEAR_CURVE);
    auto* points = static_cast<float*>(
        rtcSetNewGeometryBuffer(curves, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), 2 * count));
    auto* segments = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(curves, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT, sizeof(unsigned), count));
    for (int c = 0; c < count; ++c) {
      dReal radius = 0, length = 0;
      dGeomCapsuleGetParams(capsules[c], &radius, &length);
      const dReal* centre = dGeomGetPosition(capsules[c]);
      const dReal* rotation = dGeomGetRotation(capsules[c]);
      for (int end = 0; end < 2; ++end) {
        // Each end lies half a length along the capsule's z axis, which is column 2 of ODE's 3x4
        // rotation (rotation[4 * i + 2]). With the identity rotation, a length of 2 and a centre
        // at z = 1, the ends fall at z = 0 and z = 2.
        const double half = (end == 0 ? -0.5 : 0.5) * length;
        for (int i = 0; i < 3; ++i)
          points[4 * (2 * c + end) + i] = static_cast<float>(centre[i] + half * rotation[4 * i + 2]);
        points[4 * (2 * c + end) + 3] = static_cast<float>(radius);
      }
      // Segments share no vertex, so each is a whole capsule with both ends round.
      segments[c] = static_cast<unsigned>(2 * c);
    }
    rtcCommitGeometry(curves);
    rtcAttachGeometry(world.scene, curves);
    rtcReleaseGeometry(curves);
    world.capsules = count;
  }
  rtcSetSceneFlags(world.scene, RTC_SCENE_FLAG_ROBUST);
  rtcCommitScene(world.scene);
  // This is the only check, so an error from any earlier call is reported here, after the commit.
  Check(world.device, "building the scene");
  return world;
}

void FreeEmbreeWorld(EmbreeWorld* world) {
  if (world->scene != nullptr) rtcReleaseScene(world->scene);
  if (world->device != nullptr) rtcReleaseDevice(world->device);
  *world = EmbreeWorld{};
}

// Indexes range by the absolute k, so range must hold at least `end` entries. Embree shortens tfar
// to the nearest hit: a ray of length 10 that hits at 3.2 gives 3.2, and a miss leaves 10.
int CastWithEmbree(const EmbreeWorld& world, const std::vector<EmbreeRay>& rays, int first, int end, float* range) {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  int hits = 0;
  for (int k = first; k < end; ++k) {
    const EmbreeRay& ray = rays[k];
    RTCRayHit query;
    query.ray.org_x = ray.origin[0];
    query.ray.org_y = ray.origin[1];
    query.ray.org_z = ray.origin[2];
    query.ray.dir_x = ray.direction[0];
    query.ray.dir_y = ray.direction[1];
    query.ray.dir_z = ray.direction[2];
    query.ray.tnear = 0;
    query.ray.tfar = ray.length;
    query.ray.time = 0;
    query.ray.mask = ~0u;
    query.ray.id = 0;
    query.ray.flags = 0;
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(world.scene, &context, &query);
    const bool hit = query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    hits += hit ? 1 : 0;
    range[k] = hit ? query.ray.tfar : ray.length;
  }
  return hits;
}

// Gives one ray per fan ray, in the fan's order. The direction is copied as ODE returns it, with
// no normalisation here.
std::vector<EmbreeRay> EmbreeRaysOfFan(const LaserFan& fan) {
  std::vector<EmbreeRay> rays;
  rays.reserve(fan.rays.size());
  for (dGeomID ray : fan.rays) {
    dVector3 start, direction;
    dGeomRayGet(ray, start, direction);
    EmbreeRay r;
    for (int i = 0; i < 3; ++i) {
      r.origin[i] = static_cast<float>(start[i]);
      r.direction[i] = static_cast<float>(direction[i]);
    }
    r.length = static_cast<float>(dGeomRayGetLength(ray));
    rays.push_back(r);
  }
  return rays;
}
