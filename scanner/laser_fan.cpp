#include "scanner/laser_fan.h"

#include <cmath>

#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "world/object_kinds.h"
#include "world/world_constants.h"

// A ray's record is in use exactly while the ray exists, so the fan's fixed records spare 2592
// allocations a step.
void CreateLaserRay(LaserFan* fan, dSpaceID space, const double* origin, double* direction, double azimuth,
                    double elevation, int azimuth_index, int elevation_index) {
  dGeomID ray = dCreateRay(space, kRayLength);
  dNormalize3(direction);
  dGeomRaySet(ray, origin[0], origin[1], origin[2], direction[0], direction[1], direction[2]);
  LaserRay* record = &fan->records[azimuth_index][elevation_index];
  *record = LaserRay{ray, azimuth, elevation, kRayLength, 0, nullptr};
  dGeomSetData(ray, record);
  dGeomSetCategoryBits(ray, kRayBits);
  dGeomSetCollideBits(ray, kProbeCollideBits);
  fan->rays[azimuth_index][elevation_index] = ray;
}

void CastLaserFan(LaserFan* fan, dSpaceID space, const double* origin, const double* pose) {
  Matrix4 R4;
  MakeIdentityMatrix4(R4);
  CopyMatrix3(R4, pose);

  // Both angles advance by repeated addition, so the fan's angles carry its rounding: the
  // horizontal row comes out a hair below zero, and no ray points exactly up.
  double azimuth = 0.0;
  double elevation = kElevationStart;
  for (int i = 0; i < kAzimuthCount; ++i) {
    for (int j = 0; j < kElevationCount; ++j) {
      Vector4 d;
      MakeOriginVector4(d);
      if (elevation == kElevationStart || elevation == -kElevationStart) {
        d[2] = elevation;  // exactly vertical once normalised
      } else {
        d[0] = std::cos(elevation) * std::cos(azimuth);
        d[1] = std::cos(elevation) * std::sin(azimuth);
        d[2] = std::sin(elevation);
      }
      Vector4 w;
      TransformVector4(w, R4, d);
      CreateLaserRay(fan, space, origin, w, azimuth, elevation, i, j);
      elevation = elevation + kAngleStep;
    }
    elevation = kElevationStart;
    azimuth = azimuth + kAngleStep;
  }
}

void DestroyLaserRays(LaserFan* fan) {
  for (int i = 0; i < kAzimuthCount; ++i) {
    for (int j = 0; j < kElevationCount; ++j) {
      if (fan->rays[i][j] == nullptr) continue;
      fan->records[i][j] = LaserRay{};
      dGeomDestroy(fan->rays[i][j]);
      fan->rays[i][j] = nullptr;
    }
  }
}
