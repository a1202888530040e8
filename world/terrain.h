// The fractal terrain: a 33 x 33 grid of heights over [-50, 50] x [-50, 50], made by recursive
// diamond-square subdivision with normal deviates, every height clamped into [0, 3].
//
// All randomness comes from the runtime library's rand, which the world never seeds, in a fixed order: the
// terrain takes the first 3418 values (8 for the corners, then 10 per square in depth-first
// order), and the trees and rocks take the values that follow.
#pragma once

#include <ode/ode.h>

struct World;

// A normal deviate with spread sigma about mean; draws exactly two values of rand.
double GaussianRandom(double sigma, double mean);
// Clamps a height into [0, 3] in place; a value that is not a number becomes 0.
void ClampHeight(double& h);
// Fills the centre and edge midpoints of the square with corners (i0, j0) .. (i1, j1), then its
// four quarters depth first. A height of exactly 0 stands for "not computed yet".
void SubdivideSquare(World* world, int i0, int i1, int j0, int j1);
// Fills world->terrain_grid: coordinates, the four corners, then the subdivision.
void FillTerrainGrid(World* world);
// Records `space` as the world's space, fills the grid, then makes the terrain's triangle mesh in it.
void BuildTerrain(World* world, dSpaceID space);

// x of row k, y of column k: (100 k) div 32 - 50, whole numbers, mostly 3 apart.
double GridCoordinate(int k);
