// The terrain as one ODE triangle mesh: 32 x 32 cells of two triangles each, the split diagonals
// alternating like a checkerboard, every triangle counter-clockwise seen from above.
#pragma once

// Copies the grid into sim.TerrainVertices, fills sim.TerrainIndices and creates sim.TerrainMesh
// in sim.space. ODE refers to the two arrays without copying them; they live as long as `sim`.
void BuildTerrainMesh();
