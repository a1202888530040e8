// What flight.png costs for one run, apart from reading it: drawing the picture, encoding it as
// PNG, and both, as the exporter does them.
//   picture_bench RUN_DIR [--benchmark_... flags]
// export_bench.sh runs it on its long flight; any run folder will do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "export/canvas.h"
#include "export/input_error.h"
#include "export/output_file.h"
#include "export/picture.h"
#include "export/run_reader.h"
#include "export/world_rebuild.h"

namespace fs = std::filesystem;

namespace {

struct Loaded {
  FanAngles fan = MakeFanAngles();
  Run run;
  std::optional<std::vector<TreeShape>> shapes;
  fs::path scratch;
};

Loaded* loaded = nullptr;

const std::vector<TreeShape>* Shapes() { return loaded->shapes ? &*loaded->shapes : nullptr; }

void DrawPicture(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DrawFlightPicture(loaded->run, loaded->fan, Selection{}, Shapes()));
}

void EncodePicture(benchmark::State& state) {
  const Canvas canvas = DrawFlightPicture(loaded->run, loaded->fan, Selection{}, Shapes());
  for (auto _ : state) {
    std::vector<OutputFile> files;
    files.push_back(CreateOutput(loaded->scratch, "flight.png"));
    WritePng(&files.back(), canvas);
    FinishOutput(&files.back());
    state.counters["bytes"] = static_cast<double>(files.back().written);
    DiscardOutputs(&files);
  }
}

void DrawAndEncodePicture(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<OutputFile> files;
    files.push_back(CreateOutput(loaded->scratch, "flight.png"));
    WritePng(&files.back(), DrawFlightPicture(loaded->run, loaded->fan, Selection{}, Shapes()));
    FinishOutput(&files.back());
    DiscardOutputs(&files);
  }
}

BENCHMARK(DrawPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawAndEncodePicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_bench RUN_DIR [--benchmark_... flags]\n");
    return 2;
  }
  Loaded data;
  try {
    Progress quiet;
    data.run = ReadRun(argv[1], data.fan, &quiet);
  } catch (const ExportError& error) {
    std::fprintf(stderr, "picture_bench: %s\n", error.what());
    return 1;
  }
  // Canopies at their true size when the world can be rebuilt, as the exporter draws them.
  try {
    data.shapes = RebuildTreeShapes(data.run);
  } catch (const ExportError&) {
    data.shapes.reset();
  }
  data.scratch = fs::temp_directory_path() / ("zorvik-picture-bench-" + std::to_string(::getpid()));
  fs::create_directories(data.scratch);
  loaded = &data;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(data.scratch);
  return 0;
}
