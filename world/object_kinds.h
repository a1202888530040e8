// The kinds of thing a laser ray can hit, one row each: everything the program and its tools need
// to know of a kind apart from the code that builds its shape. The collision pass, the scene, the
// exporter (LAS classes, world.ply, the picture and its legend, intensity) and the batch summary
// all read this table, so adding a kind is one row here plus the code that makes its geoms.
//
// Header only and free of ODE, so that tools which link none of the simulator's layers (the batch
// summary) can read it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "world/world_constants.h"

// A colour for the window's OpenGL (components may exceed 1: the window passes them on as they are).
struct SceneColour {
  float r, g, b;
};

// A colour for the exported pictures, 8 bits a component.
struct PictureColour {
  uint8_t r, g, b;
};

struct ObjectKind;
using ObjectKinds = std::span<const ObjectKind>;

struct ObjectKind {
  unsigned category;       // its bit as logged and as its geoms' ODE category bits
  const char* name;        // one word, as in the batch summary's column "returns_" + name
  uint8_t las_class;       // the class its points get in points.las
  const char* legend;      // its returns in the picture's legend
  PictureColour picture;   // its returns in the picture
  SceneColour scene;       // its geoms in the window
  SceneColour scene_hit;   // in the window once a ray has hit it (the same as `scene` for most kinds)
  double reflectance;      // the share of light it sends back at normal incidence (intensity model)
  const char* identifier;  // what a logged identifier of this kind names, for the exporter's messages
};

// In the order of their bits. LAS classes: the standard ones where one fits (2 ground, 5 high
// vegetation), user-definable ones (64 and up) for what the standard has no class for.
inline constexpr std::array<ObjectKind, 5> kObjectKinds = {{
    {kTerrainBits, "terrain", 2, "ground", {255, 165, 30}, {0.8f, 0.7f, 0.5f}, {0.8f, 0.7f, 0.5f}, 0.25,
     "the terrain's identifier (1)"},
    {kTrunkBits, "trunk", 64, "trunk", {235, 45, 45}, {1.0f, 0.5f, 0.2f}, {1.0f, 0.5f, 0.2f}, 0.15,
     "a trunk's identifier in trees.txt"},
    // A canopy shows bright green (a green above 1) until a ray has hit it, then dark green.
    {kCanopyBits, "canopy", 5, "canopy", {80, 235, 80}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.75f, 0.0f}, 0.45,
     "a canopy's identifier (a trunk's in trees.txt + 1)"},
    {kRockBits, "rock", 65, "rock", {80, 150, 255}, {0.6f, 0.6f, 0.6f}, {0.6f, 0.6f, 0.6f}, 0.35,
     "a rock's identifier in rocks.txt"},
    // Only meshes of the user's own scene are buildings: the generated world has none.
    {kBuildingBits, "building", 6, "building", {140, 70, 220}, {0.75f, 0.75f, 0.8f}, {0.75f, 0.75f, 0.8f}, 0.3,
     "an object's identifier in objects.txt"},
}};

// The kinds of the generated world (every row but building): what a run without buildings
// lists wherever it lists every kind, so that such a run's outputs do not name a kind it cannot have.
inline constexpr ObjectKinds kGeneratedObjectKinds = ObjectKinds(kObjectKinds).first(4);

// What a ray that hit nothing within its range logs (category 0, identifier 0), with the class and
// colour its end point gets when the exporter keeps misses.
inline constexpr ObjectKind kNothingHit = {0, "nothing", 66, "miss", {200, 200, 200}, {1, 1, 1}, {1, 1, 1}, 0.0,
                                           "identifier 0"};


// The row of `category` in `kinds`, or null for a category that is no kind's (0 among them).
constexpr const ObjectKind* FindObjectKind(unsigned category, ObjectKinds kinds = kObjectKinds) {
  for (const ObjectKind& kind : kinds)
    if (kind.category == category) return &kind;
  return nullptr;
}

// The row of `category`, or kNothingHit for a miss or a category that is no kind's.
constexpr const ObjectKind& ObjectKindOf(unsigned category, ObjectKinds kinds = kObjectKinds) {
  const ObjectKind* kind = FindObjectKind(category, kinds);
  return kind != nullptr ? *kind : kNothingHit;
}

// Every kind's bit: what a ray, and the helicopter's sphere, may touch.
constexpr unsigned AllObjectKindBits(ObjectKinds kinds = kObjectKinds) {
  unsigned bits = 0;
  for (const ObjectKind& kind : kinds) bits |= kind.category;
  return bits;
}

// What a laser ray and the helicopter's sphere collide with: every kind of world object.
inline constexpr unsigned kProbeCollideBits = AllObjectKindBits();  // 124
static_assert((kProbeCollideBits & (kRayBits | kHelicopterBits)) == 0, "a kind's bit is taken by a probe");
