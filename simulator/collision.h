// The step's collision test: one pass over the collision space finds what each laser ray hits
// first and whether the helicopter's sphere touches the world. The pass only records: the step
// applies its outcome (the collision flag, the canopy marks) and the scene draws its markers.
#pragma once

#include <ode/ode.h>

#include <array>
#include <vector>

struct CollisionIndex;
struct LaserFan;
struct LaserRay;
struct SimState;
struct Tree;

// What one pass saw. The rays' returns are in their LaserRay records.
struct CollisionOutcome {
  bool helicopter_touches = false;              // the sphere touches the terrain, a tree or a rock
  std::vector<std::array<dReal, 3>> contacts;  // every laser contact examined, in order: the markers
  std::vector<Tree*> canopies_hit;              // the tree of each accepted canopy return, in order
};

// Empties the outcome for the next pass, keeping its memory.
void ClearCollisionOutcome(CollisionOutcome* outcome);

// One contact of a ray with `other` at pos, depth along the ray: recorded as a marker, and taken
// as the ray's return unless the return so far is nearer (a tie goes to the contact taken later);
// a canopy return is recorded as a canopy hit.
void TakeRayContact(CollisionOutcome* outcome, LaserRay* record, dGeomID other, const dReal* pos, dReal depth);

// ODE's near callback for one pair of geoms that may touch; `data` is the pass's CollisionOutcome.
// For a laser ray it keeps the nearest contact in the ray's LaserRay record (a tie goes to the
// contact examined later) and records every contact and each accepted canopy hit; for the
// helicopter it records the touch.
void NearCallback(void* data, dGeomID o1, dGeomID o2);

// The step's pass with NearCallback into state->last_pass (emptied first): through the collision
// index, unless state->literal_collision_pass asks for the plain pass over every pair of the space.
// Both give the same calls in the same order. With state->threads above 1 the indexed pass runs
// its tests on that many threads (see threaded_pass.h), with the same outcome.
void RunCollisionPass(SimState* state);
// Marks the canopy of every tree that the pass hit; a mark stays for good.
void MarkHitCanopies(const CollisionOutcome& outcome);

// Every pair of `space`, as the simple space offers them.
void CollideAllPairs(dSpaceID space, void* data, dNearCallback* callback);
// The pairs that the full pass over `space` would offer, the same calls in the same order: each
// ray of the fan (the last of the pattern's order first) with the world geoms whose boxes its box overlaps, then the
// helicopter's sphere with the world geoms that its box overlaps. Builds the index on first use.
void CollideThroughIndex(CollisionIndex* index, dSpaceID space, const LaserFan& fan, dGeomID sphere, void* data,
                         dNearCallback* callback);
