// The laser scanner's rays of one step: as many as the scan pattern casts, from the helicopter's
// centre, in the pattern's order. Each ray carries a LaserRay record that the collision pass
// fills. Two ways to keep them: the literal cast creates the rays at each step and the step
// destroys them at its end (CastLaserFan, DestroyLaserRays); the aimed cast makes them once and
// re-aims the same geoms at every step (AimLaserFan). Both leave the same rays with the same
// records in the same order of the collision space, so every pass gives the same results.
#pragma once

#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <vector>

#include "scanner/scan_pattern.h"

struct LaserRay {
  dGeomID ray;        // the ray geom carrying this record
  double azimuth;     // radians in the helicopter's frame, 0 along the heading
  double elevation;   // radians above the helicopter's horizontal plane
  double range;       // distance to the accepted hit; the pattern's max_range when nothing was hit
  int32_t category;   // category bits of the geom hit (4, 8, 16, 32), 0 when nothing was hit
  dGeomID hit_geom;    // the geom hit, null when nothing was hit
  double start = 0;   // where the ray begins, from the helicopter: the pattern's min_range
};

// One step's rays. records[k] is the user data of rays[k], ray k of the pattern: after the
// collision pass it holds that ray's return, until DestroyLaserRays. The records must stay where
// they are while rays exist (the geoms carry their addresses): they are sized at the cast, never
// while rays exist.
struct LaserFan {
  std::vector<dGeomID> rays;  // null outside a step
  std::vector<LaserRay> records;
  // The pattern's angles, made at each cast.
  ScanAngleTables angles;
  // Each ray's direction in the helicopter's frame, before the turn to the heading, kept by the
  // aimed cast for a pattern whose directions never change from step to step (not a rotating
  // one); emptied with the rays.
  std::vector<std::array<double, 3>> frame_directions;
  // The same rays' unit directions in the world at the last aim, and the turn that made them (the
  // pose's rotation block): while the turn stays the same, an aim only moves the rays' origins.
  // Emptied with the rays.
  std::vector<std::array<double, 3>> world_directions;
  double aimed_turn[16] = {};
};

// Casts the pattern's rays of logged step `time` into `space` from origin, turned by the
// rotation block of pose.
void CastLaserFan(LaserFan* fan, const ScanPattern& pattern, int32_t time, dSpaceID space, const double* origin,
                  const double* pose);
// Ray k along direction (normalised in place), from min_range to max_range of the pattern.
void CreateLaserRay(LaserFan* fan, const ScanPattern& pattern, dSpaceID space, const double* origin,
                    double* direction, const RayAngles& angles, int k);
// Destroys every ray of the step and clears its record; fan->rays holds only nulls afterwards.
void DestroyLaserRays(LaserFan* fan);
// Casts the pattern's rays of logged step `time` as CastLaserFan does, but through the rays that
// an earlier aimed cast left in `space`: each is set to its new origin and direction, and its
// record to no return. Rays are created only where there are none yet (the first cast, or a
// pattern of another ray count or length, whose old rays are destroyed first); a caller that
// changes to a pattern of the same count and length calls DestroyLaserRays first. The rays stay
// in the space after the step, until DestroyLaserRays.
void AimLaserFan(LaserFan* fan, const ScanPattern& pattern, int32_t time, dSpaceID space, const double* origin,
                 const double* pose);
