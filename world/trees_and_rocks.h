// Trees and rocks, each on its own terrain vertex, as ODE capsules in the world's space.
#pragma once

#include <ode/ode.h>

struct World;

// A tree is a thin vertical trunk capsule with a thicker canopy capsule above it. Both geoms
// carry the tree as user data. Sizes are world units.
struct Tree {
  dVector3 pos;         // the terrain vertex it stands on
  double trunkwidth;    // trunk diameter
  double trunkheight;   // the trunk reaches from 1.5 below pos to trunkheight - 0.5 above it
  double canopywidth;   // canopy diameter
  double canopyheight;  // canopy extent from tip to tip
  dGeomID trunk;
  dGeomID canopy;
  bool canopyhit;       // set for good once a laser ray has hit the canopy (by the program's step)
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
// grid, drawing from rand after the terrain. Prints nothing. Together they must leave a vertex
// free: at most kTerrainVertexCount objects.
void PlaceTreesAndRocks(World* world, int treecount, int rockcount);
// Fills *tree standing on vertex (a, b) and makes its two geoms in world->space.
void MakeTree(World* world, Tree* tree, int a, int b);
// Fills *rock lying on vertex (a, b) and makes its geom in world->space.
void MakeRock(World* world, Rock* rock, int a, int b);
