// No world file holds a tree's trunk height or canopy size, so world.ply rebuilds the run's world
// from the same random draws (after srand(seed), or unseeded when run.json has no seed) and checks
// it against all three world files before it trusts it.
#pragma once

#include <vector>

#include "export/run.h"
#include "export/world_mesh.h"

// One shape per tree of the run; ExportError naming the first file, line and field where the
// rebuilt world and the run's files disagree. Draws from the C library's rand, once per process.
std::vector<TreeShape> RebuildTreeShapes(const Run& run);
