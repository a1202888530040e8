/*
 * Fills kOutputKinds, one row per output, each with a capture-free lambda that turns the shared
 * ExportSource into its writer's own arguments. Only the LAS row passes on the warning slot, and
 * only the LAS and PLY rows pass on the progress bar.
 */
#include "export/output_kinds.h"

#include "export/las_writer.h"
#include "export/picture.h"
#include "export/ply_writer.h"
#include "export/trajectory_writer.h"

// write_order sets the order of the tasks: las 0, ply 1, picture 2, world 3, trajectory 4. With
// all five chosen, the main thread starts on points.las.
const std::vector<OutputKind> kOutputKinds = {
    {"las", "points.las", "LAS 1.4 point cloud",
     "LAS 1.4 point format 6: classes 2 ground, 5 canopy, 64 trunk, 65 rock,\n"
     "                   GPS time = step, intensity, extra bytes field object_id",
     0, ShapesNeed::kRequired,
     [](OutputFile* f, const ExportSource& s, Progress* p, std::string* warning) {
       WriteLas(f, s.run, s.fan, s.selection, s.points, p, warning);
     }},
    {"ply", "points.ply", "PLY point cloud",
     "binary PLY: x y z, time, azimuth_index, elevation_index, range, category,\n"
     "                   object_id, intensity",
     1, ShapesNeed::kRequired,
     [](OutputFile* f, const ExportSource& s, Progress* p, std::string*) {
       WritePointsPly(f, s.run, s.fan, s.selection, s.points, p);
     }},
    {"trajectory", "trajectory.txt", "trajectory (TUM)", "the helicopter's poses, TUM format (timestamp = step)", 4,
     ShapesNeed::kNone,
     [](OutputFile* f, const ExportSource& s, Progress*, std::string*) { WriteTrajectory(f, s.run, s.selection); }},
    {"world", "world.ply", "ground-truth mesh", "the world as one triangle mesh with category and object_id per face",
     3, ShapesNeed::kRequired,
     [](OutputFile* f, const ExportSource& s, Progress*, std::string*) {
       // Reads *s.shapes without a check and relies on its kRequired need; the picture row passes
       // the pointer on as it is, null included.
       WriteWorldPly(f, MakeWorldMesh(s.run, *s.shapes), s.run);
     }},
    {"picture", "flight.png", "picture", "a picture of the flight: top view, side view along the path, legend", 2,
     ShapesNeed::kIfTheyCanBeMade,
     [](OutputFile* f, const ExportSource& s, Progress*, std::string*) {
       WritePng(f, DrawFlightPicture(s.run, s.fan, s.selection, s.shapes));
     }},
};
