// zorvik-export: a finished run's logs and world files as point clouds, a trajectory, a ground-truth
// mesh and a picture. Locks the output folder, reads the run and checks it, writes every output
// under a temporary name, and puts them all in place only when all are whole.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/fan_angles.h"
#include "export/input_error.h"
#include "export/intensity.h"
#include "export/options.h"
#include "export/output_file.h"
#include "export/output_folder.h"
#include "export/output_kinds.h"
#include "world/world.h"
#include "export/points.h"
#include "export/progress.h"
#include "export/run_info.h"
#include "export/signal_cleanup.h"
#include "export/run_reader.h"
#include "export/world_rebuild.h"

namespace fs = std::filesystem;

namespace {

void Report(const fs::path& path, const std::string& what) {
  std::printf("%-40s %s\n", path.string().c_str(), what.c_str());
}

bool Chosen(const Options& options, ShapesNeed need) {
  for (std::size_t k = 0; k < kOutputKinds.size(); ++k)
    if (options.outputs[k] && kOutputKinds[k].shapes == need) return true;
  return false;
}

bool Chosen(const Options& options, std::string_view name) {
  for (std::size_t k = 0; k < kOutputKinds.size(); ++k)
    if (options.outputs[k] && kOutputKinds[k].name == name) return true;
  return false;
}

// Everything but the command line and the output folder; throws ExportError, or TextFileError for a
// malformed file.
void Export(const Options& options, std::vector<OutputFile>* outputs) {
  Progress progress = StartProgress();
  // The scan pattern of run.json says how many rays a step has and where each one points.
  const FanAngles fan = MakeFanAngles(ReadRunInfo(options.run_dir).scanner);
  Run run = ReadRun(options.run_dir, fan, &progress);
  for (const std::string& warning : run.warnings) std::fprintf(stderr, "zorvik-export: warning: %s\n", warning.c_str());
  const Selection& selection = options.selection;
  const StepRange steps = SelectedSteps(run, selection);
  if (steps.end <= steps.first)
    std::fprintf(stderr, "zorvik-export: warning: no logged step lies in the chosen range (the run has %zu)\n",
                 run.poses.size());

  // Canopy sizes and the surfaces the rays met come only from the rebuilt world: the point clouds
  // (for their intensities) and world.ply need it, the picture can do without it.
  std::string needed_by;
  for (std::size_t k = 0; k < kOutputKinds.size(); ++k)
    if (options.outputs[k] && kOutputKinds[k].shapes == ShapesNeed::kRequired)
      needed_by += (needed_by.empty() ? "" : ", ") + std::string(kOutputKinds[k].file);
  std::unique_ptr<RebuiltWorld> rebuilt;
  if (!needed_by.empty()) {
    rebuilt = RebuildWorld(run, needed_by);
  } else if (Chosen(options, ShapesNeed::kIfTheyCanBeMade)) {
    try {
      rebuilt = RebuildWorld(run, "flight.png");
    } catch (const ExportError&) {
      rebuilt.reset();
    }
  }
  std::optional<std::vector<TreeShape>> shapes;
  if (rebuilt) shapes = TreeShapes(*rebuilt->world);
  if (rebuilt) {
    run.object_meshes = rebuilt->world->mesh_objects;
    for (MeshObject& object : run.object_meshes) object.mesh_data = nullptr, object.geom = nullptr;  // gone with it
  }
  if (Chosen(options, "las") || Chosen(options, "ply"))
    run.intensity = ComputeIntensities(run, fan, selection, MakeHitSurfaces(*rebuilt->world));
  rebuilt.reset();
  const ExportSource source{run, fan, selection, shapes ? &*shapes : nullptr, CountPoints(run, fan, selection)};

  // The outputs are independent of each other: two threads write them, the largest first. Each
  // file's bytes do not depend on which thread wrote it or when.
  std::vector<const OutputKind*> tasks;
  for (std::size_t k = 0; k < kOutputKinds.size(); ++k)
    if (options.outputs[k]) tasks.push_back(&kOutputKinds[k]);
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const OutputKind* a, const OutputKind* b) { return a->write_order < b->write_order; });
  const std::size_t base = outputs->size();
  for (const OutputKind* task : tasks) outputs->push_back(CreateOutput(options.out_dir, task->file));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // One slot a task: when two outputs fail at once, the first in the list is reported, whichever
  // thread saw its fault first.
  std::vector<std::exception_ptr> failures(tasks.size());
  std::vector<std::string> warnings(tasks.size());
  auto write = [&](std::size_t i, Progress* shown) {
    try {
      OutputFile* file = &(*outputs)[base + i];
      tasks[i]->write(file, source, shown, &warnings[i]);
      FinishOutput(file);
    } catch (...) {
      failures[i] = std::current_exception();
      failed = true;
    }
  };
  auto work = [&](Progress* shown) {
    for (std::size_t i; !failed && (i = next++) < tasks.size();) write(i, shown);
  };
  // The largest output is this thread's, so its bar is the one shown.
  const std::size_t largest = next++;
  Progress quiet;  // the helper thread draws no bar of its own
  std::thread helper(work, &quiet);
  if (largest < tasks.size()) write(largest, &progress);
  work(&progress);
  helper.join();
  EndProgress(&progress);
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  for (const std::string& warning : warnings)
    if (!warning.empty()) std::fprintf(stderr, "zorvik-export: warning: %s\n", warning.c_str());
  CommitOutputs(outputs);

  std::printf("exported %zu of %zu logged steps, %llu points\n", steps.end > steps.first ? steps.end - steps.first : 0,
              run.poses.size(), static_cast<unsigned long long>(source.points));
  for (const OutputKind* task : tasks) Report(options.out_dir / task->file, task->report);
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
  InstallSignalCleanup();
  std::vector<OutputFile> outputs;
  outputs.reserve(kOutputKinds.size());  // OutputFile references stay valid while the outputs are written
  OutputFolder folder;
  std::string failure;
  try {
    // The folder first: a second export into it is refused before it reads anything.
    folder = OpenOutputFolder(options.out_dir);
    Export(options, &outputs);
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
    RemoveFoldersMade(&folder);
    std::fprintf(stderr, "zorvik-export: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
