/*
 * Draws one frame of the simulation through drawstuff from a SimState. DrawScene builds the
 * helicopter's transform from its position and heading. It then draws the last pass's contact
 * markers, the world's primitive objects grouped by kind, the terrain grid, the mesh objects and
 * finally the helicopter. World colours come from the object kinds, and a marked object takes its
 * kind's hit colour.
 */
#include "simulator/scene.h"

#include <drawstuff/drawstuff.h>

#include <cmath>

#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "simulator/collision.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "simulator/simulator_constants.h"
#include "world/object_kinds.h"
#include "world/world.h"

namespace {

// The world's colours are its kinds' (object_kinds.h); the helicopter's are its own.
using Colour = SceneColour;
constexpr Colour kTailColour = {0.0f, 0.0f, 1.0f};
constexpr Colour kBodyColour = {1.0f, 0.0f, 0.0f};
constexpr Colour kRotorColour = {0.2f, 0.2f, 0.2f};

void SetColour(const Colour& c) { dsSetColor(c.r, c.g, c.b); }

}  // namespace

// Only capsules, boxes and spheres are drawn; a null geom or any other class is skipped without
// drawing.
void DrawGeomShape(dGeomID geom) {
  if (geom == nullptr) return;
  const dReal* pos = dGeomGetPosition(geom);
  const dReal* R = dGeomGetRotation(geom);
  switch (dGeomGetClass(geom)) {
    case dCCylinderClass: {
      dReal radius, length;
      // ODE returns radius then length, while drawstuff takes length then radius.
      dGeomCCylinderGetParams(geom, &radius, &length);
      dsDrawCappedCylinderD(pos, R, static_cast<float>(length), static_cast<float>(radius));
      break;
    }
    case dBoxClass: {
      dVector3 sides;
      dGeomBoxGetLengths(geom, sides);
      dsDrawBoxD(pos, R, sides);
      break;
    }
    case dSphereClass:
      dsDrawSphereD(pos, R, static_cast<float>(dGeomSphereGetRadius(geom)));
      break;
    default:
      break;
  }
}

void DrawContactMarkers(const CollisionOutcome& outcome) {
  dMatrix3 identity;
  dRSetIdentity(identity);
  for (const auto& pos : outcome.contacts) dsDrawSphereD(pos.data(), identity, kMarkerRadius);
}

void DrawWorldObjects(const World& world) {
  // Kinds form the outer loop, so objects are drawn kind by kind; an object whose category matches
  // no kind is never drawn.
  for (const ObjectKind& kind : kObjectKinds) {
    for (const WorldObject& object : world.objects) {
      if (object.category != kind.category) continue;
      SetColour(object.marked != nullptr && *object.marked ? kind.scene_hit : kind.scene);
      DrawGeomShape(object.geom);
    }
  }
}

void DrawTerrain(const World& world) {
  SetColour(ObjectKindOf(kTerrainBits).scene);
  const double origin[3] = {0.0, 0.0, 0.0};
  dMatrix3 identity;
  dRSetIdentity(identity);
  const TerrainGrid& grid = world.terrain_grid;
  // Grid vertices are already in world coordinates, so every triangle is drawn at the origin with
  // no rotation; the final 1 asks for a solid fill.
  for (std::size_t t = 0; t < TriangleCount(grid); ++t) {
    const int* tri = &grid.indices[3 * t];
    dsDrawTriangleD(origin, identity, GridVertexAt(grid, tri[0]), GridVertexAt(grid, tri[1]),
                    GridVertexAt(grid, tri[2]), 1);
  }
}

void DrawMeshObjects(const World& world) {
  const double origin[3] = {0.0, 0.0, 0.0};
  dMatrix3 identity;
  dRSetIdentity(identity);
  for (const MeshObject& object : world.mesh_objects) {
    SetColour(ObjectKindOf(object.category).scene);
    const double* v = object.vertices.data();
    // The t + 2 bound skips a trailing partial triple: with 7 indices, triangles start at 0 and 3
    // and index 6 is left out.
    for (std::size_t t = 0; t + 2 < object.triangles.size(); t += 3)
      dsDrawTriangleD(origin, identity, v + 3 * object.triangles[t], v + 3 * object.triangles[t + 1],
                      v + 3 * object.triangles[t + 2], 1);
  }
}

void DrawHelicopter(const Helicopter& helicopter, const double* T) {
  const double c = std::cos(helicopter.heading), s = std::sin(helicopter.heading);
  // Columns (0, 0, -1), (-s, c, 0) and (c, s, 0): a capsule's axis lies along the heading.
  dMatrix3 heading;
  dRFrom2Axes(heading, 0, 0, -1, -s, c, 0);

  SetColour(kTailColour);
  // A point 0.25 behind the body in the helicopter's own frame; T carries it into the world, so
  // the tail follows the heading.
  const Vector4 tail_offset = {-0.25, 0.0, 0.05, 1.0};
  Vector4 tail;
  TransformVector4(tail, T, tail_offset);
  dsDrawCappedCylinderD(tail, heading, 0.25f, 0.07f);

  SetColour(kBodyColour);
  dsDrawCappedCylinderD(helicopter.position, heading, 0.25f, 0.15f);

  SetColour(kRotorColour);
  dVector3 rotor;
  CopyVector3(rotor, helicopter.position);
  rotor[2] += 0.2;
  // T's first twelve numbers are its rotation in dMatrix3 layout: the rotor stays a level disc.
  dsDrawCylinderD(rotor, T, 0.02f, 0.3f);
}

void DrawScene(const SimState& state) {
  Matrix4 T;
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, state.helicopter.position, state.helicopter.heading);
  DrawContactMarkers(state.last_pass);
  DrawWorldObjects(state.world);
  DrawTerrain(state.world);
  DrawMeshObjects(state.world);
  DrawHelicopter(state.helicopter, T);
}
