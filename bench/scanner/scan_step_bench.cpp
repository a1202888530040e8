// The scan step on the generated world along a fixed flight, in three ways side by side:
//   literal  rays created and destroyed every step, the plain pass over every pair of the space;
//   indexed  rays created and destroyed every step, the pass through the collision index;
//   new      rays made once and re-aimed, the indexed pass on 1 thread and on all of them
//            (the processors this process may use).
// Parts: casting the default fan's 2592 rays, the collision pass, writing the step's 2593 log
// lines, and the whole logged step; beside them the ray tests alone, the test of the path swept
// between two poses, and the whole new step with each built-in scan pattern (time per ray).
//
//   build/scan_step_bench [--benchmark_min_time=2]
//
// After the benchmarks it prints a table of the parts (milliseconds per step) and the ratios.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "simulator/worker_pool.h"
#include "world/world.h"

#ifdef ZORVIK_WITH_EMBREE
#include "embree_cast.h"
#endif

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
  DestroyLaserRays(&sim.fan);
}

// Puts the helicopter at the next pose of the flight and casts its fan: created, or re-aimed.
void CastAtNextPose(size_t& next, bool literal_rays = true) {
  const Pose& pose = flight[next++ % flight.size()];
  Helicopter& helicopter = sim.helicopter;
  for (int k = 0; k < 3; ++k) helicopter.position[k] = pose.pos[k];
  helicopter.heading = pose.theta;
  dGeomSetPosition(helicopter.sphere, pose.pos[0], pose.pos[1], pose.pos[2]);
  double T[16];
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, helicopter.position, helicopter.heading);
  if (literal_rays) {
    CastLaserFan(&sim.fan, sim.scan_pattern, sim.time, sim.space, helicopter.position, T);
  } else {
    AimLaserFan(&sim.fan, sim.scan_pattern, sim.time, sim.space, helicopter.position, T);
  }
}

// Literal rays are destroyed at the end of each step; re-aimed ones stay.
void EndStep(bool literal_rays) {
  if (literal_rays) DestroyLaserRays(&sim.fan);
}

// How a step is taken.
struct Way {
  bool literal_rays;
  bool literal_pass;
  int threads;
};

void Configure(const Way& way) {
  // Rays of the other kind are put away: the next cast makes them anew.
  DestroyLaserRays(&sim.fan);
  sim.literal_rays = way.literal_rays;
  sim.literal_collision_pass = way.literal_pass;
  sim.threads = way.threads;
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

void Cast(benchmark::State& state, Way way) {
  Configure(way);
  size_t next = 0;
  for (auto _ : state) {
    CastAtNextPose(next, way.literal_rays);
    EndStep(way.literal_rays);
  }
  DestroyLaserRays(&sim.fan);
}

void Pass(benchmark::State& state, Way way) {
  Configure(way);
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CastAtNextPose(next, way.literal_rays);
    state.ResumeTiming();
    RunCollisionPass(&sim);
    state.PauseTiming();
    EndStep(way.literal_rays);
    state.ResumeTiming();
  }
  DestroyLaserRays(&sim.fan);
}

// Only the ray tests: each ray against the mesh and the capsules it can reach, no pass around it.
void BM_RayTestsOnly(benchmark::State& state) {
  Configure({true, false, 1});
  size_t next = 0;
  dContactGeom contacts[40];
  for (auto _ : state) {
    state.PauseTiming();
    CastAtNextPose(next);
    std::vector<std::pair<dGeomID, dGeomID>> pairs;
    for (dGeomID ray : sim.fan.rays) {
      dReal box[6];
      dGeomGetAABB(ray, box);
      FindRayCandidates(&sim.collision_index, box, RayRises(ray, box));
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
  Configure({true, false, 1});
  size_t next = 0;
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

// The whole logged step: cast, pass, log (its scan lines formatted on the pass's threads when it has
// more than one), and the literal rays' destruction.
void Step(benchmark::State& state, Way way) {
  Configure(way);
  size_t next = 0;
  int iteration = 0;
  for (auto _ : state) {
    CastAtNextPose(next, way.literal_rays);
    RunCollisionPass(&sim);
    LogStep(&sim.logs, CurrentMovement(), sim.scan_pattern, sim.fan, sim.world, StepLogThreads(&sim));
    EndStep(way.literal_rays);
    RewindLogs(state, iteration++);
  }
  DestroyLaserRays(&sim.fan);
}

int all_threads = 1;  // the processors this process may use

// rotating-16 cut to the fan's range of 16: what the longer range of rotating-16 costs per ray.
const NamedScanPattern kShortRotating = {
    "rotating-16 at range 16",
    R"({"pattern": "rotating", "elevations": {"count": 16, "first_deg": -15, "step_deg": 2}, )"
    R"("azimuth_samples": 1800, "firings_per_step": 180, "max_range": 16})"};

// The whole new logged step on all threads with built-in pattern number state.range(0) (3:
// kShortRotating); the logged step advances each iteration, so a rotating scanner turns. per_ray
// is the time per ray.
void BM_StepPattern(benchmark::State& state) {
  Configure({false, false, all_threads});
  const NamedScanPattern& named = state.range(0) < 3 ? kBuiltInScanPatterns[state.range(0)] : kShortRotating;
  std::string refusal;
  if (!ParseScanPattern(named.json, &sim.scan_pattern, &refusal)) state.SkipWithError(refusal.c_str());
  state.SetLabel(named.name);
  const int rays = RaysPerStep(sim.scan_pattern);
  size_t next = 0;
  const int time = sim.time;
  int iteration = 0;
  for (auto _ : state) {
    sim.time = time + iteration;
    CastAtNextPose(next, false);
    RunCollisionPass(&sim);
    LogStep(&sim.logs, CurrentMovement(), sim.scan_pattern, sim.fan, sim.world, StepLogThreads(&sim));
    RewindLogs(state, iteration++);
  }
  DestroyLaserRays(&sim.fan);
  state.counters["rays"] = rays;
  state.counters["per_ray"] =
      benchmark::Counter(rays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  sim.time = time;
  sim.scan_pattern = DefaultScanPattern();
}

BENCHMARK(BM_RayTestsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Log)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweptPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SweptPathLow)->Unit(benchmark::kMicrosecond);

#ifdef ZORVIK_WITH_EMBREE
// The flight's rays, as the fan casts them at each pose, for Embree.
std::vector<std::vector<EmbreeRay>> embree_rays;
EmbreeWorld embree_world;

void MakeEmbreeRays() {
  if (sim.collision_index.geoms.empty()) BuildCollisionIndex(&sim.collision_index, sim.space);
  embree_world = MakeEmbreeWorld(sim.collision_index);
  Configure({false, false, 1});
  size_t next = 0;
  for (size_t pose = 0; pose < flight.size(); ++pose) {
    CastAtNextPose(next, false);
    embree_rays.push_back(EmbreeRaysOfFan(sim.fan));
  }
  DestroyLaserRays(&sim.fan);
}

// Embree's cast of one pose's rays a step, on `threads` threads (each a share of the rays).
void EmbreeCast(benchmark::State& state, int threads) {
  auto pool = StartWorkerPool(threads);
  std::vector<float> range(embree_rays[0].size());
  size_t next = 0;
  double hits = 0;
  for (auto _ : state) {
    const std::vector<EmbreeRay>& rays = embree_rays[next++ % embree_rays.size()];
    range.resize(rays.size());
    const int count = static_cast<int>(rays.size());
    std::vector<int> found(threads, 0);
    RunOnEveryThread(pool.get(), [&](int t) {
      found[t] = CastWithEmbree(embree_world, rays, count * t / threads, count * (t + 1) / threads, range.data());
    });
    for (int f : found) hits += f;
  }
  state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}

// How near Embree's ranges come to zorvik's over the flight (a check of the yardstick's world).
void CompareWithZorvik() {
  Configure({false, false, 1});
  size_t next = 0;
  long same = 0, total = 0;
  std::vector<float> range;
  for (size_t pose = 0; pose < flight.size(); ++pose) {
    CastAtNextPose(next, false);
    RunCollisionPass(&sim);
    const std::vector<EmbreeRay>& rays = embree_rays[pose];
    range.resize(rays.size());
    CastWithEmbree(embree_world, rays, 0, static_cast<int>(rays.size()), range.data());
    for (size_t k = 0; k < rays.size(); ++k) {
      ++total;
      if (std::abs(range[k] + sim.fan.records[k].start - sim.fan.records[k].range) < 1e-3) ++same;
    }
  }
  DestroyLaserRays(&sim.fan);
  std::fprintf(stderr, "embree: %d triangles, %d capsules; %ld of %ld ranges (%.3f%%) within 0.001 of zorvik's\n",
               embree_world.triangles, embree_world.capsules, same, total, 100.0 * same / total);
}
#endif

// The parts and the whole step in each way, registered once the number of processors is known:
// named "Part/way".
const char* const kWays[] = {"literal", "indexed", "new-1-thread", "new-all-threads"};

void RegisterWays() {
  const Way ways[] = {{true, true, 1}, {true, false, 1}, {false, false, 1}, {false, false, all_threads}};
  for (int w = 0; w < 4; ++w) {
    const Way way = ways[w];
    const std::string name = kWays[w];
    // Casting does not depend on the pass: the two ways of making rays are enough.
    if (w == 1 || w == 2)
      benchmark::RegisterBenchmark(("Cast/" + name).c_str(), [way](benchmark::State& s) { Cast(s, way); })
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Pass/" + name).c_str(), [way](benchmark::State& s) { Pass(s, way); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Step/" + name).c_str(), [way](benchmark::State& s) { Step(s, way); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  }
#ifdef ZORVIK_WITH_EMBREE
  benchmark::RegisterBenchmark("EmbreeCast/1-thread", [](benchmark::State& s) { EmbreeCast(s, 1); })
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("EmbreeCast/all-threads", [](benchmark::State& s) { EmbreeCast(s, all_threads); })
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
#endif
  benchmark::RegisterBenchmark("StepPattern", BM_StepPattern)
      ->DenseRange(0, 3)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      // The name without the suffixes that say how time was measured.
      std::string name = run.benchmark_name();
      for (const char* suffix : {"/process_time", "/real_time"}) {
        const size_t at = name.find(suffix);
        if (at != std::string::npos) name.erase(at, std::strlen(suffix));
      }
      milliseconds[name] = run.GetAdjustedRealTime();
      cpu_milliseconds[name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;      // wall time per iteration
  std::map<std::string, double> cpu_milliseconds;  // processor time: every thread's, where measured so
};

}  // namespace

// One figure of the table: milliseconds per step, or "-".
std::string Figure(std::map<std::string, double>& ms, const std::string& name) {
  if (!ms.count(name)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms[name]);
  return text;
}

// The parts by way. The cast of the literal and indexed ways is the same (rays created and
// destroyed), and so is the log of every way.
void PrintTable(const char* title, std::map<std::string, double> ms) {
  if (ms.count("Cast/indexed")) ms["Cast/literal"] = ms["Cast/indexed"];
  if (ms.count("Cast/new-1-thread")) ms["Cast/new-all-threads"] = ms["Cast/new-1-thread"];
  std::fprintf(stderr, "\n%s\n%-8s %10s %10s %14s %17s\n", title, "", kWays[0], kWays[1], kWays[2], kWays[3]);
  for (const char* part : {"Cast", "Pass", "Step"}) {
    std::fprintf(stderr, "%-8s", part);
    for (const char* way : kWays)
      std::fprintf(stderr, " %*s", static_cast<int>(std::max<size_t>(10, std::strlen(way))),
                   Figure(ms, std::string(part) + "/" + way).c_str());
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "%-8s %10s (every way)\n", "Log", Figure(ms, "BM_Log").c_str());
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string here = fs::current_path();
  all_threads = UsableProcessors();
  RegisterWays();
  BuildWorldAndFlight();
  std::fprintf(stderr, "flight: %zu logged steps; all threads: %d\n", flight.size(), all_threads);
#ifdef ZORVIK_WITH_EMBREE
  MakeEmbreeRays();
  CompareWithZorvik();
#endif
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ms = reporter.milliseconds;
  PrintTable("wall time, ms per step", ms);
  PrintTable("processor time (every thread), ms per step", reporter.cpu_milliseconds);
  if (ms.count("Step/literal") && ms.count("Step/indexed") && ms.count("Step/new-1-thread") &&
      ms.count("Step/new-all-threads"))
    std::fprintf(stderr,
                 "whole logged step: literal %.2f ms, indexed %.2f ms (%.1f times faster), new %.2f ms on 1 thread "
                 "(%.2f times the indexed), %.2f ms on %d threads (%.2f times the indexed)\n",
                 ms["Step/literal"], ms["Step/indexed"], ms["Step/literal"] / ms["Step/indexed"],
                 ms["Step/new-1-thread"], ms["Step/indexed"] / ms["Step/new-1-thread"], ms["Step/new-all-threads"],
                 all_threads, ms["Step/indexed"] / ms["Step/new-all-threads"]);
  if (ms.count("Pass/indexed") && ms.count("BM_RayTestsOnly"))
    std::fprintf(stderr, "indexed pass against the ray tests alone: %.2f ms / %.2f ms = %.2f\n", ms["Pass/indexed"],
                 ms["BM_RayTestsOnly"], ms["Pass/indexed"] / ms["BM_RayTestsOnly"]);
#ifdef ZORVIK_WITH_EMBREE
  if (ms.count("EmbreeCast/1-thread") && ms.count("EmbreeCast/all-threads")) {
    std::fprintf(stderr, "embree cast of the same rays: %.3f ms on 1 thread, %.3f ms on %d threads\n",
                 ms["EmbreeCast/1-thread"], ms["EmbreeCast/all-threads"], all_threads);
    auto& cpu = reporter.cpu_milliseconds;
    for (const char* way : {"indexed", "new-1-thread", "new-all-threads"})
      if (ms.count(std::string("Step/") + way))
        std::fprintf(stderr,
                     "whole logged step (%s) / embree's single-thread cast: %.2f in wall time, %.2f in processor "
                     "time\n",
                     way, ms[std::string("Step/") + way] / ms["EmbreeCast/1-thread"],
                     cpu[std::string("Step/") + way] / cpu["EmbreeCast/1-thread"]);
  }
  FreeEmbreeWorld(&embree_world);
#endif
  sim.workers.reset();
  CloseLogs(&sim.logs);
  dSpaceDestroy(sim.space);
  dCloseODE();
  fs::current_path(here);
  fs::remove_all(workdir);
  return 0;
}
