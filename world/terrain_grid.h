// The terrain's grid: rows x columns vertices, row after row, each x, y, height. It is the one
// owner of the grid's shape; everything that walks the terrain asks it for rows, columns and
// vertices. The generated terrain is 33 x 33; a raster's is as large as the raster.
//
// Vertices are stored with ODE's vertex stride (four reals, the fourth unused) so that ODE reads
// them in place. A vertex may be missing (a raster's no-data cell): no triangle touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TerrainGrid {
  int rows = 0;
  int columns = 0;
  std::vector<double> vertices;      // 4 per vertex: x, y, height, unused; row after row
  std::vector<uint8_t> missing;      // 1 per vertex, 1 where there is no height; empty: none missing
  std::vector<int> indices;          // 3 per triangle, counter-clockwise from above
};

// Sizes the grid to rows x columns, every vertex at zero and present.
void ResizeTerrainGrid(TerrainGrid* grid, int rows, int columns);

inline std::size_t VertexIndex(const TerrainGrid& grid, int row, int column) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) + static_cast<std::size_t>(column);
}
inline std::size_t VertexCount(const TerrainGrid& grid) {
  return static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns);
}
// Vertices with a height.
std::size_t PresentVertexCount(const TerrainGrid& grid);
inline std::size_t TriangleCount(const TerrainGrid& grid) { return grid.indices.size() / 3; }

// The vertex at (row, column): x, y, height.
inline double* GridVertex(TerrainGrid& grid, int row, int column) {
  return &grid.vertices[4 * VertexIndex(grid, row, column)];
}
inline const double* GridVertex(const TerrainGrid& grid, int row, int column) {
  return &grid.vertices[4 * VertexIndex(grid, row, column)];
}
inline const double* GridVertexAt(const TerrainGrid& grid, std::size_t index) { return &grid.vertices[4 * index]; }
inline bool VertexMissing(const TerrainGrid& grid, std::size_t index) {
  return !grid.missing.empty() && grid.missing[index] != 0;
}

// Whether the cell between rows i, i + 1 and columns j, j + 1 splits along its rising diagonal
// (from (i, j) to (i + 1, j + 1)): cells with i + j even do, the others split along the other
// diagonal, a checkerboard.
inline bool CellSplitsRising(int i, int j) { return (i + j) % 2 == 0; }

// The two triangles of cell (i, j) as six vertex indices, counter-clockwise from above.
void CellTriangles(const TerrainGrid& grid, int i, int j, int out[6]);

// Fills grid.indices: the two triangles of every cell, cells row after row, leaving out every
// triangle that touches a missing vertex.
void FillGridTriangles(TerrainGrid* grid);
