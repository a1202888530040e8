// The exporter's outputs, one row each: everything the program needs of an output (its name in
// --only, its file, its line in the report and in --help, how to write it). The option parser,
// the usage text and the export all walk this table; an output is added by adding a row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/fan_angles.h"
#include "export/output_file.h"
#include "export/points.h"
#include "export/progress.h"
#include "export/run.h"
#include "export/world_mesh.h"

// What an output is made from.
struct ExportSource {
  const Run& run;
  const FanAngles& fan;
  const Selection& selection;
  const std::vector<TreeShape>* shapes;  // null when the run's world could not be rebuilt
  uint64_t points;                       // how many points the selection gives
};

// Whether an output needs the rebuilt world: its tree shapes (world.ply, the picture) or the
// surfaces the rays met (the point clouds' intensities).
enum class ShapesNeed { kNone, kIfTheyCanBeMade, kRequired };

struct OutputKind {
  const char* name;    // in --only (the file name is taken too)
  const char* file;    // in the output folder
  const char* report;  // after the file's path in the report
  const char* help;    // after the file name in --help; further lines indented to line up
  int write_order;     // the largest outputs start first, so the two writing threads end together
  ShapesNeed shapes;
  // Writes the whole file; a warning for the user, when there is one, goes to *warning.
  void (*write)(OutputFile* file, const ExportSource& source, Progress* progress, std::string* warning);
};

extern const std::vector<OutputKind> kOutputKinds;

// Which rows of kOutputKinds an export writes.
using OutputChoice = std::vector<bool>;
