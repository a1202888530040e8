#include "export/world_rebuild.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "world/geom_ids.h"
#include "world/world.h"

RebuiltWorld::RebuiltWorld() : world(std::make_unique<World>()) {
  dInitODE2(0);
  space = dSimpleSpaceCreate(nullptr);
}

RebuiltWorld::~RebuiltWorld() {
  DestroyWorld(world.get());
  dSpaceDestroy(space);
  dCloseODE();
}

namespace {

// The files print six decimals: a value agrees when it rounds to the printed one.
bool Agrees(double rebuilt, double printed) { return std::fabs(rebuilt - printed) <= 5.000001e-7; }

void CheckField(const std::string& needed_by, const std::string& file, std::size_t line, const std::string& field,
                double rebuilt, double printed, const RunInfo& info) {
  if (Agrees(rebuilt, printed)) return;
  const std::string seed = info.seed ? "seed " + std::to_string(*info.seed) : "no seed";
  throw ExportError(needed_by + ": the world rebuilt from " + seed + " disagrees with " + file + " line " +
                    std::to_string(line) + ", " + field + ": " + std::to_string(rebuilt) + " rebuilt, " +
                    std::to_string(printed) + " in the file; the run's world files do not come from zorvik's " +
                    "generator with this run's settings (world.ply needs the canopy sizes that only it knows, " +
                    "the point clouds' intensities the surfaces the rays met)");
}

}  // namespace

std::unique_ptr<RebuiltWorld> RebuildWorld(const Run& run, const std::string& needed_by) {
  // The same draws of rand as the run's zorvik made: after srand(seed), or none at all when it
  // never seeded (this process has drawn nothing yet).
  if (run.info.seed) std::srand(*run.info.seed);
  auto rebuilt = std::make_unique<RebuiltWorld>();
  const World& w = *rebuilt->world;
  GenerateWorld(rebuilt->world.get(), rebuilt->space, static_cast<int>(run.trees.size()),
                static_cast<int>(run.rocks.size()));
  auto Check = [&](const std::string& file, std::size_t line, const std::string& field, double value,
                   double printed, const RunInfo& info) {
    CheckField(needed_by, file, line, field, value, printed, info);
  };
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j)
      Check("terrain.txt", static_cast<std::size_t>(kGridSize * i + j + 1), "height", GridVertex(w.terrain_grid, i, j)[2],
            run.terrain[static_cast<std::size_t>(kGridSize * i + j)].z, run.info);
  for (std::size_t t = 0; t < run.trees.size(); ++t) {
    const Tree& tree = w.trees[t];
    const TreeLine& line = run.trees[t];
    Check("trees.txt", t + 1, "x", tree.pos[0], line.x, run.info);
    Check("trees.txt", t + 1, "y", tree.pos[1], line.y, run.info);
    Check("trees.txt", t + 1, "z", tree.pos[2], line.z, run.info);
    Check("trees.txt", t + 1, "trunk diameter", tree.trunk_width, line.trunk_width, run.info);
    Check("trees.txt", t + 1, "trunk identifier", GeomId(w, tree.trunk), line.id, run.info);
    Check("trees.txt", t + 1, "trunk identifier + 1 (the canopy's)", GeomId(w, tree.canopy), line.id + 1, run.info);
  }
  for (std::size_t r = 0; r < run.rocks.size(); ++r) {
    const Rock& rock = w.rocks[r];
    const RockLine& line = run.rocks[r];
    Check("rocks.txt", r + 1, "x", rock.pos[0], line.x, run.info);
    Check("rocks.txt", r + 1, "y", rock.pos[1], line.y, run.info);
    Check("rocks.txt", r + 1, "z", rock.pos[2], line.z, run.info);
    Check("rocks.txt", r + 1, "diameter", rock.width, line.width, run.info);
    Check("rocks.txt", r + 1, "length", rock.length, line.length, run.info);
    Check("rocks.txt", r + 1, "theta", rock.theta, line.theta, run.info);
    Check("rocks.txt", r + 1, "phi", rock.phi, line.phi, run.info);
    Check("rocks.txt", r + 1, "rock identifier", GeomId(w, rock.geom), line.id, run.info);
  }
  return rebuilt;
}

std::vector<TreeShape> TreeShapes(const World& world) {
  std::vector<TreeShape> shapes;
  for (const Tree& tree : world.trees) shapes.push_back({tree.trunk_height, tree.canopy_width, tree.canopy_height});
  return shapes;
}

std::vector<TreeShape> RebuildTreeShapes(const Run& run) { return TreeShapes(*RebuildWorld(run, "world.ply")->world); }
