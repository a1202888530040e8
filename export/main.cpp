// zorvik-export: a finished run's logs and world files as point clouds, a trajectory, a ground-truth
// mesh and a picture. Reads the run, checks it, writes every output under a temporary name, and
// renames them all into place only when all are whole.
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "export/canvas.h"
#include "export/fan_angles.h"
#include "export/input_error.h"
#include "export/las_writer.h"
#include "export/options.h"
#include "export/output_file.h"
#include "export/picture.h"
#include "export/ply_writer.h"
#include "export/points.h"
#include "export/progress.h"
#include "export/run_reader.h"
#include "export/trajectory_writer.h"
#include "export/world_mesh.h"
#include "export/world_rebuild.h"

namespace fs = std::filesystem;

namespace {

void Report(const fs::path& path, const std::string& what) {
  std::printf("%-40s %s\n", path.string().c_str(), what.c_str());
}

// Everything but the command line; throws ExportError.
void Export(const Options& options, std::vector<OutputFile>* outputs, bool* made_out_dir) {
  Progress progress = StartProgress();
  const FanAngles fan = MakeFanAngles();
  const Run run = ReadRun(options.run_dir, fan, &progress);
  for (const std::string& warning : run.warnings) std::fprintf(stderr, "zorvik-export: warning: %s\n", warning.c_str());
  const Selection& selection = options.selection;
  const StepRange steps = SelectedSteps(run, selection);
  if (steps.end <= steps.first)
    std::fprintf(stderr, "zorvik-export: warning: no logged step lies in the chosen range (the run has %zu)\n",
                 run.poses.size());

  // Canopy sizes come only from the rebuilt world; the picture can do without them.
  std::optional<std::vector<TreeShape>> shapes;
  if (options.outputs.world) {
    shapes = RebuildTreeShapes(run);
  } else if (options.outputs.picture) {
    try {
      shapes = RebuildTreeShapes(run);
    } catch (const ExportError&) {
      shapes.reset();
    }
  }

  std::error_code error;
  if (!fs::is_directory(options.out_dir, error)) {
    if (!fs::create_directories(options.out_dir, error) && !fs::is_directory(options.out_dir))
      throw ExportError(options.out_dir.string() + ": cannot make the output folder: " + error.message());
    *made_out_dir = true;
  }
  std::vector<std::pair<fs::path, std::string>> made;
  if (options.outputs.las) {
    OutputFile& file = outputs->emplace_back(CreateOutput(options.out_dir, "points.las"));
    WriteLas(&file, run, fan, selection, &progress);
    FinishOutput(&file);
    made.emplace_back(file.final_path, "LAS 1.4 point cloud");
  }
  if (options.outputs.ply) {
    OutputFile& file = outputs->emplace_back(CreateOutput(options.out_dir, "points.ply"));
    WritePointsPly(&file, run, fan, selection, &progress);
    FinishOutput(&file);
    made.emplace_back(file.final_path, "PLY point cloud");
  }
  if (options.outputs.trajectory) {
    OutputFile& file = outputs->emplace_back(CreateOutput(options.out_dir, "trajectory.txt"));
    WriteTrajectory(&file, run, selection);
    FinishOutput(&file);
    made.emplace_back(file.final_path, "trajectory (TUM)");
  }
  if (options.outputs.world) {
    OutputFile& file = outputs->emplace_back(CreateOutput(options.out_dir, "world.ply"));
    WriteWorldPly(&file, MakeWorldMesh(run, *shapes));
    FinishOutput(&file);
    made.emplace_back(file.final_path, "ground-truth mesh");
  }
  if (options.outputs.picture) {
    OutputFile& file = outputs->emplace_back(CreateOutput(options.out_dir, "flight.png"));
    WritePng(&file, DrawFlightPicture(run, fan, selection, shapes ? &*shapes : nullptr));
    FinishOutput(&file);
    made.emplace_back(file.final_path, "picture");
  }
  CommitOutputs(outputs);

  uint64_t points = 0;
  ForEachPoint(run, fan, selection, [&](const ExportPoint&) { ++points; }, [](std::size_t) {});
  std::printf("exported %zu of %zu logged steps, %llu points\n", steps.end > steps.first ? steps.end - steps.first : 0,
              run.poses.size(), static_cast<unsigned long long>(points));
  for (const auto& [path, what] : made) Report(path, what);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ExportError& e) {
    std::fprintf(stderr, "zorvik-export: %s\nusage: zorvik-export [options] RUN_DIR OUT_DIR (--help for more)\n",
                 e.what());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  RemoveOutputsOnSignals();
  std::vector<OutputFile> outputs;
  outputs.reserve(8);  // OutputFile references stay valid while the outputs are written
  bool made_out_dir = false;
  std::string failure;
  try {
    Export(options, &outputs, &made_out_dir);
  } catch (const ExportError& e) {
    failure = e.what();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty() && std::fflush(stdout) != 0) failure = "cannot write the report to standard output";
  if (!failure.empty()) {
    DiscardOutputs(&outputs);
    std::error_code ignored;
    if (made_out_dir) fs::remove(options.out_dir, ignored);  // only when empty, as it was made empty
    std::fprintf(stderr, "zorvik-export: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
