// Trees and rocks, each on its own terrain vertex, as ODE capsules in the world's space.
#pragma once

#include <ode/ode.h>

struct World;

// A tree is a thin vertical trunk capsule with a thicker canopy capsule above it. Both geoms
// carry the tree as user data. Sizes are world units.
struct Tree {
  dVector3 pos;         // the terrain vertex it stands on
  double trunk_width;    // trunk diameter
  double trunk_height;   // the trunk reaches from 1.5 below pos to trunk_height - 0.5 above it
  double canopy_width;   // canopy diameter
  double canopy_height;  // canopy extent from tip to tip
  dGeomID trunk;
  dGeomID canopy;
  bool canopy_hit;       // set for good once a laser ray has hit the canopy (by the program's step)
};

// A rock is one capsule centred on its vertex, its long axis at heading theta, tilted up by phi.
struct Rock {
  dVector3 pos;
  double width;   // diameter
  double length;  // extent from tip to tip
  dMatrix3 R;     // rotation of the geom: its own z axis is the long axis
  dGeomID geom;
  double theta;   // radians in [0, pi)
  double phi;     // radians in [0, pi / 10)
};

// Sizes world->trees and world->rocks, then makes the trees and then the rocks on the finished
// grid, drawing from rand after the terrain, each on a vertex of its own that is not missing.
// Prints nothing. More objects in all than the grid has vertices with a height, or a negative
// count, throws std::invalid_argument before anything is made.
void PlaceTreesAndRocks(World* world, int tree_count, int rock_count);
// Fills *tree standing on vertex (a, b) and makes its two geoms in world->space.
void MakeTree(World* world, Tree* tree, int a, int b);
// Fills *rock lying on vertex (a, b) and makes its geom in world->space.
void MakeRock(World* world, Rock* rock, int a, int b);
