/*
 * Keeps the grid's shape, storage and triangles consistent: ResizeTerrainGrid resets all three,
 * and FillGridTriangles rebuilds the index list from CellTriangles' checkerboard split, skipping
 * triangles on missing vertices.
 */
#include "world/terrain_grid.h"

void ResizeTerrainGrid(TerrainGrid* grid, int rows, int columns) {
  grid->rows = rows;
  grid->columns = columns;
  grid->vertices.assign(4 * VertexCount(*grid), 0.0);
  grid->missing.clear();
  grid->indices.clear();
}

void CellTriangles(const TerrainGrid& grid, int i, int j, int out[6]) {
  auto v = [&](int row, int column) { return static_cast<int>(VertexIndex(grid, row, column)); };
  // In a 33-column grid, cell (0, 0) splits rising into vertices 0, 34, 1 and 0, 33, 34, both
  // sharing the diagonal from 0 to 34.
  if (CellSplitsRising(i, j)) {
    const int cell[6] = {v(i, j), v(i + 1, j + 1), v(i, j + 1), v(i, j), v(i + 1, j), v(i + 1, j + 1)};
    for (int k = 0; k < 6; ++k) out[k] = cell[k];
  } else {
    const int cell[6] = {v(i, j), v(i + 1, j), v(i, j + 1), v(i, j + 1), v(i + 1, j), v(i + 1, j + 1)};
    for (int k = 0; k < 6; ++k) out[k] = cell[k];
  }
}

void FillGridTriangles(TerrainGrid* grid) {
  grid->indices.clear();
  if (grid->rows < 2 || grid->columns < 2) return;
  grid->indices.reserve(6 * static_cast<std::size_t>(grid->rows - 1) * static_cast<std::size_t>(grid->columns - 1));
  int cell[6];
  for (int i = 0; i + 1 < grid->rows; ++i)
    for (int j = 0; j + 1 < grid->columns; ++j) {
      CellTriangles(*grid, i, j, cell);
      for (int t = 0; t < 2; ++t) {
        const int* tri = &cell[3 * t];
        // Each triangle is dropped alone, so a cell with one missing corner can keep the triangle
        // that avoids it.
        if (VertexMissing(*grid, tri[0]) || VertexMissing(*grid, tri[1]) || VertexMissing(*grid, tri[2])) continue;
        grid->indices.insert(grid->indices.end(), tri, tri + 3);
      }
    }
}

std::size_t PresentVertexCount(const TerrainGrid& grid) {
  std::size_t present = VertexCount(grid);
  for (const uint8_t m : grid.missing) present -= m != 0 ? 1 : 0;
  return present;
}
