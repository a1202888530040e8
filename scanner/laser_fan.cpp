#include "scanner/laser_fan.h"

#include <algorithm>
#include <iterator>

#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "world/object_kinds.h"
#include "world/world_constants.h"

// A ray's record is in use exactly while the ray exists, so the fan's records, sized once, spare
// an allocation per ray and step.
void CreateLaserRay(LaserFan* fan, const ScanPattern& pattern, dSpaceID space, const double* origin,
                    double* direction, const RayAngles& angles, int k) {
  const double start = pattern.min_range;
  dGeomID ray = dCreateRay(space, pattern.max_range - start);
  dNormalize3(direction);
  dGeomRaySet(ray, origin[0] + start * direction[0], origin[1] + start * direction[1],
              origin[2] + start * direction[2], direction[0], direction[1], direction[2]);
  LaserRay* record = &fan->records[k];
  *record = LaserRay{ray, angles.azimuth, angles.elevation, pattern.max_range, 0, nullptr, start};
  dGeomSetData(ray, record);
  dGeomSetCategoryBits(ray, kRayBits);
  dGeomSetCollideBits(ray, kProbeCollideBits);
  fan->rays[k] = ray;
}

namespace {

// Ray k's record as the aim leaves it: no return yet.
void ResetRayRecord(LaserFan* fan, const ScanPattern& pattern, const RayAngles& angles, int k) {
  fan->records[k] =
      LaserRay{fan->rays[k], angles.azimuth, angles.elevation, pattern.max_range, 0, nullptr, pattern.min_range};
}

// Ray k, existing, set along direction (normalised in place) from min_range, its record reset.
// The same origin and direction as CreateLaserRay gives: dGeomRaySet is the call that sets both.
void AimLaserRay(LaserFan* fan, const ScanPattern& pattern, const double* origin, double* direction,
                 const RayAngles& angles, int k) {
  const double start = pattern.min_range;
  dGeomID ray = fan->rays[k];
  dNormalize3(direction);
  dGeomRaySet(ray, origin[0] + start * direction[0], origin[1] + start * direction[1],
              origin[2] + start * direction[2], direction[0], direction[1], direction[2]);
  ResetRayRecord(fan, pattern, angles, k);
}

// Each ray's direction in the world, in the pattern's order, handed to place(direction, angles, k).
template <typename Place>
void ForEachRayDirection(LaserFan* fan, const ScanPattern& pattern, int32_t time, const double* pose, Place place) {
  Matrix4 R4;
  MakeIdentityMatrix4(R4);
  CopyMatrix3(R4, pose);
  const int rays = RaysPerStep(pattern);
  for (int k = 0; k < rays; ++k) {
    const RayAngles angles = RayAnglesAt(pattern, fan->angles, time, k);
    Vector4 d;
    MakeOriginVector4(d);
    RayVector(angles, d);
    Vector4 w;
    TransformVector4(w, R4, d);
    place(w, angles, k);
  }
}

}  // namespace

void CastLaserFan(LaserFan* fan, const ScanPattern& pattern, int32_t time, dSpaceID space, const double* origin,
                  const double* pose) {
  const int rays = RaysPerStep(pattern);
  if (static_cast<int>(fan->rays.size()) != rays) {
    fan->rays.assign(static_cast<std::size_t>(rays), nullptr);
    fan->records.assign(static_cast<std::size_t>(rays), LaserRay{});
  }
  fan->angles = MakeScanAngleTables(pattern);
  ForEachRayDirection(fan, pattern, time, pose, [&](double* direction, const RayAngles& angles, int k) {
    CreateLaserRay(fan, pattern, space, origin, direction, angles, k);
  });
}

void AimLaserFan(LaserFan* fan, const ScanPattern& pattern, int32_t time, dSpaceID space, const double* origin,
                 const double* pose) {
  const int rays = RaysPerStep(pattern);
  const bool made = static_cast<int>(fan->rays.size()) == rays && rays > 0 && fan->rays[0] != nullptr &&
                    dGeomRayGetLength(fan->rays[0]) == pattern.max_range - pattern.min_range;
  if (!made) {
    // Created in the order of the literal cast, so that the space holds them in its order.
    DestroyLaserRays(fan);
    CastLaserFan(fan, pattern, time, space, origin, pose);
    return;
  }
  fan->angles = MakeScanAngleTables(pattern);
  if (pattern.kind == ScanPatternKind::kRotating) {
    ForEachRayDirection(fan, pattern, time, pose, [&](double* direction, const RayAngles& angles, int k) {
      AimLaserRay(fan, pattern, origin, direction, angles, k);
    });
    return;
  }
  // The directions in the helicopter's frame are the same at every step: made once, each then
  // turned as ForEachRayDirection turns it, so the rays are the same to the bit.
  if (static_cast<int>(fan->frame_directions.size()) != rays) {
    fan->frame_directions.resize(static_cast<std::size_t>(rays));
    for (int k = 0; k < rays; ++k) {
      Vector4 d;
      MakeOriginVector4(d);
      RayVector(RayAnglesAt(pattern, fan->angles, time, k), d);
      for (int i = 0; i < 3; ++i) fan->frame_directions[k][i] = d[i];
    }
  }
  Matrix4 R4;
  MakeIdentityMatrix4(R4);
  CopyMatrix3(R4, pose);
  const double start = pattern.min_range;
  // The same turn as at the last aim (the helicopter kept its heading): every ray's direction is
  // the one ODE already holds, so only the origins move, without normalising each direction
  // twice again. The geoms end exactly as a full aim leaves them.
  if (static_cast<int>(fan->world_directions.size()) == rays &&
      std::equal(std::begin(R4), std::end(R4), std::begin(fan->aimed_turn))) {
    for (int k = 0; k < rays; ++k) {
      const std::array<double, 3>& direction = fan->world_directions[k];
      dGeomSetPosition(fan->rays[k], origin[0] + start * direction[0], origin[1] + start * direction[1],
                       origin[2] + start * direction[2]);
      ResetRayRecord(fan, pattern, RayAnglesAt(pattern, fan->angles, time, k), k);
    }
    return;
  }
  fan->world_directions.resize(static_cast<std::size_t>(rays));
  std::copy(std::begin(R4), std::end(R4), std::begin(fan->aimed_turn));
  for (int k = 0; k < rays; ++k) {
    Vector4 d;
    MakeOriginVector4(d);
    for (int i = 0; i < 3; ++i) d[i] = fan->frame_directions[k][i];
    Vector4 w;
    TransformVector4(w, R4, d);
    AimLaserRay(fan, pattern, origin, w, RayAnglesAt(pattern, fan->angles, time, k), k);
    for (int i = 0; i < 3; ++i) fan->world_directions[k][i] = w[i];
  }
}

void DestroyLaserRays(LaserFan* fan) {
  fan->frame_directions.clear();
  fan->world_directions.clear();
  for (std::size_t k = 0; k < fan->rays.size(); ++k) {
    if (fan->rays[k] == nullptr) continue;
    fan->records[k] = LaserRay{};
    dGeomDestroy(fan->rays[k]);
    fan->rays[k] = nullptr;
  }
}
