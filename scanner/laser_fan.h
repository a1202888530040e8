// The laser scanner: every step a fan of 72 x 36 rays of length 16 from the helicopter's centre,
// 5 degrees apart in azimuth (from the heading, counter-clockwise) and in elevation (from
// straight down up to 85 degrees). Each ray carries a LaserRay record that the collision pass
// fills; the rays and records live from the cast to the end of the same step.
#pragma once

#include <ode/ode.h>

#include <cstdint>

#include "scanner/scanner_constants.h"

struct LaserRay {
  dGeomID ray;        // the ray geom carrying this record
  double azimuth;     // radians in the helicopter's frame, 0 along the heading
  double elevation;   // radians above the helicopter's horizontal plane
  double range;       // distance to the accepted hit; the ray's length 16 when nothing was hit
  int32_t category;   // category bits of the geom hit (4, 8, 16, 32), 0 when nothing was hit
  dGeomID hit_geom;    // the geom hit, null when nothing was hit
};

// One step's fan. records[i][j] is the user data of rays[i][j]: after the collision pass it
// holds that ray's return, until DestroyLaserRays. The fan must stay where it is while rays
// exist (the geoms carry the records' addresses).
struct LaserFan {
  dGeomID rays[kAzimuthCount][kElevationCount] = {};  // [azimuth][elevation]; null outside a step
  LaserRay records[kAzimuthCount][kElevationCount] = {};
};

// Casts the fan into `space` from origin, turned by the rotation block of pose.
void CastLaserFan(LaserFan* fan, dSpaceID space, const double* origin, const double* pose);
// One ray along direction (normalised in place), stored in fan->rays[azimuth_index][elevation_index].
void CreateLaserRay(LaserFan* fan, dSpaceID space, const double* origin, double* direction, double azimuth,
                    double elevation, int azimuth_index, int elevation_index);
// Destroys every ray of the step and clears its record; fan->rays holds only nulls afterwards.
void DestroyLaserRays(LaserFan* fan);
