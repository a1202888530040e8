// 100 trees and 150 rocks, each on its own terrain vertex, as ODE capsules in sim.space.
#pragma once

#include <ode/ode.h>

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
  int canopyhit;        // set for good once a laser ray has hit the canopy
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

// Fills sim.trees, then sim.rocks, drawing from rand after the terrain. Prints one line feed
// per tree.
void PlaceTreesAndRocks();
Tree* MakeTree(int a, int b);
Rock* MakeRock(int a, int b);
// Releases the records made by PlaceTreesAndRocks (their geoms belong to the space).
void FreeTreesAndRocks();
