// zorvik-export: a finished run's logs and world files as point clouds, a trajectory, a ground-truth
// mesh and a picture. Reads the run, checks it, writes every output under a temporary name, and
// renames them all into place only when all are whole.
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <thread>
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
#include "export/run_info.h"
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
  // The scan pattern of run.json says how many rays a step has and where each one points.
  const FanAngles fan = MakeFanAngles(ReadRunInfo(options.run_dir).scanner);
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
  // The outputs are independent of each other: two threads write them, the largest first. Each
  // file's bytes do not depend on which thread wrote it or when.
  struct Task {
    const char* name;
    const char* what;
    std::function<void(OutputFile*, Progress*)> write;
  };
  std::vector<Task> tasks;
  if (options.outputs.las)
    tasks.push_back({"points.las", "LAS 1.4 point cloud",
                     [&](OutputFile* f, Progress* p) { WriteLas(f, run, fan, selection, p); }});
  if (options.outputs.ply)
    tasks.push_back({"points.ply", "PLY point cloud",
                     [&](OutputFile* f, Progress* p) { WritePointsPly(f, run, fan, selection, p); }});
  if (options.outputs.picture)
    tasks.push_back({"flight.png", "picture", [&](OutputFile* f, Progress*) {
                       WritePng(f, DrawFlightPicture(run, fan, selection, shapes ? &*shapes : nullptr));
                     }});
  if (options.outputs.world)
    tasks.push_back({"world.ply", "ground-truth mesh",
                     [&](OutputFile* f, Progress*) { WriteWorldPly(f, MakeWorldMesh(run, *shapes)); }});
  if (options.outputs.trajectory)
    tasks.push_back({"trajectory.txt", "trajectory (TUM)",
                     [&](OutputFile* f, Progress*) { WriteTrajectory(f, run, selection); }});
  const std::size_t base = outputs->size();
  for (const Task& task : tasks) outputs->push_back(CreateOutput(options.out_dir, task.name));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // One slot a task: when two outputs fail at once, the first in the list is reported, whichever
  // thread saw its fault first.
  std::vector<std::exception_ptr> failures(tasks.size());
  auto work = [&](Progress* shown) {
    for (std::size_t i; !failed && (i = next++) < tasks.size();) {
      try {
        OutputFile* file = &(*outputs)[base + i];
        tasks[i].write(file, shown);
        FinishOutput(file);
      } catch (...) {
        failures[i] = std::current_exception();
        failed = true;
      }
    }
  };
  Progress quiet;  // the helper thread draws no bar of its own
  std::thread helper(work, &quiet);
  work(&progress);
  helper.join();
  EndProgress(&progress);
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  CommitOutputs(outputs);

  uint64_t points = 0;
  ForEachPoint(run, fan, selection, [&](const ExportPoint&) { ++points; }, [](std::size_t) {});
  std::printf("exported %zu of %zu logged steps, %llu points\n", steps.end > steps.first ? steps.end - steps.first : 0,
              run.poses.size(), static_cast<unsigned long long>(points));
  for (const Task& task : tasks) Report(options.out_dir / task.name, task.what);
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
