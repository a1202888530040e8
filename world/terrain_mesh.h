// The terrain as one ODE triangle mesh: 32 x 32 cells of two triangles each, the split diagonals
// alternating like a checkerboard, every triangle counter-clockwise seen from above.
#pragma once

struct World;

// Copies the grid into world->terrain_vertices, fills world->terrain_indices and creates
// world->terrain_mesh in world->space. ODE refers to the two arrays without copying them: they
// live as long as the world.
void BuildTerrainMesh(World* world);
