// No world file holds a tree's trunk height or canopy size, nor the exact surfaces the rays met, so
// the exporter rebuilds the run's world from the same random draws (after srand(seed), or unseeded
// when run.json has no seed) and checks it against all three world files before it trusts it.
#pragma once

#include <ode/ode.h>

#include <memory>
#include <string>
#include <vector>

#include "export/run.h"
#include "export/world_mesh.h"

struct World;

// A world built headless in a space of its own; released, with ODE, with the object.
struct RebuiltWorld {
  RebuiltWorld();
  ~RebuiltWorld();
  RebuiltWorld(const RebuiltWorld&) = delete;
  RebuiltWorld& operator=(const RebuiltWorld&) = delete;
  dSpaceID space;
  std::unique_ptr<World> world;  // large, and must not move once built
};

// The run's world; ExportError, beginning with `needed_by` (the outputs that need it), naming the
// first file, line and field where the rebuilt world and the run's files disagree. Draws from the C
// library's rand: once per process.
std::unique_ptr<RebuiltWorld> RebuildWorld(const Run& run, const std::string& needed_by);

// One shape per tree of a rebuilt world.
std::vector<TreeShape> TreeShapes(const World& world);

// RebuildWorld for world.ply, then TreeShapes.
std::vector<TreeShape> RebuildTreeShapes(const Run& run);
