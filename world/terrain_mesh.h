// The terrain as one ODE triangle mesh over its grid: every cell two triangles, the split
// diagonals alternating like a checkerboard (see terrain_grid.h), every triangle counter-clockwise
// seen from above; none touches a missing vertex.
#pragma once

struct World;

// Fills world->terrain_grid's triangles and creates world->terrain_mesh in world->space from the
// grid's vertices. ODE refers to the grid's arrays without copying them: they live as long as
// the world.
void BuildTerrainMesh(World* world);
