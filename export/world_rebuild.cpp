/*
 * Rebuilds the run's world with the generator's own code and the same random draws, then checks it
 * against the run's terrain, tree, rock and objects files before handing it out. RebuiltWorld owns
 * the ODE setup: its constructor initialises ODE and one simple space, and its destructor tears
 * down the world, the space and ODE, in that order. RebuildWorld seeds rand, builds either on the
 * run's raster grid or by generating the whole world, and compares every logged number, throwing
 * ExportError at the first disagreement. TreeShapes then reads the sizes no file records.
 */
#include "export/world_rebuild.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "world/geom_ids.h"
#include "world/object_kinds.h"
#include "world/objects_file.h"
#include "world/terrain_mesh.h"
#include "world/world.h"

RebuiltWorld::RebuiltWorld() : world(std::make_unique<World>()) {
  dInitODE2(0);
  space = dSimpleSpaceCreate(nullptr);
}

RebuiltWorld::~RebuiltWorld() {
  DestroyWorld(world.get());
  // ODE is closed only after the world's objects and the space, which still need it, are
  // destroyed.
  dSpaceDestroy(space);
  dCloseODE();
}

namespace {

// The files print six decimals: a value agrees when it rounds to the printed one.
bool Agrees(double rebuilt, double printed) { return std::fabs(rebuilt - printed) <= 5.000001e-7; }

void CheckField(const std::string& needed_by, const std::string& file, std::size_t line, const std::string& field,
                double rebuilt, double printed, const RunInfo& info) {
  // A value agrees within half a unit of the sixth decimal, with a little slack. Against a printed
  // 1.234567, 1.2345674 agrees, but 1.2345676 does not, since it would print 1.234568.
  if (Agrees(rebuilt, printed)) return;
  // The message names the seed the world was drawn from, or says there was none.
  const std::string seed = info.seed ? "seed " + std::to_string(*info.seed) : "no seed";
  throw ExportError(needed_by + ": the world rebuilt from " + seed + " disagrees with " + file + " line " +
                    std::to_string(line) + ", " + field + ": " + std::to_string(rebuilt) + " rebuilt, " +
                    std::to_string(printed) + " in the file; the run's world files do not come from zorvik's " +
                    "generator with this run's settings (world.ply needs the canopy sizes that only it knows, " +
                    "the point clouds' intensities the surfaces the rays met)");
}

// The run's objects file and its meshes read again, placed after the rocks, and checked line by line
// against objects.txt: a mesh changed since the flight gives another triangle count.
void RebuildObjects(const Run& run, const std::string& needed_by, World* world) {
  std::vector<MeshObject> objects;
  std::string error;
  // The objects file is the one run.info names; a read failure carries ReadObjectsFile's own
  // message.
  if (!ReadObjectsFile(*run.info.objects, &objects, &error)) throw ExportError(needed_by + ": " + error);
  // The counts must agree before the line-by-line pass, which indexes both lists by the same k.
  if (objects.size() != run.objects.size())
    throw ExportError(needed_by + ": objects.txt has " + std::to_string(run.objects.size()) + " lines where " +
                      *run.info.objects + " lists " + std::to_string(objects.size()) + " objects");
  // objects is moved into the world here and is not read again.
  AddMeshObjects(world, std::move(objects));
  for (std::size_t k = 0; k < run.objects.size(); ++k) {
    const MeshObject& rebuilt = world->mesh_objects[k];
    const ObjectLine& line = run.objects[k];
    const std::string place = needed_by + ": objects.txt line " + std::to_string(k + 1) + ", field ";
    auto fail = [&](int field, const std::string& rebuilt_text, const std::string& file_text) {
      throw ExportError(place + std::to_string(field) + " (" + kObjectFields[field - 1] + "): " + rebuilt_text +
                        " from " + *run.info.objects + ", " + file_text +
                        " in the file; the objects file or its meshes changed since the flight");
    };
    // Fields are numbered as the objects.txt columns, from 1, with kObjectFields naming them.
    // Fields 3 to 7 (position, heading and scale) are compared within the printed precision, 8 is
    // the triangle count, and 9 is the mesh name, compared exactly.
    if (rebuilt.id != line.id) fail(1, std::to_string(rebuilt.id), std::to_string(line.id));
    if (rebuilt.category != line.category)
      fail(2, ObjectKindOf(rebuilt.category).name, ObjectKindOf(line.category).name);
    const double numbers[5][2] = {{rebuilt.position[0], line.x},
                                  {rebuilt.position[1], line.y},
                                  {rebuilt.position[2], line.z},
                                  {rebuilt.heading_deg, line.heading_deg},
                                  {rebuilt.scale, line.scale}};
    for (int n = 0; n < 5; ++n)
      if (!Agrees(numbers[n][0], numbers[n][1])) fail(3 + n, std::to_string(numbers[n][0]), std::to_string(numbers[n][1]));
    // A mesh edited since the flight changes this count even where the placement still agrees.
    const auto triangles = static_cast<int32_t>(rebuilt.triangles.size() / 3);
    if (triangles != line.triangles) fail(8, std::to_string(triangles), std::to_string(line.triangles));
    if (rebuilt.mesh != line.mesh) fail(9, "\"" + rebuilt.mesh + "\"", "\"" + line.mesh + "\"");
  }
}

}  // namespace

std::unique_ptr<RebuiltWorld> RebuildWorld(const Run& run, const std::string& needed_by) {
  // The same draws of rand as the run's zorvik made: after srand(seed), or none at all when it
  // never seeded (this process has drawn nothing yet).
  if (run.info.seed) std::srand(*run.info.seed);
  auto rebuilt = std::make_unique<RebuiltWorld>();
  const World& w = *rebuilt->world;
  if (run.info.terrain) {
    // A raster's terrain is terrain.txt's grid itself (its heights to six decimals, none where the
    // raster had no data); the trees and rocks are then drawn on it as zorvik drew them.
    World* world = rebuilt->world.get();
    // The raster branch gives the world this object's space before the terrain mesh is built in
    // it; GenerateWorld takes the space as an argument instead.
    world->space = rebuilt->space;
    world->terrain_grid = run.terrain;
    BuildTerrainMesh(world);
    try {
      // A std::invalid_argument from placing the trees and rocks is reported as their counts not
      // fitting on the grid's vertices with heights.
      PlaceTreesAndRocks(world, static_cast<int>(run.trees.size()), static_cast<int>(run.rocks.size()));
    } catch (const std::invalid_argument&) {
      throw ExportError(needed_by + ": " + std::to_string(run.trees.size()) + " trees and " +
                        std::to_string(run.rocks.size()) + " rocks do not fit on the " +
                        std::to_string(PresentVertexCount(run.terrain)) + " vertices with heights of terrain.txt");
    }
  } else {
    GenerateWorld(rebuilt->world.get(), rebuilt->space, static_cast<int>(run.trees.size()),
                  static_cast<int>(run.rocks.size()));
  }
  // Check fixes needed_by, so each call below reads as file, line, field, rebuilt value, printed
  // value. The checks run in the order terrain, trees, rocks, objects, and the first disagreement
  // throws. terrain.txt holds one vertex per line in row order, so vertex (i, j) is line kGridSize
  // * i + j + 1.
  auto Check = [&](const std::string& file, std::size_t line, const std::string& field, double value,
                   double printed, const RunInfo& info) {
    CheckField(needed_by, file, line, field, value, printed, info);
  };
  // A raster's grid is terrain.txt's own: only the generated one is drawn again and checked.
  if (!run.info.terrain)
    for (int i = 0; i < kGridSize; ++i)
      for (int j = 0; j < kGridSize; ++j)
        Check("terrain.txt", static_cast<std::size_t>(kGridSize * i + j + 1), "height",
              GridVertex(w.terrain_grid, i, j)[2], GridVertex(run.terrain, i, j)[2], run.info);
  for (std::size_t t = 0; t < run.trees.size(); ++t) {
    // w.trees and w.rocks are indexed in the files' line order, so the world must hold the files'
    // counts, which both branches above passed in.
    const Tree& tree = w.trees[t];
    const TreeLine& line = run.trees[t];
    Check("trees.txt", t + 1, "x", tree.pos[0], line.x, run.info);
    Check("trees.txt", t + 1, "y", tree.pos[1], line.y, run.info);
    Check("trees.txt", t + 1, "z", tree.pos[2], line.z, run.info);
    Check("trees.txt", t + 1, "trunk diameter", tree.trunk_width, line.trunk_width, run.info);
    // Identifiers go through the same tolerance as doubles; the canopy must be the geom right
    // after its trunk.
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
  // Mesh objects are checked last, and only when the run names an objects file.
  if (run.info.objects) RebuildObjects(run, needed_by, rebuilt->world.get());
  return rebuilt;
}

std::vector<TreeShape> TreeShapes(const World& world) {
  std::vector<TreeShape> shapes;
  // One shape is made per tree, in the world's tree order, which the checks in RebuildWorld tie to
  // the lines of trees.txt.
  for (const Tree& tree : world.trees) shapes.push_back({tree.trunk_height, tree.canopy_width, tree.canopy_height});
  return shapes;
}

// The RebuiltWorld is a temporary that lives to the end of this statement, so TreeShapes copies
// the sizes out before the world and ODE are released.
std::vector<TreeShape> RebuildTreeShapes(const Run& run) { return TreeShapes(*RebuildWorld(run, "world.ply")->world); }
