// The yardstick of the scan step benchmark: the same rays cast with Intel Embree against the same
// world (the terrain's triangles as ODE holds them, each trunk, canopy and rock as a round linear
// curve of one segment: a capsule). Embree computes in single precision, so its ranges differ
// from ODE's in the last digits: it measures the pace of the hardware, it is never the ray engine.
#pragma once

#include <embree3/rtcore.h>

#include <vector>

struct CollisionIndex;
struct LaserFan;

// One ray: origin, unit direction and length.
struct EmbreeRay {
  float origin[3];
  float direction[3];
  float length;
};

struct EmbreeWorld {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  int triangles = 0;
  int capsules = 0;
};

// The fan's rays as they stand (after a cast or an aim), in its order.
std::vector<EmbreeRay> EmbreeRaysOfFan(const LaserFan& fan);

// The world of `index` (built) in an Embree scene of its own.
EmbreeWorld MakeEmbreeWorld(const CollisionIndex& index);
void FreeEmbreeWorld(EmbreeWorld* world);
// Casts rays[first .. end) one by one; range[k] is the distance to the nearest hit, or the ray's
// length when it hits nothing. Returns the number of hits.
int CastWithEmbree(const EmbreeWorld& world, const std::vector<EmbreeRay>& rays, int first, int end, float* range);
