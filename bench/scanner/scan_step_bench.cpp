// The scan step on the generated world along a fixed flight: casting the default fan's 2592 rays,
// the collision pass (the plain pass over every pair of the space, and the pass through the
// index), writing the step's 2593 log lines, the test of the path swept between two poses, and
// the whole logged step with each pass; then the whole logged step (indexed pass) with each
// built-in scan pattern, with its time per ray.
//
//   build/scan_step_bench [--benchmark_min_time=2]
//
// After the table it prints the ratios of the plain to the indexed figures.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "geometry/matrices.h"
#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "scanner/scan_pattern_file.h"
#include "simulator/build_world.h"
#include "simulator/collision.h"
#include "simulator/collision_index.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "simulator/window_callbacks.h"
#include "simulator/swept_path.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

struct Pose {
  double pos[3];
  double theta;
};

std::vector<Pose> flight;  // the poses of the logged steps of the fixed flight
fs::path workdir;

// Back off low over the ground between trees and rocks, turn, climb away: one mode per step.
const char* kFlightModes =
    "////vv//////////,,,,,/////////////////////mmmmm////////////////////////////cccc....."
    "...........mmmmmm.........................";

void BuildWorldAndFlight() {
  workdir = fs::temp_directory_path() / ("zorvik-bench-" + std::to_string(getpid()));
  fs::create_directories(workdir / "data");
  fs::current_path(workdir);
  // The console report is not what is measured: send it away while the flight is flown.
  std::fflush(stdout);
  const int console = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) std::exit(1);
  dInitODE2(0);
  sim.space = dSimpleSpaceCreate(nullptr);
  BuildWorld(&sim);
  if (!OpenLogs(&sim.logs) || !EmptyLogs(&sim.logs)) std::exit(1);
  for (const char* mode = kFlightModes; *mode != '\0'; ++mode) {
    CommandCallback(*mode);
    const int before = sim.time;
    StepCallback(0);
    const Helicopter& helicopter = sim.helicopter;
    if (sim.time != before)
      flight.push_back({{helicopter.position[0], helicopter.position[1], helicopter.position[2]}, helicopter.heading});
  }
  std::fflush(stdout);
  dup2(console, 1);
  close(console);
}

// Puts the helicopter at the next pose of the flight and casts its fan.
void CastAtNextPose(size_t& next) {
  const Pose& pose = flight[next++ % flight.size()];
  Helicopter& helicopter = sim.helicopter;
  for (int k = 0; k < 3; ++k) helicopter.position[k] = pose.pos[k];
  helicopter.heading = pose.theta;
  dGeomSetPosition(helicopter.sphere, pose.pos[0], pose.pos[1], pose.pos[2]);
  double T[16];
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, helicopter.position, helicopter.heading);
  CastLaserFan(&sim.fan, sim.scan_pattern, sim.time, sim.space, helicopter.position, T);
}

Movement CurrentMovement() {
  Movement movement = {sim.time, {1, 0, 0, 0}, {}, sim.helicopter.heading};
  for (int k = 0; k < 3; ++k) movement.pos[k] = sim.helicopter.position[k];
  return movement;
}

// The logs are opened for appending, so closing and reopening them would keep every step: they
// are emptied in place instead, and the benchmark stops if they did not shrink to nothing.
void RewindLogs(benchmark::State& state, int iteration) {
  if (iteration % 256 != 255) return;
  state.PauseTiming();
  const bool emptied = EmptyLogs(&sim.logs);
  std::error_code error;
  if (!emptied || fs::file_size(workdir / "data" / "movements.txt", error) != 0 ||
      fs::file_size(workdir / "data" / "lasercasts.txt", error) != 0 || error) {
    state.SkipWithError("the logs could not be emptied");
  }
  state.ResumeTiming();
}

void BM_Cast(benchmark::State& state) {
  size_t next = 0;
  for (auto _ : state) {
    CastAtNextPose(next);
    DestroyLaserRays(&sim.fan);
  }
}

void Pass(benchmark::State& state, bool literal) {
  size_t next = 0;
  sim.literal_collision_pass = literal;
  for (auto _ : state) {
    state.PauseTiming();
    CastAtNextPose(next);
    state.ResumeTiming();
    RunCollisionPass(&sim);
    state.PauseTiming();
    DestroyLaserRays(&sim.fan);
    state.ResumeTiming();
  }
}
void BM_PassPlain(benchmark::State& state) { Pass(state, true); }
void BM_PassIndexed(benchmark::State& state) { Pass(state, false); }

// Only the ray tests: each ray against the mesh and the capsules it can reach, no pass around it.
void BM_RayTestsOnly(benchmark::State& state) {
  size_t next = 0;
  dContactGeom contacts[40];
  for (auto _ : state) {
    state.PauseTiming();
    CastAtNextPose(next);
    std::vector<std::pair<dGeomID, dGeomID>> pairs;
    for (dGeomID ray : sim.fan.rays) {
      dReal box[6];
      dGeomGetAABB(ray, box);
      FindCandidates(&sim.collision_index, box);
      for (int rank : sim.collision_index.candidates) pairs.push_back({ray, sim.collision_index.geoms[rank]});
    }
    state.ResumeTiming();
    int total = 0;
    for (const auto& [ray, geom] : pairs) total += dCollide(ray, geom, 40, contacts, sizeof(dContactGeom));
    benchmark::DoNotOptimize(total);
    state.PauseTiming();
    DestroyLaserRays(&sim.fan);
    state.ResumeTiming();
  }
}

void BM_Log(benchmark::State& state) {
  size_t next = 0;
  sim.literal_collision_pass = false;
  int iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CastAtNextPose(next);
    RunCollisionPass(&sim);
    const Movement movement = CurrentMovement();
    state.ResumeTiming();
    LogStep(&sim.logs, movement, sim.scan_pattern, sim.fan, sim.world);
    state.PauseTiming();
    DestroyLaserRays(&sim.fan);
    state.ResumeTiming();
    RewindLogs(state, iteration++);
  }
}

// The test of the path swept between two logged poses, which only the collision flag sees: along
// the flight (above the ground's highest point, among trees and rocks), and the same moves 1 unit
// lower, where the ground's triangles are candidates and some moves touch.
void SweptPath(benchmark::State& state, double drop) {
  size_t next = 0;
  double touches = 0;
  if (sim.collision_index.geoms.empty()) BuildCollisionIndex(&sim.collision_index, sim.space);
  for (auto _ : state) {
    const Pose& from = flight[next % (flight.size() - 1)];
    const Pose& to = flight[next % (flight.size() - 1) + 1];
    ++next;
    const double a[3] = {from.pos[0], from.pos[1], from.pos[2] - drop};
    const double b[3] = {to.pos[0], to.pos[1], to.pos[2] - drop};
    touches += PathTouchesWorld(&sim.collision_index, sim.space, a, b) ? 1 : 0;
  }
  // Share of the moves refused: none along the flight, as it was flown with this test.
  state.counters["refused"] = benchmark::Counter(touches, benchmark::Counter::kAvgIterations);
}
void BM_SweptPath(benchmark::State& state) { SweptPath(state, 0); }
void BM_SweptPathLow(benchmark::State& state) { SweptPath(state, 1); }

void Step(benchmark::State& state, bool literal) {
  size_t next = 0;
  sim.literal_collision_pass = literal;
  int iteration = 0;
  for (auto _ : state) {
    CastAtNextPose(next);
    RunCollisionPass(&sim);
    LogStep(&sim.logs, CurrentMovement(), sim.scan_pattern, sim.fan, sim.world);
    DestroyLaserRays(&sim.fan);
    RewindLogs(state, iteration++);
  }
}
void BM_StepPlain(benchmark::State& state) { Step(state, true); }
void BM_StepIndexed(benchmark::State& state) { Step(state, false); }

// rotating-16 cut to the fan's range of 16: what the longer range of rotating-16 costs per ray.
const NamedScanPattern kShortRotating = {
    "rotating-16 at range 16",
    R"({"pattern": "rotating", "elevations": {"count": 16, "first_deg": -15, "step_deg": 2}, )"
    R"("azimuth_samples": 1800, "firings_per_step": 180, "max_range": 16})"};

// The whole logged step with the indexed pass and built-in pattern number state.range(0) (3:
// kShortRotating); the logged step advances each iteration, so a rotating scanner turns. per_ray
// is the time per ray.
void BM_StepPattern(benchmark::State& state) {
  const NamedScanPattern& named = state.range(0) < 3 ? kBuiltInScanPatterns[state.range(0)] : kShortRotating;
  std::string refusal;
  if (!ParseScanPattern(named.json, &sim.scan_pattern, &refusal)) state.SkipWithError(refusal.c_str());
  state.SetLabel(named.name);
  const int rays = RaysPerStep(sim.scan_pattern);
  size_t next = 0;
  sim.literal_collision_pass = false;
  const int time = sim.time;
  int iteration = 0;
  for (auto _ : state) {
    sim.time = time + iteration;
    CastAtNextPose(next);
    RunCollisionPass(&sim);
    LogStep(&sim.logs, CurrentMovement(), sim.scan_pattern, sim.fan, sim.world);
    DestroyLaserRays(&sim.fan);
    RewindLogs(state, iteration++);
  }
  state.counters["rays"] = rays;
  state.counters["per_ray"] =
      benchmark::Counter(rays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  sim.time = time;
  sim.scan_pattern = DefaultScanPattern();
}

BENCHMARK(BM_Cast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayTestsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Log)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweptPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweptPathLow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepPattern)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string here = fs::current_path();
  BuildWorldAndFlight();
  std::fprintf(stderr, "flight: %zu logged steps\n", flight.size());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ms = reporter.milliseconds;
  if (ms.count("BM_StepPlain") && ms.count("BM_StepIndexed"))
    std::fprintf(stderr, "whole logged step: plain pass %.2f ms, indexed pass %.2f ms, %.1f times faster\n",
                 ms["BM_StepPlain"], ms["BM_StepIndexed"], ms["BM_StepPlain"] / ms["BM_StepIndexed"]);
  if (ms.count("BM_PassPlain") && ms.count("BM_PassIndexed"))
    std::fprintf(stderr, "collision pass: plain %.2f ms, indexed %.2f ms, %.1f times faster\n", ms["BM_PassPlain"],
                 ms["BM_PassIndexed"], ms["BM_PassPlain"] / ms["BM_PassIndexed"]);
  if (ms.count("BM_PassIndexed") && ms.count("BM_RayTestsOnly"))
    std::fprintf(stderr, "indexed pass against the ray tests alone: %.2f ms / %.2f ms = %.2f\n", ms["BM_PassIndexed"],
                 ms["BM_RayTestsOnly"], ms["BM_PassIndexed"] / ms["BM_RayTestsOnly"]);
  CloseLogs(&sim.logs);
  dSpaceDestroy(sim.space);
  dCloseODE();
  fs::current_path(here);
  fs::remove_all(workdir);
  return 0;
}
